/*
 * Runs the "Shuffle Play Options" dialog, which edits a ShuffleRotation the caller owns. Each time
 * the dialog is shown it has the rotation re-read the data folder, then fills the sorted types
 * list and the rotation list. Every button and double-click changes the rotation first and then
 * rebuilds the rotation list from it through showRotation, so the widgets only ever mirror the
 * rotation's state. Rotation files go through a non-native file dialog rooted in the playlist
 * folder. Errors from the rotation come back as Error exceptions or as message strings, and both
 * are shown in one modal box.
 */
#include "onair_studio/ui/TEventForm.h"

#include "onair_studio/engine/shuffle/ShuffleRotation.h"
#include "platform/core/Error.h"
#include "platform/ui/DemoButton.h"
#include "studio_common/ui/TFormSure.h"

#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <memory>

namespace kelvo::tessaly {
namespace {

QListWidget* listBox(QWidget* parent, const char* name, QRect place)
{
    // The list is parented to the form, so Qt deletes it along with the form.
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(place);
    return list;
}

QLabel* label(QWidget* parent, const char* name, const char* text, QRect place)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(place);
    // Light grey on the dialog's black background.
    l->setStyleSheet(QStringLiteral("color: #C0C0C0; font-size: 9pt;"));
    return l;
}

QFileDialog* rotationDialog(QWidget* parent, const char* name, const QString& title,
                            const QString& folder)
{
    // Starts in the given folder and lists only files matching "*.rot".
    auto* dialog = new QFileDialog(parent, title, folder, QStringLiteral("*.rot"));
    dialog->setObjectName(QString::fromLatin1(name));
    // A name typed without an extension gets ".rot" appended when the dialog accepts it.
    dialog->setDefaultSuffix(QStringLiteral("rot"));
    dialog->selectFile(QStringLiteral("*.rot"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    return dialog;
}

} // namespace

TEventForm::TEventForm(ShuffleRotation& rotation, std::function<QString()> dataFolder,
                       std::function<QString()> playlistFolder, QWidget* mainWindow)
    : StudioDialog(QStringLiteral("Shuffle Play Options"), {339, 385}, Qt::black, mainWindow),
      m_rotation(rotation), m_dataFolder(std::move(dataFolder)),
      m_playlistFolder(std::move(playlistFolder))
{
    setObjectName(QStringLiteral("EventForm"));
    build();
}

void TEventForm::build()
{
    label(this, "Label1", "Available Shuffle Play Types", {12, 8, 200, 16});
    m_types = listBox(this, "ListBoxTypes", {12, 26, 170, 124});
    // The types stay alphabetical whatever order the rotation returns them in.
    m_types->setSortingEnabled(true);
    label(this, "Label10", "Shuffle Play Rotation Types", {12, 158, 200, 16});
    m_shuffle = listBox(this, "ListBoxShuffle", {12, 176, 170, 160});

    const auto button = [&](const char* name, const char* caption, QRect place, auto action) {
        auto* b = new DemoButton(QString::fromLatin1(name), QString::fromLatin1(caption), this);
        b->setGeometry(place);
        connect(b, &QPushButton::clicked, this, action);
    };
    button("VrDemoMove", "Move to Rotation", {192, 26, 135, 28}, [this] { VrDemoMoveClick(); });
    button("VrDemoLoad", "Load Rotation", {192, 62, 135, 28}, [this] { VrDemoLoadClick(); });
    button("VrDemoSave", "Save Rotation", {192, 96, 135, 28}, [this] { VrDemoSaveClick(); });
    button("VrDemoRemove", "Remove", {192, 176, 135, 28}, [this] {
        // The current row is the index into the rotation. It is read again for showRotation before
        // the list is cleared, so the same index is selected again and clamped to the shorter
        // list.
        m_rotation.remove(m_shuffle->currentRow());
        showRotation(m_shuffle->currentRow());
    });
    button("VrDemoButtonRAll", "Remove All", {192, 210, 135, 28}, [this] {
        m_rotation.removeAll();
        // The list is now empty, so -1 leaves no row selected.
        showRotation(-1);
    });
    button("VrDemoButtonMUp", "Move Up", {192, 244, 135, 28},
           [this] { showRotation(m_rotation.moveUp(m_shuffle->currentRow())); });
    button("VrDemoButtonMDown", "Move Down", {192, 278, 135, 28},
           [this] { showRotation(m_rotation.moveDown(m_shuffle->currentRow())); });
    button("VrDemoButtonSave", "Shuffle Now", {12, 346, 150, 30},
           [this] { VrDemoButtonSaveClick(); });
    // Closes at once; edits already made to the rotation are not undone.
    button("VrDemoButton1", "Cancel", {177, 346, 150, 30}, [this] { done(kCancel); });

    // A double-click does the same as "Move to Rotation".
    connect(m_types, &QListWidget::itemDoubleClicked, this, [this] { VrDemoMoveClick(); });
    connect(m_shuffle, &QListWidget::itemDoubleClicked, this, [this] {
        m_rotation.remove(m_shuffle->currentRow());
        showRotation(m_shuffle->currentRow());
    });
}

void TEventForm::showEvent(QShowEvent* event)
{
    try {
        // The folder is read through the callback on every show, so a folder changed since the
        // last show is used.
        m_rotation.FormActivate(m_dataFolder());
    } catch (const Error& e) {
        // The types offered stay as they were; the operator learns why.
        tell(e.text());
    }
    m_types->clear();
    // Refilled after activation, whether it succeeded or threw.
    m_types->addItems(m_rotation.types());
    // Keeps the previous selection where the rotation still has that row.
    showRotation(m_shuffle->currentRow());
    StudioDialog::showEvent(event);
}

void TEventForm::showRotation(int selected)
{
    m_shuffle->clear();
    m_shuffle->addItems(m_rotation.rotation());
    // Clamps the selection to the last row. For example, removing the last of 4 rows passes 3, and
    // min(3, 2) selects the new last row. An empty list gives min(x, -1), which clears the
    // selection.
    m_shuffle->setCurrentRow(std::min(selected, m_shuffle->count() - 1));
}

void TEventForm::tell(const QString& text)
{
    // Modal and titled like the dialog; exec blocks until OK is pressed.
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ShuffleMessage"));
    box.exec();
}

void TEventForm::VrDemoMoveClick()
{
    // With no type selected, the button does nothing.
    if (!m_types->currentItem())
        return;
    // add reports through its return value; an empty string means there is nothing to tell.
    const QString message = m_rotation.add(m_types->currentItem()->text());
    showRotation(m_shuffle->currentRow());
    if (!message.isEmpty())
        tell(message);
}

void TEventForm::VrDemoLoadClick()
{
    // The dialog is parented for placement, and the unique_ptr deletes it when the method returns.
    std::unique_ptr<QFileDialog> dialog(rotationDialog(
        this, "OpenDialogRotation", QStringLiteral("Load Kelvo Rotation"), m_playlistFolder()));
    dialog->setFileMode(QFileDialog::ExistingFile);
    // A cancelled dialog, or one that returns no file, leaves the rotation untouched.
    if (dialog->exec() != Accepted || dialog->selectedFiles().isEmpty())
        return;
    QString message;
    try {
        message = m_rotation.load(dialog->selectedFiles().first());
    } catch (const Error& e) {
        message = e.text();
    }
    // The whole rotation may have changed, so no earlier selection is kept.
    showRotation(-1);
    if (!message.isEmpty())
        tell(message);
}

void TEventForm::VrDemoSaveClick()
{
    std::unique_ptr<QFileDialog> dialog(rotationDialog(
        this, "SaveDialogRotation", QStringLiteral("Save Kelvo Roation"), m_playlistFolder()));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    if (dialog->exec() != Accepted || dialog->selectedFiles().isEmpty())
        return;
    try {
        // Saving does not change the rotation, so the list is not redrawn.
        m_rotation.save(dialog->selectedFiles().first());
    } catch (const Error& e) {
        tell(e.text());
    }
}

void TEventForm::VrDemoButtonSaveClick()
{
    // "Shuffle Now" needs a confirmation. If it is declined, the dialog stays open.
    TFormSure sure(this);
    if (sure.exec() == QDialog::Accepted)
        done(kShuffleNow);
}

} // namespace kelvo::tessaly
