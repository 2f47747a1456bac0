/*
 * Owns one media player per main deck, along with its slider, shown volume, speaker light and
 * DeckState. All are addressed by deck number 1 to 3 through bounds-checked arrays, so any other
 * number throws.
 */
#include "onair_studio/engine/playout/MainDecks.h"

#include "platform/media/MediaPlayer.h"
#include "platform/media/MediaPlayerFactory.h"

namespace kelvo {

MainDecks::MainDecks(MediaPlayerFactory& players)
{
    for (auto& player : m_players) {
        player = players.createPlayer();
        // The player stays at 50 until the first SetPlayerVolume.
        player->setVolume(50);
    }
}

MainDecks::~MainDecks() = default;

void MainDecks::SetPlayerVolume(int deck, int value)
{
    // Integer division: slider 995 gives 99, and 1000 gives 100.
    player(deck).setVolume(value / 10);
    m_volumeDisplay.at(index(deck)) = value / 10;
}

void MainDecks::look(int n)
{
    const PlayState state = player(n).playState();
    const bool busy = state == PlayState::Playing || state == PlayState::Transitioning;
    // The speaker lags one call behind and shows the state seen on the previous look.
    m_speaker.at(index(n)) = m_wasBusy.at(index(n));
    m_wasBusy.at(index(n)) = busy;
    if (busy)
        D(n).SeenBusy = true;
}

bool MainDecks::playing(int deck) const
{
    return player(deck).playState() == PlayState::Playing;
}

bool MainDecks::idle(int deck) const
{
    const PlayState state = player(deck).playState();
    return state == PlayState::Undefined || state == PlayState::Stopped;
}

bool MainDecks::anyPlaying() const
{
    return playing(1) || playing(2) || playing(3);
}

bool MainDecks::endedByItself(int deck, bool holdOn) const
{
    const DeckState& state = this->deck(deck);
    MediaPlayer& p = player(deck);
    // A player left undefined (no file it could open) ends the row as surely
    // as one that played to the end.
    return state.OwnsRow && !holdOn && idle(deck) &&
           (state.SeenBusy || !p.lastError().isEmpty() || p.playState() == PlayState::Undefined);
}

void MainDecks::stopDeck(int deck)
{
    // These are cleared first, so followStart ignores a deck that was stopped on purpose.
    D(deck).Starting.reset();
    D(deck).Young.reset();
    player(deck).stop();
}

} // namespace kelvo
