/*
 * Keeps three players, one per deck, together with each deck's slider level and fade state. It
 * also keeps the fade-in speed and cue point that every armed deck shares. takeAir or dropNow arm
 * and duck the decks, and the engine's tick then moves the levels: tickFadeIn raises the slider of
 * each armed deck, and stepFadeOut lowers the working level of each fading or ducked deck,
 * stopping the player at silence. A slider runs from 0 to 1000, and the player always gets a tenth
 * of it as its volume. When Drop Next is armed, every fade-in is capped at the drop level instead
 * of full level.
 */
#include "dj_studio/engine/DjDecks.h"

#include "dj_studio/engine/DjSettingsFile.h"
#include "dj_studio/engine/SlotRecord.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MediaPlayerFactory.h"
#include "studio_common/FadeStep.h"

#include <algorithm>

namespace kelvo {

DjDecks::DjDecks(MediaPlayerFactory& players)
{
    // The players are created in array order, so deck 1 gets the first one the factory hands out.
    for (auto& player : m_players)
        player = players.createPlayer();
}

DjDecks::~DjDecks() = default;

bool DjDecks::plays(int d) const
{
    return isPlaying(player(d));
}

bool DjDecks::anyBusy() const
{
    return std::any_of(m_players.begin(), m_players.end(),
                       [](const auto& player) { return isBusy(*player); });
}

int DjDecks::freeDeck() const
{
    for (int d = 1; d <= kDecks; ++d) {
        const PlayState state = player(d).playState();
        if (state == PlayState::Stopped || state == PlayState::Undefined)
            return d;
    }
    return 0;
}

void DjDecks::setPlayerVolume(int d, int level)
{
    // Integer division: slider 1000 gives volume 100, 999 gives 99, and anything below 10 gives 0.
    player(d).setVolume(level / 10);
}

void DjDecks::setSlider(int d, int level)
{
    // Out-of-range levels are clamped first, so 1200 becomes 1000 and -5 becomes 0. The player's
    // volume follows the clamped value.
    state(d).slider = std::clamp(level, 0, kMaxLevel);
    setPlayerVolume(d, state(d).slider);
}

void DjDecks::setFadeIn(const QString& speed, const QString& cuePoint)
{
    m_fadeInSpeed = speed;
    m_fadeInCuePoint = cuePoint;
}

bool DjDecks::cue(int d, const QString& path, int cueInSeconds)
{
    MediaPlayer& deckPlayer = player(d);
    deckPlayer.setUrl(path);
    // The player only ever seeks forward. When it seeks, pastCueIn is cleared so that the fade-in
    // cannot end before playback passes the cue point again.
    if (cueInSeconds > deckPlayer.position()) {
        deckPlayer.setPosition(cueInSeconds);
        state(d).pastCueIn = false;
    }
    deckPlayer.play();
    return isBusy(deckPlayer);
}

void DjDecks::takeAir(int d, int fadeOutSeconds, std::optional<int> manualFade)
{
    DjDeck& started = state(d);
    // The started deck climbs from silence through tickFadeIn. Its own fadeSpeed is used later,
    // when it is faded out in turn.
    started.fadeInArmed = true;
    started.fadeSpeed = fadeOutSeconds;
    started.level = 0;
    setSlider(d, 0);
    started.fadingOut = false;
    m_lastStarted = d;
    m_dropNowLit = false;
    for (int other = 1; other <= kDecks; ++other) {
        if (other == d)
            continue;
        DjDeck& fading = state(other);
        // Other decks lose any duck so they fade to silence rather than hold at the drop level.
        // Their ramp starts from their current slider. Without a manual fade, each keeps its
        // previous speed.
        fading.ducked = false;
        if (manualFade)
            fading.fadeSpeed = *manualFade;
        fading.fadingOut = true;
        fading.level = fading.slider;
    }
}

void DjDecks::abandon(int d)
{
    DjDeck& deck = state(d);
    deck.fadeInArmed = false;
    deck.fadingOut = false;
    setSlider(d, 0);
}

void DjDecks::fadeOut(int d, int manFade)
{
    DjDeck& deck = state(d);
    // The working level is loaded only on the first press, so pressing again changes the speed
    // without the level jumping back up.
    if (!deck.fadingOut)
        deck.level = deck.slider;
    deck.fadingOut = true;
    deck.fadeSpeed = manFade;
}

void DjDecks::dropNow(int dropFade)
{
    // This method toggles. If any deck is ducked, every duck is released and the playing decks
    // climb back at the drop fade speed. Otherwise, each deck at exactly full level is ducked.
    const bool anyDucked =
        std::any_of(m_decks.begin(), m_decks.end(), [](const DjDeck& deck) { return deck.ducked; });
    if (anyDucked) {
        m_dropNextArmed = false;
        for (int d = 1; d <= kDecks; ++d) {
            DjDeck& deck = state(d);
            deck.ducked = false;
            deck.fadingOut = false;
            if (plays(d))
                deck.fadeInArmed = true;
        }
        m_fadeInSpeed = QString::number(dropFade);
        m_dropNowLit = false;
        return;
    }
    // With nothing playing, no deck is ducked and the lamp stays off.
    if (!anyPlays())
        return;
    for (DjDeck& deck : m_decks) {
        if (deck.slider != kMaxLevel)
            continue;
        deck.ducked = true;
        deck.fadingOut = true;
        m_dropNowLit = true;
    }
}

void DjDecks::dropNext(const DjSettings& settings)
{
    // The setting is in tens: a drop of 30 gives level 300.
    const int dropLevel = settings.drop * 10;
    const bool atDrop =
        std::any_of(m_decks.begin(), m_decks.end(),
                    [dropLevel](const DjDeck& deck) { return deck.slider == dropLevel; });
    // When armed and some deck sits at the drop level, it disarms and makes later fade-ins use the
    // drop fade speed. When armed with no deck there, it only disarms. When not armed, it arms.
    if (m_dropNextArmed && atDrop) {
        m_dropNextArmed = false;
        m_fadeInSpeed = QString::number(settings.dropFade);
    } else if (m_dropNextArmed) {
        m_dropNextArmed = false;
    } else {
        m_dropNextArmed = true;
    }
}

void DjDecks::tickFadeIn(const DjSettings& settings)
{
    const int cueIn = timeTextSeconds(m_fadeInCuePoint);
    const int fadeIn = speedSeconds(m_fadeInSpeed);
    const int dropLevel = settings.drop * 10;
    for (int d = 1; d <= kDecks; ++d) {
        DjDeck& deck = state(d);
        if (!deck.fadeInArmed)
            continue;
        // pastCueIn latches once the position passes the cue-in, and stays set until the fade-in
        // ends.
        if (cueIn < player(d).position())
            deck.pastCueIn = true;
        int level = deck.slider;
        // A step below 1 would keep a long fade-in silent for ever.
        if (!m_dropNextArmed) {
            level = fadeIn > 0 ? level + std::max(1, fadeStep(fadeIn)) : kMaxLevel;
            level = std::min(level, kMaxLevel);
        } else {
            // While Drop Next is armed, the ceiling is the drop level. Whether the level steps or
            // jumps still depends on fadeIn.
            level = fadeIn > 0 ? level + fadeStep(settings.dropFade) : dropLevel;
            level = std::min(level, dropLevel);
        }
        setSlider(d, level);
        // Under Drop Next the level stops at the drop level (for example 300), never reaching
        // 1000, so the deck stays armed.
        if (level >= kMaxLevel && deck.pastCueIn) {
            deck.fadeInArmed = false;
            deck.pastCueIn = false;
        }
    }
}

bool DjDecks::stepFadeOut(int d, const DjSettings& settings, bool slotRotation)
{
    DjDeck& deck = state(d);
    if (!deck.fadingOut)
        return false;
    MediaPlayer& deckPlayer = player(d);
    const int dropLevel = settings.drop * 10;
    // A deck that is fading out stops climbing.
    deck.fadeInArmed = false;
    // Without Slot Rotation, the manual fade speed replaces the stored speed on every step.
    if (!slotRotation)
        deck.fadeSpeed = settings.manFade;
    if (!deck.ducked) {
        // A speed of 0 holds the level where it is.
        if (deck.fadeSpeed != 0)
            deck.level -= fadeStep(deck.fadeSpeed);
    } else if (!isPlaying(deckPlayer)) {
        // A ducked item that reached its end is released, not held at the drop level.
        deck.level = 0;
        deck.ducked = false;
    } else {
        // The duck ramp steps down from the slider and never goes below the drop level.
        deck.level = deck.slider - fadeStep(settings.dropFade);
        if (deck.level <= dropLevel)
            deck.level = dropLevel;
    }
    deck.level = std::clamp(deck.level, 0, kMaxLevel);
    setSlider(d, deck.level);
    bool stopped = false;
    // At silence, the player stops with volume 0. The true result lets the engine release the
    // slots this deck played.
    if (deck.level == 0) {
        deckPlayer.stop();
        setPlayerVolume(d, 0);
        deck.fadingOut = false;
        stopped = true;
    }
    // A duck that reached the drop level stops ramping but stays ducked, so dropNow later finds it
    // and releases it.
    if (deck.ducked && deck.level <= dropLevel)
        deck.fadingOut = false;
    return stopped;
}

void DjDecks::endIfFinished(int d)
{
    if (!hasEnded(player(d)))
        return;
    DjDeck& deck = state(d);
    // Level 0 with fadingOut set makes the next stepFadeOut stop the player and report it stopped.
    deck.fadingOut = true;
    deck.level = 0;
}

void DjDecks::stopAll()
{
    // Only the players stop; the deck fade state is left as it is.
    for (auto& player : m_players)
        player->stop();
}

} // namespace kelvo
