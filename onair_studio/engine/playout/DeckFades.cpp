/*
 * Drives the three main decks' slider levels on each fade tick and keeps every player's volume in
 * step with its slider. tick runs the fade-ins first, then the fade-outs of decks not also fading
 * in, then silences the decks when nothing plays and playout waits at its end, a live break or a
 * hold. dropNow and dropNext toggle the drop: a deck at full level fades down to the settings'
 * drop percent, and an armed drop makes the next fade-in stop there. The shared PlayFlags, each
 * DeckState and the row's working fade-in speed carry this state between calls.
 */
#include "onair_studio/engine/playout/DeckFades.h"

#include "onair_studio/engine/onair_rows/OnAirCursor.h"
#include "onair_studio/engine/playout/MainDecks.h"
#include "onair_studio/engine/playout/OnAirPlayout.h"
#include "onair_studio/engine/startup_recovery/OnAirFiles.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/TimeText.h"

#include <cmath>

namespace kelvo {

DeckFades::DeckFades(Services services) : m_s(std::move(services)) {}

PlayFlags& DeckFades::play()
{
    return m_s.playout.flags();
}

DeckState& DeckFades::D(int n)
{
    return m_s.decks.D(n);
}

// Gives slider points per call on the 0 to 1000 scale, and zero or negative seconds count as 1,
// giving 100. For 5 s the step is 20, so a ramp from 0 to full takes 50 calls.
int DeckFades::step(int seconds)
{
    // Halves round to even: 8 s gives 12.
    return int(std::rint(1.0 / std::max(seconds, 1) * 100.0));
}

void DeckFades::setDeckSlider(int deck, int value)
{
    // The clamped value is read back, so the player gets exactly what the slider holds.
    m_s.decks.setSlider(deck, std::clamp(value, 0, 1000));
    m_s.decks.SetPlayerVolume(deck, m_s.decks.slider(deck));
}

void DeckFades::endDrops()
{
    for (auto& deck : m_s.decks.all()) {
        // Only the drop-now light goes out, and only when some deck was dropped. DropNextArmed and
        // the drop-next light stay as they are.
        if (deck.Drop) {
            deck.Drop = false;
            m_dropNowLed = false;
        }
    }
}

void DeckFades::tick(const Guarded& guarded)
{
    // Each deck on its own: one bad row never keeps the others at their volume.
    for (int n = 1; n <= MainDecks::kDecks; ++n)
        if (D(n).FadeIn)
            guarded([&] { fadeIn(n); });
    // A deck flagged both ways only fades in on this tick.
    for (int n = 1; n <= MainDecks::kDecks; ++n)
        if (D(n).FadeOut && !D(n).FadeIn)
            guarded([&] { fadeOut(n); });
    guarded([&] { silenceWhenWaiting(); });
}

void DeckFades::silenceWhenWaiting()
{
    // Nothing happens while any deck plays, or unless playout is at its end, at a live break or on
    // hold.
    if (m_s.decks.anyPlaying() || !(play().EndReached || play().LiveBreakPending || play().HoldOn))
        return;
    for (int n = 1; n <= MainDecks::kDecks; ++n) {
        MediaPlayer& p = m_s.decks.player(n);
        // Cleared on every deck, so none counts as having ended the row by itself.
        D(n).OwnsRow = false;
        // A deck that is already silent and not in transition is left alone; any other deck is
        // stopped at zero.
        if (m_s.decks.slider(n) == 0 && p.volume() == 0 &&
            p.playState() != PlayState::Transitioning)
            continue;
        m_s.decks.setSlider(n, 0);
        m_s.decks.stopDeck(n);
        m_s.decks.SetPlayerVolume(n, 0);
    }
    m_s.playout.clearIndicator();
}

void DeckFades::fadeIn(int n)
{
    DeckState& deck = D(n);
    const int cueIn = timeTextToSeconds(m_s.rows.field("FADEINPOS")).value_or(0);
    // Once the player is past FADEINPOS, a fade-in to full level may end.
    if (cueIn < m_s.decks.player(n).position())
        deck.CueInPassed = true;
    int v = m_s.decks.slider(n);
    // A fade-in length that is not a whole number starts at full volume.
    bool ok = false;
    int length = m_s.rows.workFadeInSp().trimmed().toInt(&ok);
    if (!ok)
        length = 0;
    // The drop percent on the slider's scale: 30 % gives 300.
    const int dropLevel = m_s.settings.dropPercent * 10;
    // A length below 1 jumps straight to the end level. For example, with length 4, no drop and
    // the slider at 0, the level rises 25 per call and is full after 40 calls.
    if (play().DropNextArmed)
        v = length < 1 ? dropLevel : v + step(m_s.settings.dropFadeSecs);
    else
        v = length < 1 ? 1000 : v + step(length);
    if (!play().DropNextArmed && v > 1000)
        v = 1000;
    if (play().DropNextArmed && v > dropLevel)
        v = dropLevel;
    m_s.decks.setSlider(n, v);
    m_s.decks.SetPlayerVolume(n, v);
    if (v >= 1000 && deck.CueInPassed) {
        deck.FadeIn = false;
        deck.CueInPassed = false;
    }
    // A fade-in that reaches the drop level ends at once, whether or not the cue-in has passed.
    if (play().DropNextArmed && v == dropLevel) {
        deck.FadeIn = false;
        deck.CueInPassed = false;
    }
}

void DeckFades::fadeOut(int n)
{
    DeckState& deck = D(n);
    const int dropLevel = m_s.settings.dropPercent * 10;
    int v = m_s.decks.slider(n);
    // A segue's fade keeps the manual speed to its end: an auto-advance
    // that clears ManualFade meanwhile must not leave the old item playing
    // on at the level it had reached.
    if (play().ManualFade && !deck.Drop)
        deck.ManualFadeOut = true;
    if (!play().ManualFade && deck.ManualFadeOut) {
        v -= step(m_s.settings.manFadeSecs);
    } else if (!play().ManualFade) {
        // A row fade-out of 0 s leaves the level unchanged: the item plays on until it stops
        // playing, which the check below catches.
        if (deck.FadeOutSecs >= 1)
            v -= step(deck.FadeOutSecs);
    } else if (!deck.Drop) {
        v -= step(m_s.settings.manFadeSecs);
    } else {
        // A drop fades at its own speed and rests at dropLevel instead of going silent.
        v -= step(m_s.settings.dropFadeSecs);
        if (v <= dropLevel)
            v = dropLevel;
    }
    v = std::max(v, 0);
    m_s.decks.setSlider(n, v);
    m_s.decks.SetPlayerVolume(n, v);
    if (v == 0) {
        deck.FadeOut = false;
        m_s.decks.stopDeck(n);
        m_s.decks.setSlider(n, 0);
    }
    // Reaching dropLevel ends the fade and ManualFade, while the deck keeps playing with Drop
    // still set.
    if (deck.Drop && v <= dropLevel) {
        deck.FadeOut = false;
        play().ManualFade = false;
    }
    // Any player state other than Playing, a transition included, ends the fade and stops the
    // deck.
    if (!m_s.decks.playing(n)) {
        deck.FadeOut = false;
        m_s.decks.stopDeck(n);
        m_s.decks.setSlider(n, 0);
    }
    if (!deck.FadeOut)
        deck.ManualFadeOut = false;
}

void DeckFades::dropNow()
{
    const bool anyDropped = D(1).Drop || D(2).Drop || D(3).Drop;
    // A drop already in force is undone: each playing dropped deck ramps back up at the drop
    // speed, taken through the row's working fade-in speed, and the armed next drop is cancelled.
    if (anyDropped) {
        play().DropNextArmed = false;
        m_s.rows.setWorkFadeInSp(QString::number(m_s.settings.dropFadeSecs));
        for (int n = 1; n <= MainDecks::kDecks; ++n) {
            if (m_s.decks.playing(n) && D(n).Drop) {
                m_dropNextLed = false;
                D(n).Drop = false;
                D(n).FadeIn = true;
                D(n).FadeOut = false;
            }
        }
        m_dropNowLed = false;
        return;
    }
    if (!m_s.decks.anyPlaying())
        return;
    // Only decks at exactly 1000 are dropped; a deck that is mid-ramp or below full is not.
    for (int n = 1; n <= MainDecks::kDecks; ++n) {
        if (m_s.decks.slider(n) == 1000) {
            D(n).Drop = true;
            play().ManualFade = true;
            D(n).FadeOut = true;
            m_dropNowLed = true;
        }
    }
}

void DeckFades::dropNext()
{
    // Pressed again, this cancels the arming, and every playing deck that is neither fading out
    // nor dropped ramps up from its level at the drop speed.
    if (play().DropNextArmed) {
        play().DropNextArmed = false;
        m_dropNextLed = false;
        for (int n = 1; n <= MainDecks::kDecks; ++n) {
            if (m_s.decks.playing(n) && !D(n).FadeOut && !D(n).Drop) {
                m_s.rows.setWorkFadeInSp(QString::number(m_s.settings.dropFadeSecs));
                D(n).FadeIn = true;
            }
        }
        return;
    }
    play().DropNextArmed = true;
    m_dropNextLed = true;
}

} // namespace kelvo
