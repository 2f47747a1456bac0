#pragma once

#include "onair_studio/engine/onair_rows/AirTimes.h"
#include "onair_studio/engine/playout/DeckState.h"
#include "onair_studio/engine/startup_recovery/CrashRecovery.h"
#include "studio_common/AudioItem.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace kelvo {

class Clock;
class IBroadcasterLink;
class MainDecks;
class OnAirCursor;
class SuiteRoot;
class TickGuard;
struct OnAirSettings;
struct Recovery;

// The play state, as the window and its dialogs may read it: only the
// studio changes it.
struct PlayFlags
{
    bool PlaylistBusy = false;
    bool PlayoutRunning = false;
    bool EndReached = false;
    bool LiveBreakPending = false;
    bool HoldOn = false;
    int CurrentDeck = 1;
    bool ManualFade = false;
    bool DropNextArmed = false;
    bool DynamicPending = false;
    bool ShuffleMode = false;
    bool PlaylistRecovery = false;
    bool ShuffleStartRequest = false;
};

// The playout state machine: START, the advance at each cue-out onto a free
// deck, hold, the wait at live breaks and the list's end, and the resume
// after a crash. It follows the decks each displays tick and owns the
// countdowns and lights that show where playout stands.
class OnAirPlayout
{
public:
    struct Services
    {
        MainDecks& decks;
        OnAirCursor& rows;
        AirTimes& air;
        const OnAirSettings& settings;
        IBroadcasterLink& broadcaster;
        Clock& clock;
        const SuiteRoot& root;
        // The studio's guard: a failure in one deck's follow-up is told once
        // and the other decks go on.
        TickGuard& guard;
        std::function<QStringList()> audioFolders;
        std::function<void(const QString&)> tell;
        std::function<void(const StartedItem&, const QString&)> tellSkipped;
        // A new item ends any drop (the fades' lights go out with it).
        std::function<void()> endDrops;
        // Shuffle play tops the list up once the playlist is free.
        std::function<void()> requestTopUp;
        // Shuffle play's item past the list's end while a new list waits.
        std::function<std::optional<AudioItem>()> pickPastEnd;
    };

    explicit OnAirPlayout(Services services);

    const PlayFlags& flags() const { return m_play; }
    // The rest of the studio changes the play state too: the shuffle mode,
    // the drops, the editor's hold on the list.
    PlayFlags& flags() { return m_play; }

    QString tracker() const { return m_tracker; }
    QString toCue() const { return m_toCue; }
    QString intro() const { return m_intro; }
    int indicator() const { return m_indicator; }
    bool priorNextEnabled() const { return m_priorNextEnabled; }
    bool startRed() const { return m_startRed; }
    bool stopRed() const { return m_stopRed; }
    void clearIndicator() { m_indicator = 0; }

    // The displays tick: each deck's start followed, a start that found no
    // free deck tried again, the current deck's countdowns and advance.
    void followDecks();
    // START: unless all three decks play.
    void start();
    void StartPlayout();
    // START past a live break met with nothing playing, a hold with nothing
    // playing, or a hold at a deck's end: the next row starts.
    void startPastHolds();
    // The STOP click; evenIdle: also when no main deck plays (Ctrl+keypad 0).
    void ToggleHold(bool evenIdle = false);
    void CancelHold();
    void prior();
    void next();

    // The length a dynamic item's player measured, written to its row.
    void measureDynamic();
    // The operations tick: a deck past its first second with the others
    // silent takes the air alone; once none plays, none keeps it.
    void followExclusiveDeck();
    void releaseExclusive();
    // The editor's exchanges moved the on-air row from the record before to
    // the cursor's: the two records swapped their rows.
    void followRelocatedRow(std::uint32_t before);
    // A main deck plays the cursor row (it started it and has not let go).
    bool rowOnDeck() const;
    // Another program's file took the list's place while the item of the
    // record before (AirTimes::kHeldItem: a held one) played: found, the
    // item is the cursor row of the new list; else no row holds it.
    void followReplacedList(bool found, std::uint32_t before);
    // The rows got new record numbers (newNumber(old), 0 for a row gone,
    // AirTimes::kHeldItem for the on-air row whose item left the list).
    // Every record number the studio keeps follows from here alone: the
    // air times' rows, the dynamic item's row and the recovery row.
    void followRenumberedRows(const AirTimes::Renumbering& newNumber);

    // The start state of a fresh start: the cursor row waits on deck 1.
    void resetStartState();
    // A new list came in the current playlist's place: no retry, the grid
    // at its top, no shuffle realignment.
    void beginNewList();
    // A new list is in place: nothing plays, held or waits, the fades are
    // manual, and no time of the old list is shown.
    void resetPlayState();
    // A new list, loaded or handed over by another program, ends shuffle
    // mode, and the recovery file says so at once: a crash resumes the list
    // in playlist mode when it is on air. False when shuffle mode was off.
    bool endShuffleMode(bool onAir);

    CrashRecovery& recovery() { return m_recovery; }
    void writeRecoveryFile();
    void resumeAfterCrash(const Recovery& recovery);

private:
    // Step 6 of the displays tick: the countdowns of the current deck and
    // the advance at its cue-out.
    void followCurrentDeck();
    void Mediplay();
    // Mediplay's steps: the drop's fade-ins fade out, rows whose file no
    // audio folder holds are skipped, a free deck is chosen (0: none), the
    // row starts on it.
    void fadeOutDroppedIns();
    void skipMissingFiles();
    int freeDeck();
    void startOnDeck(int chosen);
    void AdvancePlaylist();
    // At the list's end in shuffle mode while a new list that took its place
    // cannot be read: a pick of shuffle play comes on air as a held item.
    bool holdPickPastEnd();
    void startAirTimes();
    // The air times of a resume that goes on past the row kept for it.
    void startResumedAirTimes();
    void afterPriorNext();
    // Playout that starts turns crash recovery on.
    void armCrashRecovery();
    int nowSeconds() const;
    // Nothing while neither the row nor the player knows where the item ends.
    std::optional<int> cueOutSeconds() const;
    StartedItem startedItem() const;
    // The length measured, written to the on-air row; false, with nothing
    // written, while another program holds the list's lock.
    bool storeMeasuredLength(const QString& measured);
    // Announces the deck's new item once it plays; reports it skipped when
    // its player gave up first.
    void followStart(int deck);

    Services m_s;
    PlayFlags m_play;
    CrashRecovery m_recovery;
    QString m_fadeBuff;
    QString m_tracker = QStringLiteral("00:00:00");
    QString m_toCue = QStringLiteral("00:00:00");
    QString m_intro = QStringLiteral("00");
    int m_indicator = 0;
    bool m_priorNextEnabled = true;
    bool m_startRed = false;
    bool m_stopRed = false;
    bool m_mediplayRetry = false;
    int m_dynamicDeck = 0;
    std::uint32_t m_dynamicRecNo = 0;
};

} // namespace kelvo
