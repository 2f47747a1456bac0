/*
 * Shows the library's rows in a two-column list above a read-only description, and runs New, Edit
 * and Remove through actions that keys, the context menu and the buttons share. m_profiles holds
 * the rows in the same order as the list's top-level items, so a list index is also a vector
 * index, and every change updates both together. alProfileChange runs after each change to keep
 * the actions that need a row and the description in step with the selection.
 */
#include "broadcaster/shell/ui/encoders/wma/WmaProfilePage.h"

#include "broadcaster/engine/wma/WMUtils.h"
#include "broadcaster/shell/ui/common/ReportErrors.h"
#include "broadcaster/shell/ui/encoders/wma/TfoEditProfile.h"
#include "broadcaster/shell/ui/encoders/wma/TfoStatus.h"
#include "broadcaster/shell/ui/encoders/wma/WmaPageControls.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo {

WmaProfilePage::WmaProfilePage(WmaProfileLibrary& library, StatusWindow& status, QWidget* parent)
    : QWidget(parent), m_library(library), m_status(status)
{
    setObjectName(QStringLiteral("tsProfile"));
    m_lvProfiles = wmaReportList(this, "lvProfiles", QStringLiteral("Name"));
    m_mDescription = new QPlainTextEdit(this);
    m_mDescription->setObjectName(QStringLiteral("mDescription"));
    m_mDescription->setReadOnly(true);

    m_alProfileEdit = wmaListAction(m_lvProfiles, "alProfileEdit", QStringLiteral("Edit"),
                                    QKeySequence(Qt::Key_Return));
    m_alProfileNew = wmaListAction(m_lvProfiles, "alProfileNew", QStringLiteral("New"),
                                   QKeySequence(Qt::Key_Insert));
    m_alProfileRemove = wmaListAction(m_lvProfiles, "alProfileRemove", QStringLiteral("Remove"),
                                      QKeySequence(Qt::Key_Delete));
    // Edit, first in the list, is the menu's default.
    wmaListPopup(m_lvProfiles, "puProfiles", {m_alProfileEdit, m_alProfileNew, m_alProfileRemove});
    connectActions();

    auto* manage = new QGroupBox(QStringLiteral("Manage profiles"), this);
    auto* buttons = new QHBoxLayout(manage);
    buttons->addWidget(wmaActionButton(manage, m_alProfileNew));
    buttons->addWidget(wmaActionButton(manage, m_alProfileEdit));
    buttons->addWidget(wmaActionButton(manage, m_alProfileRemove));
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wmaPageHeader(this, QStringLiteral("Choose a profile")));
    layout->addWidget(m_lvProfiles, 3);
    layout->addWidget(wmaPageHeader(this, QStringLiteral("Description")));
    layout->addWidget(m_mDescription, 1);
    layout->addWidget(manage);
}

void WmaProfilePage::connectActions()
{
    connect(m_alProfileNew, &QAction::triggered, this, &WmaProfilePage::alProfileNewExecute);
    connect(m_alProfileEdit, &QAction::triggered, this, &WmaProfilePage::alProfileEditExecute);
    connect(m_alProfileRemove, &QAction::triggered, this, &WmaProfilePage::alProfileRemoveExecute);
    connect(m_lvProfiles, &QTreeWidget::itemDoubleClicked, this,
            &WmaProfilePage::alProfileEditExecute);
    connect(m_lvProfiles, &QTreeWidget::itemSelectionChanged, this,
            &WmaProfilePage::alProfileChange);
}

void WmaProfilePage::RefreshProfiles(const WmProfilePtr& current)
{
    m_lvProfiles->clear();
    // The whole vector is replaced, so a pointer got from selectedRow before this call must not be
    // used after it.
    m_profiles = m_library.RefreshProfiles(current);
    for (const WmaProfileRow& row : m_profiles)
        appendProfileRow(row);
    // Only the current profile's row is active, so a selection is made only when the current
    // profile was listable.
    if (!m_profiles.empty() && m_profiles.front().active)
        m_lvProfiles->setCurrentItem(m_lvProfiles->topLevelItem(0));
    // Called directly, because clearing and refilling the list need not change the selection and
    // so need not emit itemSelectionChanged.
    alProfileChange();
}

void WmaProfilePage::appendProfileRow(const WmaProfileRow& row)
{
    new QTreeWidgetItem(m_lvProfiles, {row.caption(), row.nameColumn()});
}

