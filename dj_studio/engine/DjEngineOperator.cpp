// The operator's side of the DJ studio: clicks on the slots and the music
// bed, the function keys, the drops, the clock mode and the fade defaults.
#include "dj_studio/engine/DjEngine.h"
#include "platform/dbase/Cursor.h"
#include "studio_common/AudioItem.h"
#include "studio_common/FadeDefaults.h"
#include "studio_common/LibraryTable.h"

#include <algorithm>

namespace kelvo {

void DjEngine::fadeSlot(int n)
{
    m_decks.fadeOut(slot(n).deck, m_settings.manFade);
}

void DjEngine::operatorStart(int n)
{
    const int d = tryStart(n, true).deck;
    if (d != 0)
        m_slots.bind(n, d);
}

void DjEngine::slotLeftClick(int n)
{
    if (m_slots.isEmpty(n) && libraryHasRow()) {
        m_slots.load(n, readAudioItem(*m_library));
    } else if (slot(n).deck != 0) {
        fadeSlot(n);
    } else if (!m_slots.isEmpty(n)) {
        operatorStart(n);
    }
    reportPending();
}

void DjEngine::slotRightClick(int n)
{
    m_slots.clear(n);
}

void DjEngine::bedLeftClick()
{
    if (m_bed.empty() && libraryHasRow())
        m_bed.load(readAudioItem(*m_library));
    else
        m_bed.press(m_settings.drop * 10);
}

void DjEngine::bedRightClick()
{
    m_bed.clear();
}

void DjEngine::functionKey(int key)
{
    if (key >= 1 && key <= kDjSlotCount) {
        if (slot(key).deck != 0)
            fadeSlot(key);
        else if (!m_slots.isEmpty(key))
            operatorStart(key);
    } else if (key == kDjSlotCount + 1) {
        m_bed.press(m_settings.drop * 10);
    }
    reportPending();
}

void DjEngine::dropNow()
{
    m_decks.dropNow(m_settings.dropFade);
}

void DjEngine::dropNext()
{
    m_decks.dropNext(m_settings);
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
    m_bed.setSlider(m_settings.drop * 10);
    saveDefaults();
}

} // namespace kelvo
