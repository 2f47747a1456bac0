/*
 * Two small modal dialogs for importing audio. TLoadForm asks which item type newly imported files
 * get. It offers an editable combo seeded with a fixed list, and on each showing it replaces that
 * list with the lines of the types file when the file exists; typeText returns whatever the combo
 * shows. TPathFailForm explains that a file lies outside the audio folders and lists the file and
 * the first three configured folders. Both stack the brand header, their content and one default
 * OK button wired to accept.
 */
#include "audio_manager/ui/TLoadForm.h"

#include "platform/core/Error.h"
#include "platform/ui/DemoButton.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/ui/KelvoLogo.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kelvo::shelfmark {
namespace {

// Places the widget in the middle of a row by putting a stretch on either side.
QHBoxLayout* centred(QWidget* widget)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(widget);
    row->addStretch();
    return row;
}

} // namespace

// The combo is editable, so typeText can return a type that is not in the list. The OK button is
// the default button, so Enter accepts.
TLoadForm::TLoadForm(QWidget* mainWindow, const QString& typesFile)
    : StudioDialog(QStringLiteral("Kelvo - Load Files"), QSize(260, 190), QColor(0x2F2F2F),
                   mainWindow),
      m_typesFile(typesFile)
{
    setObjectName(QStringLiteral("LoadForm"));
    auto* text = new QLabel(QStringLiteral("Please preselect the type of the\nnew files."), this);
    text->setAlignment(Qt::AlignCenter);
    m_types = new QComboBox(this);
    m_types->setObjectName(QStringLiteral("ComboBoxTypes"));
    m_types->setEditable(true);
    m_types->addItems({QStringLiteral("Commercial"), QStringLiteral("Dynamic"),
                       QStringLiteral("Jingle"), QStringLiteral("Music"), QStringLiteral("New"),
                       QStringLiteral("Promotion"), QStringLiteral("Report")});
    m_types->setCurrentText(QStringLiteral("New"));
    auto* ok =
        new DemoButton(QStringLiteral("VrDemoButtonExit"), QStringLiteral("OK - Load Files"), this);
    ok->setDefault(true);
    connect(ok, &DemoButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(makeBrandHeader(this, true));
    layout->addWidget(text);
    layout->addWidget(m_types);
    layout->addLayout(centred(ok));
}

void TLoadForm::showEvent(QShowEvent* event)
{
    StudioDialog::showEvent(event);
    // Without a types file the built-in list from the constructor stays.
    if (!QFileInfo::exists(m_typesFile))
        return;
    QStringList types;
    try {
        types = readItemTypes(m_typesFile, {});
    } catch (const Error& error) {
        // The entries stay as they were; the operator learns why.
        QMessageBox::critical(this, windowTitle(), error.text());
        return;
    }
    // On an editable combo setCurrentText sets the edit text, so the operator's previous choice
    // survives the reload even when the file no longer lists it, or lists nothing at all.
    const QString text = m_types->currentText();
    m_types->clear();
    m_types->addItems(types);
    m_types->setCurrentText(text);
}

QString TLoadForm::typeText() const
{
    return m_types->currentText();
}

// The details are built once here; the dialog does not watch the folders while open.
TPathFailForm::TPathFailForm(QWidget* mainWindow, const QString& file,
                             const QStringList& audioFolders)
    : StudioDialog(QStringLiteral("Kelvo - File Not Found"), QSize(460, 360), QColor(0x2F2F2F),
                   mainWindow)
{
    setObjectName(QStringLiteral("PathFailForm"));
    auto* text = new QLabel(QStringLiteral("Kelvo cannot find the file you are \n"
                                           "trying to insert. You may not have set \n"
                                           "the Audio Directory in the Database \n"
                                           "Connector correctly. \n"
                                           "Please set the directory and retry to\n"
                                           "insert this audio file."),
                            this);
    text->setObjectName(QStringLiteral("LabelMessage"));
    text->setAlignment(Qt::AlignCenter);
    // Which file, and where it should have been: the operator can tell a
    // wrong folder in Kelvo.ini from a file put in the wrong place. Long
    // paths wrap anywhere and can be copied.
    QString details = file + QStringLiteral("\n\nAudio files must lie under one of the audio "
                                            "folders of Kelvo.ini:");
    // Always exactly three numbered lines. value(i) gives an empty string past the list's end, and
    // blank or "none" in any case counts as unset. For example {"/audio", " NONE "} gives "1:
    // /audio", "2: (not set)", "3: (not set)".
    for (int i = 0; i < 3; ++i) {
        const QString folder = audioFolders.value(i).trimmed();
        const bool set =
            !folder.isEmpty() && folder.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0;
        details +=
            QStringLiteral("\n%1: %2").arg(i + 1).arg(set ? folder : QStringLiteral("(not set)"));
    }
    auto* where = new QPlainTextEdit(details, this);
    where->setObjectName(QStringLiteral("MemoDetails"));
    where->setReadOnly(true);
    where->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    auto* ok = new DemoButton(QStringLiteral("VrDemoButtonOK"), QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &DemoButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(makeBrandHeader(this, true));
    layout->addWidget(text);
    // The stretch factor gives the details box all spare height, so long paths get the most room.
    layout->addWidget(where, 1);
    layout->addLayout(centred(ok));
}

} // namespace kelvo::shelfmark
