#include "onair_studio/engine/OnAirEngine.h"
#include "platform/core/Clock.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/TableCopy.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/IBroadcasterLink.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/TimeText.h"

#include <cmath>
#include <utility>

namespace kelvo {
namespace {

const QString kZeroTime = QStringLiteral("00:00:00");
// TO CUE while the player does not know the item's length yet.
const QString kUnknownTime = QStringLiteral("--:--:--");
// An item that breaks off within its first seconds is told; a file that ends
// this close to its cue-out only rounded its length.
constexpr double kYoungSeconds = 5.0;
constexpr double kShortOfCueOutSeconds = 1.0;

// Clears a busy flag however the work that set it ends.
class FlagGuard
{
public:
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace

bool OnAirEngine::playing(int deck) const
{
    return player(deck).playState() == PlayState::Playing;
}

bool OnAirEngine::idle(int deck) const
{
    const PlayState state = player(deck).playState();
    return state == PlayState::Undefined || state == PlayState::Stopped;
}

bool OnAirEngine::anyPlaying() const
{
    return playing(1) || playing(2) || playing(3);
}

bool OnAirEngine::endedByItself(int deck) const
{
    const DeckState& state = m_decks.at(std::size_t(deck - 1));
    MediaPlayer& p = player(deck);
    // A player left undefined (no file it could open) ends the row as surely
    // as one that played to the end.
    return state.OwnsRow && !m_play.HoldOn && idle(deck) &&
           (state.SeenBusy || !p.lastError().isEmpty() || p.playState() == PlayState::Undefined);
}

void OnAirEngine::stopDeck(int deck)
{
    D(deck).Starting.reset();
    D(deck).Young.reset();
    player(deck).stop();
}

QStringList OnAirEngine::audioFolders() const
{
    const auto& folders = m_startup.paths().audioFolders;
    return {folders.begin(), folders.end()};
}

std::optional<int> OnAirEngine::cueOutSeconds() const
{
    // An unreadable cue-out plays the row to its TIME, then to its file's
    // end; a length the player does not know yet is never reached.
    if (const auto cue = timeTextToSeconds(m_workCueOut))
        return *cue;
    if (const auto time = timeTextToSeconds(field("TIME")))
        return *time;
    const double length = player(m_play.CurrentDeck).duration();
    if (length > 0)
        return int(length);
    return std::nullopt;
}

StartedItem OnAirEngine::startedItem() const
{
    const QString cueOut = field("FADEOUTPOS");
    // A cue-out of 0 plays the row to its TIME, which is then its length.
    const bool toEnd = timeTextToSeconds(cueOut).value_or(0) == 0;
    return {field("ARTIST"), field("TITLE"), field("TYPE"), field("MPNAME"),
            toEnd ? field("TIME") : cueOut};
}

void OnAirEngine::followStart(int n)
{
    DeckState& deck = D(n);
    if (!deck.Starting && !deck.Young)
        return;
    MediaPlayer& p = player(n);
    const PlayState state = p.playState();
    if (state == PlayState::Transitioning)
        return;
    if (state == PlayState::Playing) {
        const double position = p.position();
        if (deck.Starting) {
            // A player can report playing before any audio came out of the file.
            if (position <= deck.StartPosition)
                return;
            deck.Young = std::exchange(deck.Starting, std::nullopt);
            deck.PlayedTo = position;
            const StartedItem& item = *deck.Young;
            m_s.broadcaster.sendSongChange(item.artist, item.title, item.type, item.duration);
            return;
        }
        deck.PlayedTo = std::max(deck.PlayedTo, position);
        if (deck.PlayedTo - deck.StartPosition >= kYoungSeconds)
            deck.Young.reset();
        return;
    }
    const QString error = p.lastError();
    if (deck.Starting) {
        const StartedItem item = *std::exchange(deck.Starting, std::nullopt);
        // A file over before any tick saw it play has ended all the same: the
        // next row follows instead of silence.
        deck.SeenBusy = true;
        QString why = error;
        if (why.isEmpty())
            why = state == PlayState::Undefined
                      ? QStringLiteral("the player could not open it.")
                      : QStringLiteral("the player stopped before it played.");
        tellSkipped(item, why);
        return;
    }
    const StartedItem item = *std::exchange(deck.Young, std::nullopt);
    // A deck the studio faded or silenced has ended as it was told to.
    if (!deck.OwnsRow)
        return;
    const std::optional<int> cueOut = timeTextToSeconds(item.duration);
    const bool brokeOff = cueOut && deck.PlayedTo < *cueOut - kShortOfCueOutSeconds;
    if (error.isEmpty() && !brokeOff)
        return;
    tellSkipped(item, !error.isEmpty()
                          ? error
                          : QStringLiteral("the file broke off after %1 s, before its cue-out "
                                           "at %2.")
                                .arg(QString::number(deck.PlayedTo - deck.StartPosition, 'f', 1),
                                     item.duration));
}

void OnAirEngine::TimerDisplaysTimer()
{
    guarded([&] {
        if (m_connectPending) {
            m_connectPending = false;
            m_s.broadcaster.connectBroadcaster();
        }
        for (int n = 1; n <= kDecks; ++n) {
            const PlayState state = player(n).playState();
            const bool busy = state == PlayState::Playing || state == PlayState::Transitioning;
            m_speaker.at(std::size_t(n - 1)) = m_wasBusy.at(std::size_t(n - 1));
            m_wasBusy.at(std::size_t(n - 1)) = busy;
            if (busy)
                D(n).SeenBusy = true;
            guarded([&] { followStart(n); });
        }
        m_priorNextEnabled = !anyPlaying();
        if (m_priorNextEnabled)
            m_indicator = 0;
        if (m_mediplayRetry && !m_play.PlaylistBusy && tableReady()) {
            m_mediplayRetry = false;
            Mediplay();
        }
        const PlaylistRowKind kind = tableReady() ? rowKind() : PlaylistRowKind::EndMarker;
        if (m_play.CurrentDeck >= 1 && kind != PlaylistRowKind::EndMarker &&
            kind != PlaylistRowKind::CreatedMarker && !m_play.PlaylistBusy && !m_play.EndReached &&
            !m_play.LiveBreakPending && m_play.PlayoutRunning && !m_workCueOut.isEmpty())
            followCurrentDeck();
        if (m_play.LiveBreakPending)
            m_tracker = kZeroTime;
    });
}

void OnAirEngine::followCurrentDeck()
{
    const int n = m_play.CurrentDeck;
    const double pos = player(n).position();
    const bool ended = endedByItself(n);
    if (pos > 0 || ended) {
        if (pos > 0)
            m_tracker = secondsToTimeText(pos);
        if (cueOutSeconds().value_or(0) < pos)
            m_workCueOut = field("TIME");
        const std::optional<int> cue = cueOutSeconds();
        m_toCue = ended ? kZeroTime : cue ? secondsToTimeText(*cue - pos) : kUnknownTime;
        const QString intro = field("INTRO1");
        const auto introSeconds = timeTextToSeconds(intro);
        // The whole seconds left: 75 s of intro read "75", not "15".
        const int introLeft =
            (intro != kZeroTime && introSeconds && *introSeconds > pos)
                ? timeTextToSeconds(secondsToTimeText(*introSeconds - pos)).value_or(0)
                : 0;
        m_intro = QStringLiteral("%1").arg(introLeft, 2, 10, QLatin1Char('0'));
        const int toCue = timeTextToSeconds(m_toCue).value_or(0);
        m_indicator = (anyPlaying() && cue.value_or(0) > 0)
                          ? std::clamp(1000 - int(std::rint(1000.0 * toCue / *cue)), 0, 1000)
                          : 0;
        const bool anyIdle = idle(1) || idle(2) || idle(3);
        if (m_toCue == kZeroTime && !m_play.EndReached && anyIdle && !m_play.HoldOn) {
            rememberOnAirRow(true);
            AdvancePlaylist();
            Mediplay();
            m_play.ManualFade = false;
        }
    }
    if (m_play.CurrentDeck >= 1) {
        const std::optional<int> cue = cueOutSeconds();
        const bool nearEnd = m_play.HoldOn && anyPlaying() && cue && *cue - pos <= 30;
        m_startRed = nearEnd;
        D(m_play.CurrentDeck).HoldNearEnd = nearEnd;
    }
}

void OnAirEngine::Mediplay()
{
    endDrops();
    if (m_play.DropNextArmed)
        fadeOutDroppedIns();
    m_play.CurrentDeck = 0;
    if (rowKind() != PlaylistRowKind::EndMarker && !m_play.LiveBreakPending && !m_play.HoldOn)
        skipMissingFiles();

    const int chosen = freeDeck();
    if (chosen == 0) {
        m_mediplayRetry = true;
        return;
    }

    // A real player can fail between the displays tick's look at this deck
    // and this start: its item is told as skipped before the deck is reused,
    // while the deck still owns its row.
    followStart(chosen);
    m_play.CurrentDeck = chosen;
    SetPlayerVolume(chosen, 0);
    m_slider.at(std::size_t(chosen - 1)) = 0;
    for (int n = 1; n <= kDecks; ++n) {
        D(n).OwnsRow = false;
        if (n != chosen && !D(n).HoldNearEnd)
            D(n).FadeOut = true;
    }
    if (m_play.LiveBreakPending || m_play.HoldOn || m_play.EndReached)
        return;
    startOnDeck(chosen);
}

void OnAirEngine::fadeOutDroppedIns()
{
    const int dropLevel = m_settings.dropPercent * 10;
    for (int n = 1; n <= kDecks; ++n) {
        if (slider(n) == dropLevel && D(n).FadeIn) {
            D(n).FadeIn = false;
            D(n).FadeOut = true;
            D(n).OwnsRow = false;
        }
    }
}

void OnAirEngine::skipMissingFiles()
{
    // A live break met on the way is where the presenter speaks: it stops the search.
    while (!m_play.EndReached && !m_play.LiveBreakPending &&
           resolveAudioFile(audioFolders(), field("MPNAME")).isEmpty()) {
        if (rowKind() == PlaylistRowKind::Item)
            tellSkipped(startedItem(), QStringLiteral("no audio folder holds the file."));
        AdvancePlaylist();
    }
}

int OnAirEngine::freeDeck()
{
    // A deck still starting is as busy as one that plays.
    const auto busy = [&](int n) { return !idle(n) || D(n).FadeOut; };
    if (idle(1) && !D(1).FadeOut)
        return 1;
    if (idle(2) && !D(2).FadeOut && busy(1))
        return 2;
    if (idle(3) && !D(3).FadeOut && busy(1) && busy(2))
        return 3;
    return 0;
}

void OnAirEngine::startOnDeck(int chosen)
{
    DeckState& deck = D(chosen);
    MediaPlayer& p = player(chosen);
    deck.FadeIn = true;
    deck.SeenBusy = false;
    p.setUrl(resolveAudioFile(audioFolders(), field("MPNAME")));
    const int cueIn = timeTextToSeconds(field("FADEINPOS")).value_or(0);
    if (cueIn > p.position()) {
        p.setPosition(cueIn);
        deck.CueInPassed = false;
    }
    deck.StartPosition = p.position();
    p.play();
    deck.OwnsRow = true;
    // The library's import default: an old item never plays on at full volume.
    bool ok = false;
    const int fadeOutSecs = field("FADEOUTSP").trimmed().toInt(&ok);
    deck.FadeOutSecs = ok ? fadeOutSecs : 5;
    if (field("TYPE") == QLatin1String(library::kTypeDynamic)) {
        m_play.DynamicPending = true;
        m_dynamicDeck = chosen;
        m_dynamicRecNo = table().recNo();
    } else {
        m_play.DynamicPending = false;
    }
    // Announced when the player plays, never for an item that did not.
    deck.Starting = startedItem();
    deck.Young.reset();
    rememberOnAirRow(false);
}

void OnAirEngine::AdvancePlaylist()
{
    if (rowKind() != PlaylistRowKind::EndMarker) {
        moveNext();
        if (table().eof()) {
            // No trailer rows: the list ends with the row that has played.
            m_play.EndReached = true;
            m_play.LiveBreakPending = false;
            m_mediplayRetry = false;
            return;
        }
    }
    const PlaylistRowKind kind = rowKind();
    m_play.LiveBreakPending = kind == PlaylistRowKind::LiveBreak;
    if (kind == PlaylistRowKind::EndMarker) {
        m_play.EndReached = true;
        m_mediplayRetry = false;
    }
    // The top-up also waits for every fade-out to end (the operations tick):
    // an item with a fade-out of 0 s plays on to its end meanwhile, and short
    // items after it would run the endless list out. Each advance asks too.
    if (m_play.ShuffleMode && m_play.PlayoutRunning && !m_play.EndReached)
        m_shuffle.requestTopUp();
    m_air.advance(rowsFromCursor(6), nowSeconds());
    const int position = positionOf(table().recNo());
    gridVisit(std::min<int>(position + 5, int(table().recordCount()) - 1));
    gridVisit(position);
    if (kind == PlaylistRowKind::EndMarker)
        movePrior();
}

void OnAirEngine::startAirTimes()
{
    m_air.start(rowsFromCursor(8), nowSeconds());
    // The walk ahead and back moves the on-air row: its working values revert.
    reloadWorking();
    const int position = positionOf(table().recNo());
    gridVisit(std::min<int>(position + 7, int(table().recordCount()) - 1));
    gridVisit(position);
}

void OnAirEngine::VrDemoButtonStartClick()
{
    guarded([&] {
        if (!(playing(1) && playing(2) && playing(3)))
            StartPlayout();
    });
}

void OnAirEngine::StartPlayout()
{
    const bool wasRunning = m_play.PlayoutRunning;
    m_play.PlaylistBusy = false;
    // An empty list, or one of its trailer rows alone, has nothing to play.
    const PlaylistRowKind first = tableReady() ? rowKind() : PlaylistRowKind::EndMarker;
    if (!m_play.PlayoutRunning &&
        (first == PlaylistRowKind::EndMarker || first == PlaylistRowKind::CreatedMarker)) {
        tell(QStringLiteral("No playlist is loaded: use Load Playlist first."));
        return;
    }
    if (!m_play.PlayoutRunning && !m_air.RealignShuffleAfterMove)
        startAirTimes();
    else if (m_air.RealignShuffleAfterMove)
        m_air.startAfterShuffleMove(nowSeconds());
    if (m_play.PlayoutRunning)
        m_play.ManualFade = true;
    const bool allPlaying = playing(1) && playing(2) && playing(3);
    if (m_play.PlayoutRunning && !m_play.EndReached && !allPlaying) {
        if (!m_play.HoldOn)
            AdvancePlaylist();
    } else {
        m_play.PlayoutRunning = true;
    }
    if (!m_play.EndReached && !m_play.LiveBreakPending && !m_play.HoldOn) {
        m_play.PlayoutRunning = true;
        Mediplay();
    }
    startPastHolds();
    if (m_play.LiveBreakPending) {
        m_play.ManualFade = true;
        for (auto& deck : m_decks) {
            deck.FadeOut = true;
            deck.OwnsRow = false;
        }
    }
    if (!m_fadeBuff.isEmpty() && m_play.HoldOn) {
        const auto position = timeTextToSeconds(m_tracker);
        const auto saved = timeTextToSeconds(m_fadeBuff);
        if (position && saved && *position < *saved)
            m_workCueOut = m_fadeBuff;
    }
    m_play.HoldOn = false;
    m_stopRed = false;
    m_startRed = false;
    if (!wasRunning && m_play.PlayoutRunning)
        armCrashRecovery();
}

void OnAirEngine::startPastHolds()
{
    if (!anyPlaying() && m_play.LiveBreakPending) {
        m_play.LiveBreakPending = false;
        m_play.HoldOn = false;
        AdvancePlaylist();
        Mediplay();
    }
    if (rowKind() != PlaylistRowKind::LiveBreak && m_play.HoldOn && !m_play.LiveBreakPending &&
        !anyPlaying()) {
        m_play.HoldOn = false;
        AdvancePlaylist();
        Mediplay();
    }
    const bool anyNearEnd = D(1).HoldNearEnd || D(2).HoldNearEnd || D(3).HoldNearEnd;
    if (rowKind() != PlaylistRowKind::LiveBreak && anyNearEnd && anyPlaying()) {
        m_play.HoldOn = false;
        AdvancePlaylist();
        Mediplay();
        for (auto& deck : m_decks)
            deck.HoldNearEnd = false;
    }
}

void OnAirEngine::VrDemoButtonStopClick()
{
    guarded([&] { ToggleHold(); });
}

void OnAirEngine::ToggleHold(bool evenIdle)
{
    if (!anyPlaying() && !evenIdle)
        return;
    m_mediplayRetry = false;
    m_stopRed = true;
    if (m_play.HoldOn) {
        endDrops();
        m_play.ManualFade = true;
        m_stopRed = false;
        for (auto& deck : m_decks) {
            deck.FadeOut = true;
            deck.FadeIn = false;
            deck.OwnsRow = false;
        }
        m_play.HoldOn = false;
        return;
    }
    m_play.HoldOn = true;
    m_fadeBuff = m_workCueOut;
    m_workCueOut = field("TIME");
}

void OnAirEngine::CancelHold()
{
    guarded([&] {
        if (!anyPlaying() || !m_play.HoldOn)
            return;
        m_stopRed = false;
        m_play.HoldOn = false;
        const auto position = timeTextToSeconds(m_tracker);
        const auto saved = timeTextToSeconds(m_fadeBuff);
        if (position && saved && *position < *saved)
            m_workCueOut = m_fadeBuff;
    });
}

void OnAirEngine::VrDemoButtonPriorClick()
{
    guarded([&] {
        if (anyPlaying() || !tableReady())
            return;
        movePrior();
        afterPriorNext();
    });
}

void OnAirEngine::VrDemoButtonNextClick()
{
    guarded([&] {
        if (anyPlaying() || !tableReady())
            return;
        moveNext();
        if (rowKind() == PlaylistRowKind::EndMarker)
            movePrior();
        afterPriorNext();
    });
}

void OnAirEngine::afterPriorNext()
{
    m_play.PlayoutRunning = false;
    m_play.EndReached = false;
    m_mediplayRetry = false;
    if (m_play.ShuffleMode)
        m_air.RealignShuffleAfterMove = true;
    else
        m_air.RealignAfterMove = true;
}

void OnAirEngine::loadPlaylist(const QString& path)
{
    // An empty current playlist is how a station begins: it loads like any other.
    if (path.isEmpty() || !tableOpen())
        return;
    const FlagGuard busy(m_play.PlaylistBusy);
    try {
        dbase::copyTableFile(path, table().table()->path());
        reopenCurrentPlaylist();
    } catch (const std::exception& e) {
        // The tables still hold the playlist that was shown; nothing else changed.
        m_s.notifier.error(QStringLiteral("The playlist could not be loaded: %1")
                               .arg(QString::fromUtf8(e.what())));
        return;
    }
    m_message.clear();
    forgetOnAirRow();
    // A list cut short plays with its whole rows; the operator learns it once.
    if (!table().damageReport().isEmpty())
        m_s.notifier.notice(
            QStringLiteral("%1 It was loaded from %2.").arg(table().damageReport(), path));
    m_play.ShuffleMode = false;
    m_air.RealignShuffleAfterMove = false;
    m_gridTop = 0;
    m_mediplayRetry = false;
    guarded([&] {
        moveLast();
        moveFirst();
    });
    resetPlayState();
}

void OnAirEngine::resetPlayState()
{
    m_play.ManualFade = true;
    m_play.PlayoutRunning = false;
    m_play.EndReached = false;
    m_play.LiveBreakPending = false;
    m_play.HoldOn = false;
    m_air.AirTimesAdvanced = false;
    m_air.RowsAhead = 8;
    // The times shown belonged to the old rows; an item of the old list that
    // plays on until START is no longer the cursor row they would describe.
    m_air.reset();
    m_tracker = kZeroTime;
    m_toCue = kZeroTime;
    m_intro = QStringLiteral("00");
    m_indicator = 0;
}

} // namespace kelvo
