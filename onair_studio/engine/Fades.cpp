/*
 * Drives the volume ramps of the three main decks and the carts on the fade tick, and the drop
 * buttons that duck a deck to a set level and bring it back. Volumes are kept as slider values
 * from 0 to 1000 and sent to the player in tenths; each tick moves a fading slider by step() of
 * the fade's length. Drop Now and Drop Next only set DeckState and play flags; the fade tick does
 * the moving, fade-ins before fade-outs, then silences the decks once nothing plays at a list's
 * end, a live break or a hold.
 */
#include "onair_studio/engine/OnAirEngine.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/TimeText.h"

#include <cmath>

namespace kelvo {

// The slider change per tick for a ramp of that many seconds, on the 0 to 1000 scale: 5 s gives
// 20, so a full ramp takes 50 ticks. Zero or negative seconds count as 1 and give 100.
int OnAirEngine::step(int seconds) const
{
    // Halves round to even: 8 s gives 12.
    return int(std::rint(1.0 / std::max(seconds, 1) * 100.0));
}

void OnAirEngine::SetPlayerVolume(int deck, int value)
{
    // Integer division maps 0 to 1000 onto 0 to 100, so 995 plays and shows as 99.
    player(deck).setVolume(value / 10);
    m_volumeDisplay.at(std::size_t(deck - 1)) = value / 10;
}

void OnAirEngine::setDeckSlider(int deck, int value)
{
    guarded([&] {
        // Clamped before it is stored, and the volume is then read back through slider(), so 1200
        // plays as 100.
        m_slider.at(std::size_t(deck - 1)) = std::clamp(value, 0, 1000);
        SetPlayerVolume(deck, slider(deck));
    });
}

void OnAirEngine::endDrops()
{
    for (auto& deck : m_decks) {
        // The drop-now LED goes out only if some deck was dropped.
        if (deck.Drop) {
            deck.Drop = false;
            m_dropNowLed = false;
        }
    }
}

void OnAirEngine::TimerFadeTimer()
{
    // Each deck on its own: one bad row never keeps the others at their volume.
    for (int n = 1; n <= kDecks; ++n)
        if (D(n).FadeIn)
            guarded([&] { fadeIn(n); });
    // Only decks not fading in fade out, so a deck with both flags ramps up first.
    for (int n = 1; n <= kDecks; ++n)
        if (D(n).FadeOut && !D(n).FadeIn)
            guarded([&] { fadeOut(n); });
    guarded([&] {
        // Silencing waits until no deck plays and the list has ended, a live break is pending or a
        // hold is on; a deck still at some volume or in transition is then zeroed and stopped.
        if (anyPlaying() || !(m_play.EndReached || m_play.LiveBreakPending || m_play.HoldOn))
            return;
        for (int n = 1; n <= kDecks; ++n) {
            MediaPlayer& p = player(n);
            // Cleared on every deck, silent or not, since the studio itself ends them here.
            D(n).OwnsRow = false;
            if (slider(n) == 0 && p.volume() == 0 && p.playState() != PlayState::Transitioning)
                continue;
            m_slider.at(std::size_t(n - 1)) = 0;
            stopDeck(n);
            SetPlayerVolume(n, 0);
        }
        m_indicator = 0;
    });
    // Carts step at the manual fade speed.
    for (int n = 1; n <= CartBank::kCarts; ++n)
        guarded([&] { m_carts->step(n, step(m_settings.manFadeSecs)); });
}

void OnAirEngine::fadeIn(int n)
{
    DeckState& deck = D(n);
    const int cueIn = timeTextToSeconds(field("FADEINPOS")).value_or(0);
    // Once the player is past FADEINPOS (0 when the field is empty or unreadable) the ramp may end
    // at full volume; until then it keeps setting 1000 and stays flagged.
    if (cueIn < player(n).position())
        deck.CueInPassed = true;
    int v = slider(n);
    // A fade-in length that is not a whole number starts at full volume.
    bool ok = false;
    int length = m_workFadeInSp.trimmed().toInt(&ok);
    if (!ok)
        length = 0;
    // With dropPercent 30 the drop level is 300: an armed Drop Next ramps the deck up to 300 over
    // dropFadeSecs and ends there, whether or not the cue-in has passed.
    const int dropLevel = m_settings.dropPercent * 10;
    if (m_play.DropNextArmed)
        v = length < 1 ? dropLevel : v + step(m_settings.dropFadeSecs);
    else
        v = length < 1 ? 1000 : v + step(length);
    if (!m_play.DropNextArmed && v > 1000)
        v = 1000;
    if (m_play.DropNextArmed && v > dropLevel)
        v = dropLevel;
    m_slider.at(std::size_t(n - 1)) = v;
    SetPlayerVolume(n, v);
    if (v >= 1000 && deck.CueInPassed) {
        deck.FadeIn = false;
        deck.CueInPassed = false;
    }
    if (m_play.DropNextArmed && v == dropLevel) {
        deck.FadeIn = false;
        deck.CueInPassed = false;
    }
}

void OnAirEngine::fadeOut(int n)
{
    DeckState& deck = D(n);
    const int dropLevel = m_settings.dropPercent * 10;
    int v = slider(n);
    // A segue's fade keeps the manual speed to its end: an auto-advance
    // that clears ManualFade meanwhile must not leave the old item playing
    // on at the level it had reached.
    if (m_play.ManualFade && !deck.Drop)
        deck.ManualFadeOut = true;
    // Four speeds: manual speed for a fade begun manually; otherwise the row's own FadeOutSecs,
    // where 0 leaves the level unchanged; manual speed for a manual fade; the drop speed, floored
    // at the drop level, for a drop.
    if (!m_play.ManualFade && deck.ManualFadeOut) {
        v -= step(m_settings.manFadeSecs);
    } else if (!m_play.ManualFade) {
        if (deck.FadeOutSecs >= 1)
            v -= step(deck.FadeOutSecs);
    } else if (!deck.Drop) {
        v -= step(m_settings.manFadeSecs);
    } else {
        v -= step(m_settings.dropFadeSecs);
        if (v <= dropLevel)
            v = dropLevel;
    }
    v = std::max(v, 0);
    m_slider.at(std::size_t(n - 1)) = v;
    SetPlayerVolume(n, v);
    if (v == 0) {
        deck.FadeOut = false;
        stopDeck(n);
        m_slider.at(std::size_t(n - 1)) = 0;
    }
    // A drop ends at its level with the deck still playing, and ends the manual fade with it.
    if (deck.Drop && v <= dropLevel) {
        deck.FadeOut = false;
        m_play.ManualFade = false;
    }
    // A deck that stopped by itself mid-fade is stopped and zeroed as if it had reached 0.
    if (!playing(n)) {
        deck.FadeOut = false;
        stopDeck(n);
        m_slider.at(std::size_t(n - 1)) = 0;
    }
    if (!deck.FadeOut)
        deck.ManualFadeOut = false;
}

void OnAirEngine::PanelDropNowClick()
{
    guarded([&] {
        // Drop Now toggles: while any deck is dropped, it brings the dropped decks that still play
        // back up over dropFadeSecs.
        const bool anyDropped = D(1).Drop || D(2).Drop || D(3).Drop;
        if (anyDropped) {
            m_play.DropNextArmed = false;
            m_workFadeInSp = QString::number(m_settings.dropFadeSecs);
            for (int n = 1; n <= kDecks; ++n) {
                if (playing(n) && D(n).Drop) {
                    m_dropNextLed = false;
                    D(n).Drop = false;
                    D(n).FadeIn = true;
                    D(n).FadeOut = false;
                }
            }
            m_dropNowLed = false;
            return;
        }
        if (!anyPlaying())
            return;
        for (int n = 1; n <= kDecks; ++n) {
            // Only decks at full volume duck; a deck still ramping is left as it is.
            if (slider(n) == 1000) {
                D(n).Drop = true;
                m_play.ManualFade = true;
                D(n).FadeOut = true;
                m_dropNowLed = true;
            }
        }
    });
}

void OnAirEngine::PanelDropNextClick()
{
    guarded([&] {
        // Disarming fades the playing decks that are neither fading out nor dropped up to full
        // volume, from wherever the armed fade-in left them.
        if (m_play.DropNextArmed) {
            m_play.DropNextArmed = false;
            m_dropNextLed = false;
            for (int n = 1; n <= kDecks; ++n) {
                if (playing(n) && !D(n).FadeOut && !D(n).Drop) {
                    m_workFadeInSp = QString::number(m_settings.dropFadeSecs);
                    D(n).FadeIn = true;
                }
            }
            return;
        }
        // Armed, the next fade-in stops at the drop level instead of full volume.
        m_play.DropNextArmed = true;
        m_dropNextLed = true;
    });
}

} // namespace kelvo
