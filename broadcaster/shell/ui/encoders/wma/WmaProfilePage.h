#pragma once

#include "broadcaster/shell/ui/encoders/wma/WmaProfileLibrary.h"

#include <QWidget>
#include <vector>

class QAction;
class QPlainTextEdit;
class QTreeWidget;

namespace kelvo {

class StatusWindow;

// The "Profile" page of the Windows Media settings for a single-bitrate
// profile: the profiles of the library to choose from, with the one in use
// first, and their making, editing and removing.
class WmaProfilePage : public QWidget
{
    Q_OBJECT
public:
    WmaProfilePage(WmaProfileLibrary& library, StatusWindow& status, QWidget* parent);

    // Lists the library's profiles, the one in use selected when listed.
    void RefreshProfiles(const WmProfilePtr& current);
    // The chosen row, or null.
    const WmaProfileRow* selectedRow() const;
    // Focuses the list and selects its first row when none is.
    void focusList();
    // Follows the selection: the actions that need a row, the description.
    void alProfileChange();

private:
    void connectActions();
    void appendProfileRow(const WmaProfileRow& row);
    int selectedProfile() const;
    void alProfileNewExecute();
    void alProfileEditExecute();
    void alProfileRemoveExecute();

    WmaProfileLibrary& m_library;
    StatusWindow& m_status;
    std::vector<WmaProfileRow> m_profiles;

    QTreeWidget* m_lvProfiles;
    QPlainTextEdit* m_mDescription;
    QAction* m_alProfileNew;
    QAction* m_alProfileEdit;
    QAction* m_alProfileRemove;
};

} // namespace kelvo
