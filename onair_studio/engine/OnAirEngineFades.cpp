/*
 * Runs the deck and cart volume ramps on the 0 to 1000 slider scale, and the drop feature that
 * lowers playing decks to a set percentage. TimerFadeTimer drives the ramps: each call moves every
 * fading deck one step through fadeIn or fadeOut. When nothing plays and playout has ended, met a
 * live break or is held, it silences the decks, then steps the carts. The drop buttons only set
 * the Drop, FadeIn, FadeOut and DropNextArmed flags and LEDs; later ticks act on them.
 */
#include "onair_studio/engine/OnAirEngine.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/TimeText.h"

#include <cmath>

namespace kelvo {

// Amount moved per call for a fade of the given length, with the length floored at 1 s: 3 s gives
// 33, so 0 to 1000 takes about 31 calls, and 0 or negative seconds give 100.
int OnAirEngine::step(int seconds) const
{
    // Halves round to even: 8 s gives 12.
    return int(std::rint(1.0 / std::max(seconds, 1) * 100.0));
}

void OnAirEngine::setDeckSlider(int deck, int value)
{
    guarded([&] {
        // Out-of-range values are clamped first, and the volume is read back from the stored
        // slider so the two agree.
        m_decks.setSlider(deck, std::clamp(value, 0, 1000));
        m_decks.SetPlayerVolume(deck, m_decks.slider(deck));
    });
}

// The drop-now LED goes out only when some deck was actually dropped.
void OnAirEngine::endDrops()
{
    for (auto& deck : m_decks.all()) {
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
    // A deck flagged to fade both ways is only faded in on this tick.
    for (int n = 1; n <= kDecks; ++n)
        if (D(n).FadeOut && !D(n).FadeIn)
            guarded([&] { fadeOut(n); });
    guarded([&] {
        // Decks are silenced only when none plays and playout has ended, stopped at a live break
        // or is on hold; otherwise this block returns at once.
        if (m_decks.anyPlaying() ||
            !(play().EndReached || play().LiveBreakPending || play().HoldOn))
            return;
        for (int n = 1; n <= kDecks; ++n) {
            MediaPlayer& p = m_decks.player(n);
            D(n).OwnsRow = false;
            // A deck already at zero on both slider and player, and not mid-transition, is left
            // alone, though it still gives up its row.
            if (m_decks.slider(n) == 0 && p.volume() == 0 &&
                p.playState() != PlayState::Transitioning)
                continue;
            m_decks.setSlider(n, 0);
            m_decks.stopDeck(n);
            m_decks.SetPlayerVolume(n, 0);
        }
        m_playout.clearIndicator();
    });
    // Carts ramp at the manual fade speed, each in its own guarded call.
    for (int n = 1; n <= CartBank::kCarts; ++n)
        guarded([&] { m_carts->step(n, step(m_startup.settings().manFadeSecs)); });
}

void OnAirEngine::fadeIn(int n)
{
    DeckState& deck = D(n);
    // An unreadable FADEINPOS counts as 0, so any position past 0 marks the cue-in as passed.
    const int cueIn = timeTextToSeconds(m_rows.field("FADEINPOS")).value_or(0);
    if (cueIn < m_decks.player(n).position())
        deck.CueInPassed = true;
    int v = m_decks.slider(n);
    // A fade-in length that is not a whole number starts at full volume.
    bool ok = false;
    int length = m_rows.workFadeInSp().trimmed().toInt(&ok);
    if (!ok)
        length = 0;
    // Percent times 10 puts the drop level on the slider scale: 65 % gives 650.
    const int dropLevel = m_startup.settings().dropPercent * 10;
    // With drop-next armed the deck ramps at the drop fade speed, or jumps straight to the drop
    // level when its length is under 1; otherwise a 4 s length adds 25 per call.
    if (play().DropNextArmed)
        v = length < 1 ? dropLevel : v + step(m_startup.settings().dropFadeSecs);
    else
        v = length < 1 ? 1000 : v + step(length);
    if (!play().DropNextArmed && v > 1000)
        v = 1000;
    if (play().DropNextArmed && v > dropLevel)
        v = dropLevel;
    m_decks.setSlider(n, v);
    m_decks.SetPlayerVolume(n, v);
    // A normal fade-in ends only when full volume and the cue-in point are both reached, so a deck
    // at 1000 before its cue-in keeps FadeIn set.
    if (v >= 1000 && deck.CueInPassed) {
        deck.FadeIn = false;
        deck.CueInPassed = false;
    }
    // An armed drop fade-in ends on reaching the drop level, whether or not the cue-in has passed.
    if (play().DropNextArmed && v == dropLevel) {
        deck.FadeIn = false;
        deck.CueInPassed = false;
    }
}

void OnAirEngine::fadeOut(int n)
{
    DeckState& deck = D(n);
    const int dropLevel = m_startup.settings().dropPercent * 10;
    int v = m_decks.slider(n);
    // A segue's fade keeps the manual speed to its end: an auto-advance
    // that clears ManualFade meanwhile must not leave the old item playing
    // on at the level it had reached.
    if (play().ManualFade && !deck.Drop)
        deck.ManualFadeOut = true;
    // Rates by precedence: a fade begun manually keeps the manual speed; an automatic fade uses
    // the row's FadeOutSecs, and under 1 s leaves the level as it is; a manual fade uses the
    // manual speed; a dropped deck uses the drop speed and stops at the drop level.
    if (!play().ManualFade && deck.ManualFadeOut) {
        v -= step(m_startup.settings().manFadeSecs);
    } else if (!play().ManualFade) {
        if (deck.FadeOutSecs >= 1)
            v -= step(deck.FadeOutSecs);
    } else if (!deck.Drop) {
        v -= step(m_startup.settings().manFadeSecs);
    } else {
        v -= step(m_startup.settings().dropFadeSecs);
        if (v <= dropLevel)
            v = dropLevel;
    }
    v = std::max(v, 0);
    m_decks.setSlider(n, v);
    m_decks.SetPlayerVolume(n, v);
    if (v == 0) {
        deck.FadeOut = false;
        m_decks.stopDeck(n);
        m_decks.setSlider(n, 0);
    }
    // A dropped deck that reached its level keeps playing there; clearing ManualFade lets later
    // fades run automatically.
    if (deck.Drop && v <= dropLevel) {
        deck.FadeOut = false;
        play().ManualFade = false;
    }
    // A deck that stopped playing on its own also ends its fade, whatever level it had reached.
    if (!m_decks.playing(n)) {
        deck.FadeOut = false;
        m_decks.stopDeck(n);
        m_decks.setSlider(n, 0);
    }
    // ManualFadeOut ends with the fade that set it, so the next fade chooses its rate afresh.
    if (!deck.FadeOut)
        deck.ManualFadeOut = false;
}

void OnAirEngine::PanelDropNowClick()
{
    guarded([&] {
        // The button toggles: if any deck is dropped, the dropped decks are raised back; otherwise
        // decks are dropped.
        const bool anyDropped = D(1).Drop || D(2).Drop || D(3).Drop;
        if (anyDropped) {
            play().DropNextArmed = false;
            // fadeIn reads this working fade-in length, so raised decks climb back at the drop
            // fade speed, and with DropNextArmed cleared they go on to 1000.
            m_rows.setWorkFadeInSp(QString::number(m_startup.settings().dropFadeSecs));
            for (int n = 1; n <= kDecks; ++n) {
                if (m_decks.playing(n) && D(n).Drop) {
                    m_dropNextLed = false;
                    D(n).Drop = false;
                    D(n).FadeIn = true;
                    D(n).FadeOut = false;
                }
            }
            m_dropNowLed = false;
            return;
        }
        if (!m_decks.anyPlaying())
            return;
        // Only decks at exactly 1000 are dropped, so one still fading is passed over; ManualFade
        // together with Drop makes fadeOut use the drop speed down to the drop level.
        for (int n = 1; n <= kDecks; ++n) {
            if (m_decks.slider(n) == 1000) {
                D(n).Drop = true;
                play().ManualFade = true;
                D(n).FadeOut = true;
                m_dropNowLed = true;
            }
        }
    });
}

void OnAirEngine::PanelDropNextClick()
{
    guarded([&] {
        // A second press disarms and sends every playing deck that is neither fading out nor
        // dropped back up to full volume at the drop fade speed; the first press only arms the
        // flag and LED.
        if (play().DropNextArmed) {
            play().DropNextArmed = false;
            m_dropNextLed = false;
            for (int n = 1; n <= kDecks; ++n) {
                if (m_decks.playing(n) && !D(n).FadeOut && !D(n).Drop) {
                    m_rows.setWorkFadeInSp(QString::number(m_startup.settings().dropFadeSecs));
                    D(n).FadeIn = true;
                }
            }
            return;
        }
        play().DropNextArmed = true;
        m_dropNextLed = true;
    });
}

} // namespace kelvo