int WmaProfilePage::selectedProfile() const
{
    const QList<QTreeWidgetItem*> selected = m_lvProfiles->selectedItems();
    // With single selection at most one item is selected; -1 means none.
    return selected.isEmpty() ? -1 : m_lvProfiles->indexOfTopLevelItem(selected.constFirst());
}

const WmaProfileRow* WmaProfilePage::selectedRow() const
{
    const int row = selectedProfile();
    // The pointer stays valid only until m_profiles next changes.
    return row >= 0 ? &m_profiles.at(std::size_t(row)) : nullptr;
}

void WmaProfilePage::focusList()
{
    m_lvProfiles->setFocus();
    if (m_lvProfiles->topLevelItemCount() > 0 && selectedProfile() < 0)
        m_lvProfiles->setCurrentItem(m_lvProfiles->topLevelItem(0));
}

void WmaProfilePage::alProfileChange()
{
    const int row = selectedProfile();
    m_alProfileEdit->setEnabled(row >= 0);
    m_alProfileRemove->setEnabled(row >= 0);
    m_mDescription->setPlainText(row >= 0 ? m_profiles.at(std::size_t(row)).description
                                          : QString());
}

void WmaProfilePage::alProfileNewExecute()
{
    ReportErrors(this, [this] {
        StatusShown loading(m_status);
        WmProfileManager& manager = m_library.manager();
        WmProfilePtr profile = WMCall(QStringLiteral("Unable to load default Profile"), [&] {
            return manager.loadProfileByID(QString::fromLatin1(kWmDefaultProfileId));
        });
        // A new profile starts from the default profile, renamed "Custom profile" with no
        // description; when EditProfile returns false nothing is listed or saved.
        profile->name = QStringLiteral("Custom profile");
        profile->description.clear();
        if (!EditProfile(this, *profile, m_status))
            return;
        // The file name comes from the name as the user left it in the editor.
        const QString fileName = m_library.NewProfileFile(profile->name);
        // The file is saved even when the edited profile is not listable, for example one with
        // video.
        if (auto row = WmaProfileLibrary::AddProfileRow(profile, fileName, false)) {
            m_profiles.push_back(*row);
            appendProfileRow(*row);
        }
        m_library.SaveProfileFile(fileName, *profile);
    });
    // Runs after ReportErrors whether or not an error was reported.
    alProfileChange();
}

void WmaProfilePage::alProfileEditExecute()
{
    const int row = selectedProfile();
    if (row < 0)
        return;
    ReportErrors(this, [this, row] {
        StatusShown loading(m_status);
        // A reference into m_profiles stays valid here, because nothing in this lambda adds or
        // removes rows.
        WmaProfileRow& entry = m_profiles.at(std::size_t(row));
        if (!EditProfile(this, *entry.profile, m_status))
            return;
        // The bitrate is changed only when the edited profile still has an audio stream.
        if (const WmStreamConfig* audio = WMFindAudioStream(*entry.profile))
            entry.bitrate = audio->bitrate;
        entry.name = WMGetProfileName(*entry.profile);
        entry.description = WMGetProfileDescription(*entry.profile);
        QTreeWidgetItem* item = m_lvProfiles->topLevelItem(row);
        item->setText(0, entry.caption());
        item->setText(1, entry.name);
        // The current profile has no file, so its edit is kept only in entry.profile.
        if (!entry.fileName.isEmpty())
            m_library.SaveProfileFile(entry.fileName, *entry.profile);
    });
    alProfileChange();
}

void WmaProfilePage::alProfileRemoveExecute()
{
    const int row = selectedProfile();
    // Removal needs a selected row and a Yes to the question.
    if (row < 0 ||
        !wmaAskYes(this, QMessageBox::Information,
                   QStringLiteral("Are you sure you want to remove the selected profile?")))
        return;
    const QString fileName = m_profiles.at(std::size_t(row)).fileName;
    // The current profile has no file, so removing it only drops it from the list.
    if (!fileName.isEmpty())
        QFile::remove(fileName);
    // The vector row and the list item are removed at the same index, keeping the two aligned.
    m_profiles.erase(m_profiles.begin() + row);
    delete m_lvProfiles->takeTopLevelItem(row);
    alProfileChange();
}

} // namespace kelvo
