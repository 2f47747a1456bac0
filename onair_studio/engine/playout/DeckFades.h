#pragma once

#include <functional>

namespace kelvo {

class MainDecks;
class OnAirCursor;
class OnAirPlayout;
struct DeckState;
struct OnAirSettings;
struct PlayFlags;

// The main decks' volumes on the fade tick: fade-ins and fade-outs at the
// row's or the settings' speed, the volume drop now and at the next item,
// and the decks silenced when playout waits.
class DeckFades
{
public:
    struct Services
    {
        MainDecks& decks;
        OnAirCursor& rows;
        const OnAirSettings& settings;
        OnAirPlayout& playout;
    };
    // Runs one piece of the tick's work under the studio's guard.
    using Guarded = std::function<void(const std::function<void()>&)>;

    explicit DeckFades(Services services);

    // The slider step of a fade that lasts seconds.
    static int step(int seconds);

    // Each deck on its own, then the decks silenced when playout waits.
    void tick(const Guarded& guarded);
    // A deck slider moved by hand (0 to 1000).
    void setDeckSlider(int deck, int value);
    void dropNow();
    void dropNext();
    // A new item ends any drop (the fades' lights go out with it).
    void endDrops();

    bool dropNowLed() const { return m_dropNowLed; }
    bool dropNextLed() const { return m_dropNextLed; }

private:
    void fadeIn(int deck);
    void fadeOut(int deck);
    void silenceWhenWaiting();
    PlayFlags& play();
    DeckState& D(int n);

    Services m_s;
    bool m_dropNowLed = false;
    bool m_dropNextLed = false;
};

} // namespace kelvo
