#pragma once

#include "dj_studio/engine/DjSettingsFile.h"
#include "studio_common/PlayLogWriter.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/SuitePathsFile.h"
#include "studio_common/TickGuard.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class Clock;
class IBroadcasterLink;
class MediaPlayer;
class MediaPlayerFactory;
class Notifier;
namespace dbase {
class Cursor;
}

// The DJ studio: ten playlist cart played on three decks, a music bed on a
// fourth player, the fades and ducks between them, all run by one 100 ms
// tick on the main thread. Widgets only show its state and forward the
// operator's clicks and keys.
class DjEngine
{
public:
    static constexpr int kDecks = 3;
    static constexpr int kMaxLevel = 1000;
    static constexpr int kTickMs = 100;
    static constexpr int kSlotTitleLength = 23;
    static constexpr int kBedTitleLength = 18;

    // Builds the broadcaster link once the start-up knows which line of the
    // switch file decides (18 without a play log, 21 with one).
    using LinkFactory = std::function<std::unique_ptr<IBroadcasterLink>(int switchLine)>;

    struct Deck
    {
        int level = 0;     // working level of the fade-out or duck ramp
        int fadeSpeed = 0; // seconds
        int slider = 0;    // the audible level 0 ... 1000; VOL% shows it divided by 10
        bool fadingOut = false;
        bool ducked = false;
        bool fadeInArmed = false;
        bool pastCueIn = false;
    };

    struct Slot
    {
        SlotRecord record;
        SlotLook look = SlotLook::Empty;
        bool whiteFont = false;
        bool led = false;
        int deck = 0; // 1 ... 3 while it plays
    };

    // What the current-item displays show.
    struct Displays
    {
        QString artist = QStringLiteral("No Artist");
        QString title = QStringLiteral("No Title");
        QString toCuePoint = QStringLiteral("00:00:00");
        QString timeToCue = QStringLiteral("00:00:00");
        QString intro = QStringLiteral("00:00:00");
        int progressMax = 0;
        int progress = 0;
        QString date;
        std::array<bool, kDecks> speakerOn{};
        bool playlistButtonsEnabled = true;
        // The items that could not be played, newest first, each with the
        // time, the file and the reason; shown in the main window, never in
        // a box that would hold up the ticks.
        QStringList skipped;
    };

    DjEngine(Clock& clock, MediaPlayerFactory& players, LinkFactory linkFactory,
             Notifier& notifier);
    ~DjEngine();
    DjEngine(const DjEngine&) = delete;
    DjEngine& operator=(const DjEngine&) = delete;

    // The first activation: data folder, paths, settings, start volumes.
    // Later activations change nothing.
    StudioStartup::Outcome activate(StudioStartup& startup, dbase::Cursor* library,
                                    dbase::Cursor* playLog);
    bool activated() const { return m_activated; }

    // The 100 ms timer.
    void tick();

    int startSlot(int slot);
    void startNextSlot();

    // Operator actions; cart are counted from 1.
    void slotLeftClick(int slot);
    void slotRightClick(int slot);
    void bedLeftClick();
    void bedRightClick();
    // F1 ... F10 are 1 ... 10, F11 is 11.
    void functionKey(int key);
    void dropNow();
    void dropNext();
    void setDeckSlider(int deck, int level);
    void setBedSlider(int level);
    void setClockMode(int mode);
    void setSlotRotation(bool on) { m_slotRotation = on; }
    // After the "On Air Setup" dialog, however it closed.
    void applyFadeDefaults(int manFade, int dropFade, int drop);

    void loadDefaults();
    void saveDefaults();
    // Refused (false) while a player plays.
    bool loadPlaylist(const QString& path);
    bool savePlaylist(const QString& path);

    // The close sequence: the broadcaster client goes first, then the players stop.
    void close();

