#pragma once

#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace kelvo {

class MediaPlayer;
class MediaPlayerFactory;
struct DjSettings;

// One deck's fades as the tick runs them.
struct DjDeck
{
    int level = 0;     // working level of the fade-out or duck ramp
    int fadeSpeed = 0; // seconds
    int slider = 0;    // the audible level 0 ... 1000; VOL% shows it divided by 10
    bool fadingOut = false;
    bool ducked = false;
    bool fadeInArmed = false;
    bool pastCueIn = false;
};

// The DJ studio's three decks: a player each, the level its slider shows,
// the fade-in of the item asked to start last, the fade-outs, and the ducks
// of Drop Now and Drop Next. Which slot a deck plays is the engine's
// business; decks are counted from 1.
class DjDecks
{
public:
    static constexpr int kDecks = 3;
    static constexpr int kMaxLevel = 1000;

    // The players are made in deck order, before any other of the studio's.
    explicit DjDecks(MediaPlayerFactory& players);
    ~DjDecks();
    DjDecks(const DjDecks&) = delete;
    DjDecks& operator=(const DjDecks&) = delete;

    const DjDeck& deck(int d) const { return m_decks.at(std::size_t(d - 1)); }
    MediaPlayer& player(int d) const { return *m_players.at(std::size_t(d - 1)); }
    bool plays(int d) const;
    bool anyPlays() const { return plays(1) || plays(2) || plays(3); }
    // A player that plays or is still starting.
    bool anyBusy() const;
    // The first deck whose player is stopped or has nothing; 0 when none is.
    int freeDeck() const;
    int lastStarted() const { return m_lastStarted; }
    bool dropNowLit() const { return m_dropNowLit; }
    bool dropNextArmed() const { return m_dropNextArmed; }

    // Slider and player volume together, as the slider's change event did.
    void setSlider(int d, int level);
    // The fade-in of the item asked to start last: every armed deck climbs with it.
    void setFadeIn(const QString& speed, const QString& cuePoint);
    // Sets the file, seeks to the cue-in point and plays; false when the
    // player refused the file (its lastError() says why).
    bool cue(int d, const QString& path, int cueInSeconds);
    // The deck that just started climbs from silence while the others fade
    // out, at the manual fade speed when the operator started it.
    void takeAir(int d, int fadeOutSeconds, std::optional<int> manualFade);
    // The player gave up on the file after the start: the deck falls silent.
    void abandon(int d);
    // The operator's fade of a playing deck.
    void fadeOut(int d, int manFade);
    void dropNow(int dropFade);
    void dropNext(const DjSettings& settings);

    // The tick's steps.
    void tickFadeIn(const DjSettings& settings);
    // One step of the deck's fade-out or duck; true when it reached silence
    // and stopped, so the slots it played are released.
    bool stepFadeOut(int d, const DjSettings& settings, bool slotRotation);
    // A deck whose player reached its end fades out from silence.
    void endIfFinished(int d);

    void stopAll();

private:
    DjDeck& state(int d) { return m_decks.at(std::size_t(d - 1)); }
    void setPlayerVolume(int d, int level);

    std::array<std::unique_ptr<MediaPlayer>, kDecks> m_players;
    std::array<DjDeck, kDecks> m_decks;
    QString m_fadeInSpeed;
    QString m_fadeInCuePoint;
    int m_lastStarted = 0;
    bool m_dropNextArmed = false;
    bool m_dropNowLit = false;
};

} // namespace kelvo
