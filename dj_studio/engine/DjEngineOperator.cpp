// The operator's side of the DJ studio: clicks on the slots and the music
// bed, the function keys, the drops, the clock mode and the fade defaults.
#include "dj_studio/engine/DjEngine.h"
#include "platform/dbase/Cursor.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/AudioItem.h"
#include "studio_common/FadeDefaults.h"
#include "studio_common/LibraryTable.h"

#include <algorithm>

namespace kelvo {

void DjEngine::fadeSlot(int n)
{
    Deck& state = deckState(slot(n).deck);
    if (!state.fadingOut)
        state.level = state.slider;
    state.fadingOut = true;
    state.fadeSpeed = m_settings.manFade;
}

void DjEngine::operatorStart(int n)
{
    m_manualStart = true;
    Slot& target = slotState(n);
    target.deck = startSlot(n);
    m_manualStart = false;
    if (target.deck != 0) {
        target.look = SlotLook::Playing;
        target.whiteFont = true;
    }
}

void DjEngine::slotLeftClick(int n)
{
    Slot& target = slotState(n);
    if (isEmpty(n) && libraryHasRow()) {
        loadSlotRecord(target.record, readAudioItem(*m_library), kSlotTitleLength, false);
        target.look = SlotLook::Loaded;
    } else if (target.deck != 0) {
        fadeSlot(n);
    } else if (!isEmpty(n)) {
        operatorStart(n);
    }
    reportPending();
}

void DjEngine::slotRightClick(int n)
{
    Slot& target = slotState(n);
    if (target.deck != 0)
        return;
    target.record.caption = emptySlotCaption(n);
    target.look = SlotLook::Empty;
}

void DjEngine::bedLeftClick()
{
    if (bedEmpty() && libraryHasRow()) {
        loadSlotRecord(m_bed.record, readAudioItem(*m_library), kBedTitleLength, true);
        m_bed.look = SlotLook::Loaded;
    } else if (!isBusy(bedPlayer()) && !bedEmpty()) {
        startBed();
    } else if (!bedEmpty()) {
        m_bedLevel = m_bedSlider;
        m_bedFadingOut = true;
    }
}

void DjEngine::bedRightClick()
{
    if (isBusy(bedPlayer()))
        return;
    m_bed.record.caption = emptyBedCaption();
    m_bed.look = SlotLook::Empty;
}

void DjEngine::functionKey(int key)
{
    if (key >= 1 && key <= kDjSlotCount) {
        if (slot(key).deck != 0)
            fadeSlot(key);
        else if (!isEmpty(key))
            operatorStart(key);
    } else if (key == kDjSlotCount + 1) {
        if (!isBusy(bedPlayer()) && !bedEmpty())
            startBed();
        else if (!bedEmpty()) {
            m_bedLevel = m_bedSlider;
            m_bedFadingOut = true;
        }
    }
    reportPending();
}

void DjEngine::dropNow()
{
    const bool anyDucked =
        std::any_of(m_decks.begin(), m_decks.end(), [](const Deck& deck) { return deck.ducked; });
    if (anyDucked) {
        m_dropNextArmed = false;
        for (int d = 1; d <= kDecks; ++d) {
            Deck& state = deckState(d);
            state.ducked = false;
            state.fadingOut = false;
            if (deckPlays(d))
                state.fadeInArmed = true;
        }
        m_current.fadeInSp = QString::number(m_settings.dropFade);
        m_dropNowLed = false;
        return;
    }
    if (!deckPlays(1) && !deckPlays(2) && !deckPlays(3))
        return;
    for (Deck& state : m_decks) {
        if (state.slider != kMaxLevel)
            continue;
        state.ducked = true;
        state.fadingOut = true;
        m_dropNowLed = true;
    }
}

void DjEngine::dropNext()
{
    const int dropLevel = m_settings.drop * 10;
    const bool atDrop = std::any_of(m_decks.begin(), m_decks.end(), [dropLevel](const Deck& deck) {
        return deck.slider == dropLevel;
    });
    if (m_dropNextArmed && atDrop) {
        m_dropNextArmed = false;
        m_current.fadeInSp = QString::number(m_settings.dropFade);
    } else if (m_dropNextArmed) {
        m_dropNextArmed = false;
    } else {
        m_dropNextArmed = true;
    }
}

void DjEngine::setClockMode(int mode)
{
    m_settings.clockMode = mode == 2 ? 2 : 1;
}

void DjEngine::applyFadeDefaults(int manFade, int dropFade, int drop)
{
    m_settings.manFade = std::clamp(manFade, FadeDefaults::kSecondsMin, FadeDefaults::kSecondsMax);
    m_settings.dropFade =
        std::clamp(dropFade, FadeDefaults::kSecondsMin, FadeDefaults::kSecondsMax);
    m_settings.drop = std::clamp(drop, FadeDefaults::kDropMin, FadeDefaults::kDropMax);
    setBedLevel(m_settings.drop * 10);
    saveDefaults();
}

} // namespace kelvo
