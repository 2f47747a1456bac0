#pragma once

#include "onair_studio/engine/playout/DeckState.h"

#include <array>
#include <cstddef>
#include <memory>

namespace kelvo {

class MediaPlayer;
class MediaPlayerFactory;

// The studio's three main decks: each one's player, ramp and playout flags,
// slider, the volume it shows and its speaker light.
class MainDecks
{
public:
    static constexpr int kDecks = 3;

    explicit MainDecks(MediaPlayerFactory& players);
    ~MainDecks();
    MainDecks(const MainDecks&) = delete;
    MainDecks& operator=(const MainDecks&) = delete;

    MediaPlayer& player(int n) const { return *m_players.at(index(n)); }
    DeckState& D(int n) { return m_decks.at(index(n)); }
    const DeckState& deck(int n) const { return m_decks.at(index(n)); }
    std::array<DeckState, kDecks>& all() { return m_decks; }
    int slider(int n) const { return m_slider.at(index(n)); }
    void setSlider(int n, int value) { m_slider.at(index(n)) = value; }
    int volumeDisplay(int n) const { return m_volumeDisplay.at(index(n)); }
    bool speakerOn(int n) const { return m_speaker.at(index(n)); }

    // The slider's value (0 to 1000) as the player's volume.
    void SetPlayerVolume(int deck, int value);
    // The displays tick's look at a deck: its speaker shows what the last
    // tick saw, and a deck seen busy may later end its row by itself.
    void look(int n);

    bool playing(int deck) const;
    bool idle(int deck) const;
    bool anyPlaying() const;
    bool endedByItself(int deck, bool holdOn) const;
    // The studio stops the deck itself: what it was starting is no fault.
    void stopDeck(int deck);

private:
    static std::size_t index(int n) { return std::size_t(n - 1); }

    std::array<std::unique_ptr<MediaPlayer>, kDecks> m_players;
    std::array<DeckState, kDecks> m_decks{};
    std::array<int, kDecks> m_slider{};
    std::array<int, kDecks> m_volumeDisplay{};
    std::array<bool, kDecks> m_speaker{};
    std::array<bool, kDecks> m_wasBusy{};
};

} // namespace kelvo
