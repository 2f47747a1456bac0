#pragma once

#include "dj_studio/engine/DjDecks.h"
#include "dj_studio/engine/DjSettingsFile.h"
#include "dj_studio/engine/MusicBed.h"
#include "dj_studio/engine/PlaylistSlots.h"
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

// The DJ studio: ten playlist slots played on three decks, a music bed on a
// fourth player, the fades and ducks between them, all run by one 100 ms
// tick on the main thread. The slots, the decks and the bed each keep their
// own state; the engine starts slots on decks, logs and announces what
// plays, and keeps the files. Widgets only show its state and forward the
// operator's clicks and keys.
class DjEngine
{
public:
    static constexpr int kDecks = DjDecks::kDecks;
    static constexpr int kMaxLevel = DjDecks::kMaxLevel;
    static constexpr int kTickMs = 100;
    static constexpr int kSlotTitleLength = PlaylistSlots::kTitleLength;
    static constexpr int kBedTitleLength = MusicBed::kTitleLength;

    // Builds the broadcaster link once the start-up knows which line of the
    // switch file decides (18 without a play log, 21 with one).
    using LinkFactory = std::function<std::unique_ptr<IBroadcasterLink>(int switchLine)>;

    using Deck = DjDeck;
    using Slot = DjSlot;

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

    const Slot& slot(int slot) const { return m_slots.slot(slot); }
    const Slot& bed() const { return m_bed.slot(); }
    const Deck& deck(int deck) const { return m_decks.deck(deck); }
    const Displays& displays() const { return m_displays; }
    const DjSettings& settings() const { return m_settings; }
    bool slotRotation() const { return m_slotRotation; }
    int bedSlider() const { return m_bed.slider(); }
    bool dropNowLit() const { return m_decks.dropNowLit(); }
    bool dropNextArmed() const { return m_decks.dropNextArmed(); }
    int currentSlot() const { return m_currentSlot; }
    bool bedRunning() const { return m_bed.running(); }
    bool broadcasterLinkOn() const;
    IBroadcasterLink* link() const { return m_link.get(); }
    const QString& dataFolder() const { return m_dataFolder; }
    const SuitePaths& paths() const { return m_paths; }
    // The clock text in the chosen mode.
    QString clockText() const;
    // A player that plays or is still starting.
    bool anyPlayerPlays();

private:
    // What the play log and the song change tell of a started item.
    struct CurrentItem
    {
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

    // The file's path in the audio folders; "" after telling it skipped.
    QString findOrSkip(const QString& fileName);
    bool libraryHasRow() const;

    // The operator's start fades the other decks at the manual fade speed.
    StartOutcome tryStart(int slot, bool manual);
    void confirmStart(int deck);
    void dropStart(int deck);
    // Slot Rotation from that slot on: the first loaded slot whose file plays
    // starts; an empty slot or no free deck ends the attempt.
    void rotateFrom(int slot);
    void reportSkip(const QString& fileName, const QString& reason);
    void appendPlayLog(const CurrentItem& item);
    void tickStarts();
    void tickCueDisplay();
    void tickDeck(int deck);
    void tickBoundSlots(int deck);
    void releaseSlots(int deck);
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
    // Made before the bed, so the players are made in deck order first.
    DjDecks m_decks;
    MusicBed m_bed;
    PlaylistSlots m_slots;
    std::unique_ptr<IBroadcasterLink> m_link;
    dbase::Cursor* m_library = nullptr;
    // A failing play log is told once while it lasts.
    PlayLogWriter m_playLog;

    bool m_activated = false;
    bool m_connectRequested = false;
    bool m_playLogEnabled = false;
    QString m_dataFolder;
    SuitePaths m_paths;

    std::array<std::optional<Start>, kDecks> m_starts;
    Displays m_displays;
    QDate m_shownDate;
    DjSettings m_settings;
    bool m_slotRotation = true;
    int m_currentSlot = 1;
    QStringList m_pendingReports;
};

} // namespace kelvo
