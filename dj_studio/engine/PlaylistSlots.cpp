/*
 * Holds the ten playlist slots, numbered 1 to 10 and stored at index n−1 through at(), so a number
 * out of range throws std::out_of_range. A slot is empty when its caption equals its
 * emptySlotCaption(n). Deck 0 means the slot is unbound. bind, restore and release keep track of
 * which deck plays a slot, and its look and caption follow that.
 */
#include "dj_studio/engine/PlaylistSlots.h"

#include "platform/media/MediaPlayer.h"
#include "studio_common/AudioItem.h"

namespace kelvo {

PlaylistSlots::PlaylistSlots()
{
    for (int n = 1; n <= kCount; ++n)
        state(n).record.caption = emptySlotCaption(n);
}

bool PlaylistSlots::isEmpty(int n) const
{
    return slot(n).record.caption == emptySlotCaption(n);
}

void PlaylistSlots::load(int n, const AudioItem& item)
{
    DjSlot& target = state(n);
    loadSlotRecord(target.record, item, kTitleLength, false);
    target.look = SlotLook::Loaded;
}

void PlaylistSlots::clear(int n)
{
    DjSlot& target = state(n);
    // A slot bound to a deck cannot be emptied.
    if (target.deck != 0)
        return;
    target.record.caption = emptySlotCaption(n);
    target.look = SlotLook::Empty;
}

void PlaylistSlots::setRecords(const std::array<SlotRecord, kCount>& records)
{
    for (int n = 1; n <= kCount; ++n) {
        DjSlot& target = state(n);
        target.record = records.at(std::size_t(n - 1));
        // The look is derived from the loaded caption, so a record written with the empty caption
        // comes back Empty.
        target.look = isEmpty(n) ? SlotLook::Empty : SlotLook::Loaded;
    }
}

std::array<SlotRecord, PlaylistSlots::kCount> PlaylistSlots::records() const
{
    std::array<SlotRecord, kCount> records;
    for (int n = 1; n <= kCount; ++n)
        records.at(std::size_t(n - 1)) = slot(n).record;
    return records;
}

void PlaylistSlots::bind(int n, int deck)
{
    DjSlot& target = state(n);
    target.deck = deck;
    target.look = SlotLook::Playing;
    target.whiteFont = true;
}

void PlaylistSlots::restore(int n, int deck, const DjSlot& before)
{
    DjSlot& target = state(n);
    // Only if the slot is still on the deck that failed; a slot another deck took since keeps its
    // new state.
    if (target.deck == deck)
        target = before;
}

void PlaylistSlots::release(int deck, MediaPlayer& player)
{
    // Checks every slot, since more than one can carry the same deck number.
    for (DjSlot& bound : m_slots) {
        if (bound.deck != deck)
            continue;
        bound.deck = 0;
        bound.look = SlotLook::Played;
        bound.whiteFont = false;
        bound.led = false;
        // The played caption shows the full length of the file on the deck's player.
        bound.record.caption = timedCaption(bound.record, player.duration());
    }
}

void PlaylistSlots::showTimeLeft(int n, double seconds)
{
    DjSlot& target = state(n);
    target.record.caption = timedCaption(target.record, seconds);
}

void PlaylistSlots::light(int n)
{
    state(n).led = true;
}

} // namespace kelvo