    const Slot& slot(int slot) const { return m_slots.at(std::size_t(slot - 1)); }
    const Slot& bed() const { return m_bed; }
    const Deck& deck(int deck) const { return m_decks.at(std::size_t(deck - 1)); }
    const Displays& displays() const { return m_displays; }
    const DjSettings& settings() const { return m_settings; }
    bool slotRotation() const { return m_slotRotation; }
    int bedSlider() const { return m_bedSlider; }
    bool dropNowLit() const { return m_dropNowLed; }
    bool dropNextArmed() const { return m_dropNextArmed; }
    int currentSlot() const { return m_currentSlot; }
    int lastStartedDeck() const { return m_lastStartedDeck; }
    bool bedRunning() const { return m_bedRunning; }
    bool bedFadingOut() const { return m_bedFadingOut; }
    bool broadcasterLinkOn() const;
    IBroadcasterLink* link() const { return m_link.get(); }
    const QString& dataFolder() const { return m_dataFolder; }
    const SuitePaths& paths() const { return m_paths; }
    // The clock text in the chosen mode.
    QString clockText() const;
    // A player that plays or is still starting.
    bool anyPlayerPlays();

private:
    struct CurrentItem
    {
        QString fadeInSp;
        QString fadeInPos;
        QString artist;
        QString shortTitle;
        QString time;
        QString type;
        QString comment;
        QString fadeOutPos;
    };

    // A start the player has not confirmed yet: the item is logged and
    // announced once its deck plays, and forgotten if it never does.
    struct Start
    {
        int slot = 0;
        CurrentItem item;
        Slot before; // the slot as it was, put back when the item never played
    };
    struct StartOutcome
    {
        int deck = 0;
        bool skipped = false; // the file is missing or the player refused it
    };

    MediaPlayer& player(int deck) { return *m_players.at(std::size_t(deck - 1)); }
    MediaPlayer& bedPlayer() { return *m_players.at(kDecks); }
    Deck& deckState(int deck) { return m_decks.at(std::size_t(deck - 1)); }
    Slot& slotState(int slot) { return m_slots.at(std::size_t(slot - 1)); }
    bool deckPlays(int deck);
    int freeDeck();
    bool isEmpty(int slot) const;
    bool bedEmpty() const;
    QString resolve(const QString& fileName) const;
    bool libraryHasRow() const;
    // Slider and player volume together, as the slider's change event did.
    void setDeckLevel(int deck, int level);
    void setBedLevel(int level);
    void setPlayerVolume(int player, int level);

    StartOutcome tryStart(int slot);
    void confirmStart(int deck);
    void dropStart(int deck);
    // Slot Rotation from that slot on: the first loaded slot whose file plays
    // starts; an empty slot or no free deck ends the attempt.
    void rotateFrom(int slot);
    void reportSkip(const QString& fileName, const QString& reason);
    void appendPlayLog(const CurrentItem& item);
    void tickStarts();
    void tickCueDisplay();
    void tickFadeIn();
    void tickBed();
    void tickDeck(int deck);
    void releaseSlots(int deck);
    void startBed();
    void fadeSlot(int slot);
    void operatorStart(int slot);
    void reportPending();
    // The operator hears of a failing play log once (PlayLogWriter).
    void playLogFailed(const QString& error);
    void applyRead(const DjSlots& cart);
    DjSlots currentSlots() const;
    QString defaultsPath() const;

    Clock& m_clock;
    LinkFactory m_linkFactory;
    Notifier& m_notifier;
    TickGuard m_guard;
    std::array<std::unique_ptr<MediaPlayer>, kDecks + 1> m_players;
    std::unique_ptr<IBroadcasterLink> m_link;
    dbase::Cursor* m_library = nullptr;
    PlayLogWriter m_playLog;
    // A failing play log is told once while it lasts.

    bool m_activated = false;
    bool m_connectRequested = false;
    bool m_playLogEnabled = false;
    QString m_dataFolder;
    SuitePaths m_paths;

    std::array<Slot, kDjSlotCount> m_slots;
    Slot m_bed;
    std::array<Deck, kDecks> m_decks;
    std::array<std::optional<Start>, kDecks> m_starts;
    CurrentItem m_current;
    Displays m_displays;
    QDate m_shownDate;
    DjSettings m_settings;
    bool m_slotRotation = true;
    int m_currentSlot = 1;
    int m_lastStartedDeck = 0;
    bool m_manualStart = false;
    bool m_dropNextArmed = false;
    bool m_dropNowLed = false;
    int m_bedSlider = kMaxLevel;
    int m_bedLevel = 0;
    bool m_bedFadingOut = false;
    bool m_bedRunning = false;
    QStringList m_pendingReports;
};

} // namespace kelvo
