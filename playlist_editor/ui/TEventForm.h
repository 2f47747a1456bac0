#pragma once

#include "studio_common/AudioItem.h"
#include "studio_common/ui/StudioDialog.h"

#include <array>
#include <functional>
#include <optional>

class QLineEdit;

namespace kelvo {

class LedNumber;
class LedSlider;

namespace runorder {

// "Kelvo - Insert Event": the library item to place and the playlist time
// (hour, minute, second) it starts at. Keeps both for the next showing.
class TEventForm final : public StudioDialog
{
    Q_OBJECT
public:
    // pick shows the search form and gives the chosen item, nothing when
    // it was cancelled.
    TEventForm(std::function<std::optional<AudioItem>()> pick, QWidget* mainWindow);

    // Empty artist until an event was chosen.
    const AudioItem& event() const { return m_event; }
    int seconds() const;
    void setTime(int hour, int minute, int second);

private:
    void VrDemoButtonEventClick();

    std::function<std::optional<AudioItem>()> m_pick;
    AudioItem m_event;
    QLineEdit* m_eventText;
    std::array<LedSlider*, 3> m_sliders{};
    std::array<LedNumber*, 3> m_numbers{};
};

} // namespace runorder

} // namespace kelvo
