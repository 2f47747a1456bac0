#pragma once

#include "studio_common/ui/StudioDialog.h"

#include <functional>

class QListWidget;

namespace kelvo {

class ShuffleRotation;

namespace tessaly {

// "Shuffle Play Options": composes the shuffle rotation from the available
// item types. Closes with 1 for "Shuffle Now" (after "Are you sure ?") and
// 2 for "Cancel"; every edit is in force at once either way.
class TEventForm final : public StudioDialog
{
    Q_OBJECT
public:
    static constexpr int kShuffleNow = 1;
    static constexpr int kCancel = 2;

    TEventForm(ShuffleRotation& rotation, std::function<QString()> dataFolder,
               std::function<QString()> playlistFolder, QWidget* mainWindow);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void showRotation(int selected);
    void tell(const QString& text);
    void VrDemoMoveClick();
    void VrDemoLoadClick();
    void VrDemoSaveClick();
    void VrDemoButtonSaveClick();

    ShuffleRotation& m_rotation;
    std::function<QString()> m_dataFolder;
    std::function<QString()> m_playlistFolder;
    QListWidget* m_types = nullptr;
    QListWidget* m_shuffle = nullptr;
};

} // namespace tessaly

} // namespace kelvo
