/*
 * Builds the autofill dialog and keeps its lists in step with an AutofillSetup that holds all the
 * state. Every button, double click, slider move or checkbox toggle calls into the setup, and
 * list-changing actions then redraw both lists from it through showSetup. Showing the dialog first
 * lets the setup activate, and either closing button closes the setup before done sets the result.
 * Error exceptions from the setup go to the notifier instead of escaping a Qt event handler.
 * Rotation files are chosen in whatever folder the callback names at the moment of each click.
 */
#include "playlist_editor/ui/TAutofillForm.h"

#include "platform/core/Error.h"
#include "platform/ui/DemoButton.h"
#include "platform/ui/LedSlider.h"
#include "playlist_editor/engine/AutofillSetup.h"
#include "playlist_editor/ui/DialogParts.h"
#include "studio_common/Notifier.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>

namespace kelvo::runorder {

TAutofillForm::TAutofillForm(AutofillSetup& setup, Notifier& notifier,
                             std::function<QString()> playlistFolder, QWidget* mainWindow)
    : StudioDialog(QStringLiteral("Kelvo - Autofill"), {520, 340}, QColor(0x303030), mainWindow),
      m_setup(setup), m_notifier(notifier), m_playlistFolder(std::move(playlistFolder))
{
    setObjectName(QStringLiteral("AutofillForm"));
    build();
}

void TAutofillForm::build()
{
    placeLabel(this, QStringLiteral("Available Autofill Types"), {12, 8, 180, 16});
    m_types = new QListWidget(this);
    m_types->setObjectName(QStringLiteral("ListBoxTypes"));
    m_types->setGeometry(12, 26, 170, 220);
    placeLabel(this, QStringLiteral("Autofill Rotation Types"), {338, 8, 170, 16});
    m_rotation = new QListWidget(this);
    m_rotation->setObjectName(QStringLiteral("ListBoxShuffle"));
    m_rotation->setGeometry(338, 26, 170, 220);
    buildRotationButtons();
    buildOptions();
}

void TAutofillForm::buildRotationButtons()
{
    // All rotation buttons share one column at x 188 and 144 pixels wide; y steps by 30, with a
    // 40-pixel gap before Load.
    const auto row = [&](const char* name, const char* caption, int y, auto action) {
        connect(placeButton(this, name, QString::fromLatin1(caption), {188, y, 144, 26}),
                &QPushButton::clicked, this, action);
    };
    row("VrDemoMove", "Move to Rotation", 26, [this] { VrDemoMoveClick(); });
    // currentRow is -1 when nothing is selected, and it is passed on unchanged to the setup.
    row("VrDemoRemove", "Remove", 56, [this] {
        m_setup.remove(m_rotation->currentRow());
        showSetup();
    });
    row("VrDemoButtonRAll", "Remove All", 86, [this] {
        m_setup.removeAll();
        showSetup();
    });
    row("VrDemoButtonMUp", "Move Up", 116, [this] {
        // moveUp returns the entry's new row, which is reselected after the redraw because
        // showSetup only keeps the old row index.
        const int at = m_setup.moveUp(m_rotation->currentRow());
        showSetup();
        m_rotation->setCurrentRow(at);
    });
    row("VrDemoButtonMDown", "Move Down", 146, [this] {
        const int at = m_setup.moveDown(m_rotation->currentRow());
        showSetup();
        m_rotation->setCurrentRow(at);
    });
    row("VrDemoLoad", "Load Rotation", 186, [this] { VrDemoLoadClick(); });
    row("VrDemoSave", "Save Rotation", 216, [this] { VrDemoSaveClick(); });
    // Double-clicking a type adds it like the Move button does; double-clicking a rotation entry
    // removes it like Remove does.
    connect(m_types, &QListWidget::itemDoubleClicked, this, [this] { VrDemoMoveClick(); });
    connect(m_rotation, &QListWidget::itemDoubleClicked, this, [this] {
        m_setup.remove(m_rotation->currentRow());
        showSetup();
    });
}

void TAutofillForm::buildOptions()
{
    placeLabel(this, QStringLiteral("Autofill Rotation Hours"), {12, 256, 150, 16});
    m_hours = new LedSlider(QStringLiteral("VrScrollBarHours"), Qt::Horizontal, 0, 24, 1, this);
    m_hours->setGeometry(12, 276, 240, 22);
    m_hourText = placeLedText(this, "SHour", QStringLiteral("1"), {260, 274, 40, 26});
    // The readout shows 1 until the slider first moves; each move then sets the setup's hours and
    // the readout together.
    connect(m_hours, &QSlider::valueChanged, this, [this](int hours) {
        m_setup.setHours(hours);
        m_hourText->setText(QString::number(hours));
    });
    m_separation = new QCheckBox(QStringLiteral("Artist Separation"), this);
    m_separation->setObjectName(QStringLiteral("ArtistSeperation"));
    m_separation->setGeometry(12, 308, 160, 22);
    // Checked before the toggled connection exists, so this starting state is not sent to the
    // setup.
    m_separation->setChecked(true);
    connect(m_separation, &QCheckBox::toggled, this,
            [this](bool on) { m_setup.setArtistSeparation(on); });

    // Both buttons go through closeWith so the setup is closed before the dialog's result is set.
    connect(
        placeButton(this, "VrDemoButtonAutofill", QStringLiteral("Autofill"), {338, 270, 82, 30}),
        &QPushButton::clicked, this, [this] { closeWith(Accepted); });
    connect(placeButton(this, "VrDemoButtonCancel", QStringLiteral("Cancel"), {426, 270, 82, 30}),
            &QPushButton::clicked, this, [this] { closeWith(Rejected); });
}

AutofillRequest TAutofillForm::request() const
{
    return m_setup.request();
}

void TAutofillForm::showEvent(QShowEvent* event)
{
    try {
        // FormActivate runs before the lists are drawn, so they show the setup's state for this
        // showing; if it fails, the error is reported and the lists are still drawn.
        m_setup.FormActivate();
    } catch (const Error& e) {
        m_notifier.error(e.text());
    }
    showSetup();
    StudioDialog::showEvent(event);
}

void TAutofillForm::showSetup()
{
    m_types->clear();
    m_types->addItems(m_setup.types());
    const int at = m_rotation->currentRow();
    m_rotation->clear();
    m_rotation->addItems(m_setup.rotation());
    // Keeps the selection at the same row index, clamped to the new last row: for example, row 4
    // with 3 entries left selects row 2, and an empty list gives -1, meaning no selection.
    m_rotation->setCurrentRow(std::min(at, m_rotation->count() - 1));
}

void TAutofillForm::VrDemoMoveClick()
{
    // Nothing happens unless a type is selected.
    if (!m_types->currentItem())
        return;
    // A non-empty message from the setup is shown as an error; the lists are redrawn either way.
    const QString message = m_setup.moveToRotation(m_types->currentItem()->text());
    if (!message.isEmpty())
        m_notifier.error(message);
    showSetup();
}

void TAutofillForm::VrDemoLoadClick()
{
    QFileDialog dialog(this, QStringLiteral("Load Kelvo Rotation"), m_playlistFolder(),
                       QStringLiteral("*.rot"));
    dialog.setObjectName(QStringLiteral("OpenDialogRotation"));
    dialog.setDefaultSuffix(QStringLiteral("rot"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Preselecting the pattern fills the file name box with the filter.
    dialog.selectFile(QStringLiteral("*.rot"));
    // A cancelled dialog or no chosen file leaves the setup untouched.
    if (dialog.exec() != Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        m_setup.loadRotation(dialog.selectedFiles().first());
    } catch (const Error& e) {
        m_notifier.error(e.text());
    }
    // The lists are redrawn after a failed load too.
    showSetup();
}

void TAutofillForm::VrDemoSaveClick()
{
    QFileDialog dialog(this, QStringLiteral("Save Kelvo Roation"), m_playlistFolder(),
                       QStringLiteral("*.rot"));
    dialog.setObjectName(QStringLiteral("SaveDialogRotation"));
    dialog.setDefaultSuffix(QStringLiteral("rot"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(QStringLiteral("*.rot"));
    if (dialog.exec() != Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        m_setup.saveRotation(dialog.selectedFiles().first());
    } catch (const Error& e) {
        m_notifier.error(e.text());
    }
}

void TAutofillForm::closeWith(int result)
{
    try {
        // done runs even when closing the setup throws, so the dialog always closes with the
        // requested result.
        m_setup.close();
    } catch (const Error& e) {
        m_notifier.error(e.text());
    }
    done(result);
}

} // namespace kelvo::runorder
