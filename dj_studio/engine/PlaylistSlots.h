#pragma once

#include "dj_studio/engine/DjSettingsFile.h"
#include "dj_studio/engine/SlotRecord.h"

#include <array>

namespace kelvo {

class MediaPlayer;
struct AudioItem;

// The ten playlist slots: what each holds, how its panel looks, and the
// deck it plays on. Slots are counted from 1.
class PlaylistSlots
{
public:
    static constexpr int kCount = kDjSlotCount;
    static constexpr int kTitleLength = 23;

    PlaylistSlots();

    const DjSlot& slot(int n) const { return m_slots.at(std::size_t(n - 1)); }
    bool isEmpty(int n) const;

    void load(int n, const AudioItem& item);
    // The right button: empties the slot unless it is bound to a deck.
    void clear(int n);
    // What a playlist or the settings file holds.
    void setRecords(const std::array<SlotRecord, kCount>& records);
    std::array<SlotRecord, kCount> records() const;

    // The slot started on that deck.
    void bind(int n, int deck);
    // A start that never played: the slot goes back to how it was, unless
    // another deck has it by now.
    void restore(int n, int deck, const DjSlot& before);
    // The deck stopped: each slot it played shows played, with the length
    // of the file the deck's player had.
    void release(int deck, MediaPlayer& player);
    // The caption counts down what is left of the slot's item.
    void showTimeLeft(int n, double seconds);
    // The slot's lamp: its deck fades out.
    void light(int n);

private:
    DjSlot& state(int n) { return m_slots.at(std::size_t(n - 1)); }

    std::array<DjSlot, kCount> m_slots;
};

} // namespace kelvo
