/*
 * Builds a read-only dialog with one labelled line edit per kShown entry plus a multi-line box for
 * INFORMAT. Each time the dialog is shown, it fills them from the library cursor's current row,
 * and shown reads the displayed text back by field name.
 */
#include "dj_studio/ui/TInfoForm.h"

#include "platform/dbase/Cursor.h"
#include "platform/ui/DemoButton.h"
#include "studio_common/ui/KelvoLogo.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kelvo::quillon {
namespace {

// The field string is the cursor column, the m_fields key and the suffix of the edit's object
// name.
struct Shown
{
    const char* label;
    const char* field;
};
// Array order is the form's row order, top to bottom.
constexpr Shown kShown[] = {
    {"Artist", "ARTIST"},    {"Title", "TITLE"},      {"Album", "ALBUM"},
    {"Year", "YEAR"},        {"Type", "TYPE"},        {"Time", "TIME"},
    {"Intro", "INTRO1"},     {"Cue In", "FADEINPOS"}, {"Cue Out", "FADEOUTPOS"},
    {"End Type", "ENDTYPE"}, {"Comment", "COMMENT"}};

} // namespace

TInfoForm::TInfoForm(dbase::Cursor& library, QWidget* mainWindow)
    : StudioDialog(QStringLiteral("Kelvo Database Information"), QSize(420, 470), Qt::black,
                   mainWindow),
      m_library(library)
{
    setObjectName(QStringLiteral("InfoForm"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeBrandHeader(this));
    auto* form = new QFormLayout;
    // For example, {"Cue In", "FADEINPOS"} gives a row labelled Cue In whose edit is named
    // DBTextFADEINPOS and stored under FADEINPOS.
    for (const Shown& shown : kShown) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("DBText") + QString::fromLatin1(shown.field));
        edit->setReadOnly(true);
        edit->setFrame(false);
        form->addRow(QString::fromLatin1(shown.label), edit);
        m_fields.insert(QString::fromLatin1(shown.field), edit);
    }
    // INFORMAT is not in kShown, so it gets a multi-line box outside m_fields, and shown and
    // showCurrentRow treat it apart.
    m_information = new QPlainTextEdit(this);
    m_information->setObjectName(QStringLiteral("DBMemoINFORMAT"));
    m_information->setReadOnly(true);
    m_information->setFrameStyle(QFrame::NoFrame);
    form->addRow(QStringLiteral("Information"), m_information);
    layout->addLayout(form);
    auto* ok = new DemoButton(QStringLiteral("VrDemoButtonOK"), QStringLiteral("OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

QString TInfoForm::shown(const QString& field) const
{
    // Checked first because INFORMAT has no entry in m_fields.
    if (field == QLatin1String("INFORMAT"))
        return m_information->toPlainText();
    // A name not in the map yields a null pointer and so an empty string.
    const QLineEdit* edit = m_fields.value(field);
    return edit ? edit->text() : QString();
}

void TInfoForm::showCurrentRow()
{
    // A closed or empty cursor blanks every field, so text from an earlier row never lingers.
    const bool hasRow = m_library.isOpen() && !m_library.isEmpty();
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        it.value()->setText(hasRow ? m_library.fieldText(it.key()) : QString());
    m_information->setPlainText(hasRow ? m_library.fieldText(QStringLiteral("INFORMAT"))
                                       : QString());
}

void TInfoForm::showEvent(QShowEvent* event)
{
    // Filled before the base handler runs, so the dialog appears with the current row.
    showCurrentRow();
    StudioDialog::showEvent(event);
}

} // namespace kelvo::quillon
