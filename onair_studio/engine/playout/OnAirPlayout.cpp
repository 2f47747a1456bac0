#include "onair_studio/engine/playout/OnAirPlayout.h"

#include "onair_studio/engine/onair_rows/AirTimes.h"
#include "onair_studio/engine/onair_rows/OnAirCursor.h"
#include "onair_studio/engine/playout/MainDecks.h"
#include "platform/core/Clock.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Table.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/IBroadcasterLink.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/TickGuard.h"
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

} // namespace

OnAirPlayout::OnAirPlayout(Services services)
    : m_s(std::move(services)), m_recovery(m_s.root, m_s.rows, m_s.tell)
{
}

int OnAirPlayout::nowSeconds() const
{
    const QTime time = m_s.clock.wallTime().time();
    return time.hour() * 3600 + time.minute() * 60 + time.second();
}

std::optional<int> OnAirPlayout::cueOutSeconds() const
{
    // An unreadable cue-out plays the row to its TIME, then to its file's
    // end; a length the player does not know yet is never reached.
    if (const auto cue = timeTextToSeconds(m_s.rows.workCueOut()))
        return *cue;
    if (const auto time = timeTextToSeconds(m_s.rows.field("TIME")))
        return *time;
    const double length = m_s.decks.player(m_play.CurrentDeck).duration();
    if (length > 0)
        return int(length);
    return std::nullopt;
}

StartedItem OnAirPlayout::startedItem() const
{
    const QString cueOut = m_s.rows.field("FADEOUTPOS");
    // A cue-out of 0 plays the row to its TIME, which is then its length.
    const bool toEnd = timeTextToSeconds(cueOut).value_or(0) == 0;
    return {m_s.rows.field("ARTIST"), m_s.rows.field("TITLE"), m_s.rows.field("TYPE"),
            m_s.rows.field("MPNAME"), toEnd ? m_s.rows.field("TIME") : cueOut};
}

void OnAirPlayout::followStart(int n)
{
    DeckState& deck = m_s.decks.D(n);
    if (!deck.Starting && !deck.Young)
        return;
    MediaPlayer& p = m_s.decks.player(n);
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
        m_s.tellSkipped(item, why);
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
    m_s.tellSkipped(
        item,
        !error.isEmpty()
            ? error
            : QStringLiteral("the file broke off after %1 s, before its cue-out "
                             "at %2.")
                  .arg(QString::number(deck.PlayedTo - deck.StartPosition, 'f', 1), item.duration));
}

void OnAirPlayout::followDecks()
{
    for (int n = 1; n <= MainDecks::kDecks; ++n) {
        m_s.decks.look(n);
        m_s.guard.run([&] { followStart(n); });
    }
    m_priorNextEnabled = !m_s.decks.anyPlaying();
    if (m_priorNextEnabled)
        m_indicator = 0;
    if (m_mediplayRetry && !m_play.PlaylistBusy && m_s.rows.tableReady()) {
        m_mediplayRetry = false;
        Mediplay();
    }
    const PlaylistRowKind kind =
        m_s.rows.tableReady() ? m_s.rows.rowKind() : PlaylistRowKind::EndMarker;
    if (m_play.CurrentDeck >= 1 && kind != PlaylistRowKind::EndMarker &&
        kind != PlaylistRowKind::CreatedMarker && !m_play.PlaylistBusy && !m_play.EndReached &&
        !m_play.LiveBreakPending && m_play.PlayoutRunning && !m_s.rows.workCueOut().isEmpty())
        followCurrentDeck();
    if (m_play.LiveBreakPending)
        m_tracker = kZeroTime;
}

void OnAirPlayout::followCurrentDeck()
{
    const int n = m_play.CurrentDeck;
    const double pos = m_s.decks.player(n).position();
    const bool ended = m_s.decks.endedByItself(n, m_play.HoldOn);
    if (pos > 0 || ended) {
        if (pos > 0)
            m_tracker = secondsToTimeText(pos);
        if (cueOutSeconds().value_or(0) < pos)
            m_s.rows.setWorkCueOut(m_s.rows.field("TIME"));
        const std::optional<int> cue = cueOutSeconds();
        m_toCue = ended ? kZeroTime : cue ? secondsToTimeText(*cue - pos) : kUnknownTime;
        const QString intro = m_s.rows.field("INTRO1");
        const auto introSeconds = timeTextToSeconds(intro);
        // The whole seconds left: 75 s of intro read "75", not "15".
        const int introLeft =
            (intro != kZeroTime && introSeconds && *introSeconds > pos)
                ? timeTextToSeconds(secondsToTimeText(*introSeconds - pos)).value_or(0)
                : 0;
        m_intro = QStringLiteral("%1").arg(introLeft, 2, 10, QLatin1Char('0'));
        const int toCue = timeTextToSeconds(m_toCue).value_or(0);
        m_indicator = (m_s.decks.anyPlaying() && cue.value_or(0) > 0)
                          ? std::clamp(1000 - int(std::rint(1000.0 * toCue / *cue)), 0, 1000)
                          : 0;
        const bool anyIdle = m_s.decks.idle(1) || m_s.decks.idle(2) || m_s.decks.idle(3);
        if (m_toCue == kZeroTime && !m_play.EndReached && anyIdle && !m_play.HoldOn) {
            m_recovery.rememberOnAirRow(true);
            AdvancePlaylist();
            Mediplay();
            m_play.ManualFade = false;
        }
    }
    if (m_play.CurrentDeck >= 1) {
        const std::optional<int> cue = cueOutSeconds();
        const bool nearEnd = m_play.HoldOn && m_s.decks.anyPlaying() && cue && *cue - pos <= 30;
        m_startRed = nearEnd;
        m_s.decks.D(m_play.CurrentDeck).HoldNearEnd = nearEnd;
    }
}

void OnAirPlayout::Mediplay()
{
    m_s.endDrops();
    if (m_play.DropNextArmed)
        fadeOutDroppedIns();
    m_play.CurrentDeck = 0;
    if (m_s.rows.rowKind() != PlaylistRowKind::EndMarker && !m_play.LiveBreakPending &&
        !m_play.HoldOn)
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
    m_s.decks.SetPlayerVolume(chosen, 0);
    m_s.decks.setSlider(chosen, 0);
    for (int n = 1; n <= MainDecks::kDecks; ++n) {
        m_s.decks.D(n).OwnsRow = false;
        if (n != chosen && !m_s.decks.D(n).HoldNearEnd)
            m_s.decks.D(n).FadeOut = true;
    }
    if (m_play.LiveBreakPending || m_play.HoldOn || m_play.EndReached)
        return;
    startOnDeck(chosen);
}

void OnAirPlayout::fadeOutDroppedIns()
{
    const int dropLevel = m_s.settings.dropPercent * 10;
    for (int n = 1; n <= MainDecks::kDecks; ++n) {
        if (m_s.decks.slider(n) == dropLevel && m_s.decks.D(n).FadeIn) {
            m_s.decks.D(n).FadeIn = false;
            m_s.decks.D(n).FadeOut = true;
            m_s.decks.D(n).OwnsRow = false;
        }
    }
}

void OnAirPlayout::skipMissingFiles()
{
    // A live break met on the way is where the presenter speaks: it stops the search.
    while (!m_play.EndReached && !m_play.LiveBreakPending &&
           resolveAudioFile(m_s.audioFolders(), m_s.rows.field("MPNAME")).isEmpty()) {
        if (m_s.rows.rowKind() == PlaylistRowKind::Item)
            m_s.tellSkipped(startedItem(), QStringLiteral("no audio folder holds the file."));
        AdvancePlaylist();
    }
}

int OnAirPlayout::freeDeck()
{
    // A deck still starting is as busy as one that plays.
    const auto busy = [&](int n) { return !m_s.decks.idle(n) || m_s.decks.D(n).FadeOut; };
    if (m_s.decks.idle(1) && !m_s.decks.D(1).FadeOut)
        return 1;
    if (m_s.decks.idle(2) && !m_s.decks.D(2).FadeOut && busy(1))
        return 2;
    if (m_s.decks.idle(3) && !m_s.decks.D(3).FadeOut && busy(1) && busy(2))
        return 3;
    return 0;
}

void OnAirPlayout::startOnDeck(int chosen)
{
    DeckState& deck = m_s.decks.D(chosen);
    MediaPlayer& p = m_s.decks.player(chosen);
    deck.FadeIn = true;
    deck.SeenBusy = false;
    p.setUrl(resolveAudioFile(m_s.audioFolders(), m_s.rows.field("MPNAME")));
    const int cueIn = timeTextToSeconds(m_s.rows.field("FADEINPOS")).value_or(0);
    if (cueIn > p.position()) {
        p.setPosition(cueIn);
        deck.CueInPassed = false;
    }
    deck.StartPosition = p.position();
    p.play();
    deck.OwnsRow = true;
    // The library's import default: an old item never plays on at full volume.
    bool ok = false;
    const int fadeOutSecs = m_s.rows.field("FADEOUTSP").trimmed().toInt(&ok);
    deck.FadeOutSecs = ok ? fadeOutSecs : 5;
    if (m_s.rows.field("TYPE") == QLatin1String(library::kTypeDynamic)) {
        m_play.DynamicPending = true;
        m_dynamicDeck = chosen;
        m_dynamicRecNo = m_s.rows.table().recNo();
    } else {
        m_play.DynamicPending = false;
    }
    // Announced when the player plays, never for an item that did not.
    deck.Starting = startedItem();
    deck.Young.reset();
    m_recovery.rememberOnAirRow(false);
}

void OnAirPlayout::AdvancePlaylist()
{
    if (m_s.rows.rowKind() != PlaylistRowKind::EndMarker) {
        m_s.rows.moveNext();
        if (m_s.rows.table().eof()) {
            // No trailer rows: the list ends with the row that has played.
            m_play.EndReached = true;
            m_play.LiveBreakPending = false;
            m_mediplayRetry = false;
            return;
        }
    }
    if (m_s.rows.rowKind() == PlaylistRowKind::EndMarker && holdPickPastEnd())
        return;
    const PlaylistRowKind kind = m_s.rows.rowKind();
    m_play.LiveBreakPending = kind == PlaylistRowKind::LiveBreak;
    if (kind == PlaylistRowKind::EndMarker) {
        m_play.EndReached = true;
        m_mediplayRetry = false;
    }
    // The top-up also waits for every fade-out to end (the operations tick):
    // an item with a fade-out of 0 s plays on to its end meanwhile, and short
    // items after it would run the endless list out. Each advance asks too.
    if (m_play.ShuffleMode && m_play.PlayoutRunning && !m_play.EndReached)
        m_s.requestTopUp();
    m_s.air.advance(m_s.rows.rowsFromCursor(6), nowSeconds());
    m_s.rows.showAhead(m_s.rows.table().recNo(), 5);
    if (kind == PlaylistRowKind::EndMarker)
        m_s.rows.movePrior();
}

bool OnAirPlayout::holdPickPastEnd()
{
    if (!m_play.ShuffleMode || !m_play.PlayoutRunning || !m_s.rows.listReplaced())
        return false;
    const std::optional<AudioItem> pick = m_s.pickPastEnd();
    if (!pick)
        return false;
    // The cursor stays on the end marker: the next advance comes back here.
    m_s.rows.hold(*pick);
    m_s.rows.rememberItem();
    m_s.rows.reloadWorking();
    m_play.LiveBreakPending = false;
    m_s.air.startHeld(nowSeconds());
    return true;
}

void OnAirPlayout::startAirTimes()
{
    m_s.air.start(m_s.rows.rowsFromCursor(8), nowSeconds());
    // The walk ahead and back moves the on-air row: its working values revert.
    m_s.rows.reloadWorking();
    m_s.rows.showAhead(m_s.rows.table().recNo(), 7);
}

void OnAirPlayout::start()
{
    if (!(m_s.decks.playing(1) && m_s.decks.playing(2) && m_s.decks.playing(3)))
        StartPlayout();
}

void OnAirPlayout::StartPlayout()
{
    const bool wasRunning = m_play.PlayoutRunning;
    m_play.PlaylistBusy = false;
    // An empty list, or one of its trailer rows alone, has nothing to play.
    const PlaylistRowKind first =
        m_s.rows.tableReady() ? m_s.rows.rowKind() : PlaylistRowKind::EndMarker;
    if (!m_play.PlayoutRunning &&
        (first == PlaylistRowKind::EndMarker || first == PlaylistRowKind::CreatedMarker)) {
        m_s.tell(QStringLiteral("No playlist is loaded: use Load Playlist first."));
        return;
    }
    if (!m_play.PlayoutRunning && !m_s.air.RealignShuffleAfterMove)
        startAirTimes();
    else if (m_s.air.RealignShuffleAfterMove)
        m_s.air.startAfterShuffleMove(nowSeconds(), m_s.rows.table().recNo());
    if (m_play.PlayoutRunning)
        m_play.ManualFade = true;
    const bool allPlaying = m_s.decks.playing(1) && m_s.decks.playing(2) && m_s.decks.playing(3);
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
        for (auto& deck : m_s.decks.all()) {
            deck.FadeOut = true;
            deck.OwnsRow = false;
        }
    }
    if (!m_fadeBuff.isEmpty() && m_play.HoldOn) {
        const auto position = timeTextToSeconds(m_tracker);
        const auto saved = timeTextToSeconds(m_fadeBuff);
        if (position && saved && *position < *saved)
            m_s.rows.setWorkCueOut(m_fadeBuff);
    }
    m_play.HoldOn = false;
    m_stopRed = false;
    m_startRed = false;
    if (!wasRunning && m_play.PlayoutRunning)
        armCrashRecovery();
}

void OnAirPlayout::startPastHolds()
{
    if (!m_s.decks.anyPlaying() && m_play.LiveBreakPending) {
        m_play.LiveBreakPending = false;
        m_play.HoldOn = false;
        AdvancePlaylist();
        Mediplay();
    }
    if (m_s.rows.rowKind() != PlaylistRowKind::LiveBreak && m_play.HoldOn &&
        !m_play.LiveBreakPending && !m_s.decks.anyPlaying()) {
        m_play.HoldOn = false;
        AdvancePlaylist();
        Mediplay();
    }
    const bool anyNearEnd =
        m_s.decks.D(1).HoldNearEnd || m_s.decks.D(2).HoldNearEnd || m_s.decks.D(3).HoldNearEnd;
    if (m_s.rows.rowKind() != PlaylistRowKind::LiveBreak && anyNearEnd && m_s.decks.anyPlaying()) {
        m_play.HoldOn = false;
        AdvancePlaylist();
        Mediplay();
        for (auto& deck : m_s.decks.all())
            deck.HoldNearEnd = false;
    }
}

void OnAirPlayout::ToggleHold(bool evenIdle)
{
    if (!m_s.decks.anyPlaying() && !evenIdle)
        return;
    m_mediplayRetry = false;
    m_stopRed = true;
    if (m_play.HoldOn) {
        m_s.endDrops();
        m_play.ManualFade = true;
        m_stopRed = false;
        for (auto& deck : m_s.decks.all()) {
            deck.FadeOut = true;
            deck.FadeIn = false;
            deck.OwnsRow = false;
        }
        m_play.HoldOn = false;
        return;
    }
    m_play.HoldOn = true;
    m_fadeBuff = m_s.rows.workCueOut();
    m_s.rows.setWorkCueOut(m_s.rows.field("TIME"));
}

void OnAirPlayout::CancelHold()
{
    if (!m_s.decks.anyPlaying() || !m_play.HoldOn)
        return;
    m_stopRed = false;
    m_play.HoldOn = false;
    const auto position = timeTextToSeconds(m_tracker);
    const auto saved = timeTextToSeconds(m_fadeBuff);
    if (position && saved && *position < *saved)
        m_s.rows.setWorkCueOut(m_fadeBuff);
}

void OnAirPlayout::prior()
{
    if (m_s.decks.anyPlaying() || !m_s.rows.tableReady())
        return;
    m_s.rows.movePrior();
    afterPriorNext();
}

void OnAirPlayout::next()
{
    if (m_s.decks.anyPlaying() || !m_s.rows.tableReady())
        return;
    m_s.rows.moveNext();
    if (m_s.rows.rowKind() == PlaylistRowKind::EndMarker)
        m_s.rows.movePrior();
    afterPriorNext();
}

void OnAirPlayout::afterPriorNext()
{
    m_play.PlayoutRunning = false;
    m_play.EndReached = false;
    m_mediplayRetry = false;
    if (m_play.ShuffleMode)
        m_s.air.RealignShuffleAfterMove = true;
    else
        m_s.air.RealignAfterMove = true;
}

void OnAirPlayout::beginNewList()
{
    m_s.air.RealignShuffleAfterMove = false;
    m_s.rows.resetGrid();
    m_mediplayRetry = false;
}

void OnAirPlayout::resetPlayState()
{
    m_play.ManualFade = true;
    m_play.PlayoutRunning = false;
    m_play.EndReached = false;
    m_play.LiveBreakPending = false;
    m_play.HoldOn = false;
    m_s.air.AirTimesAdvanced = false;
    m_s.air.RowsAhead = 8;
    // The times shown belonged to the old rows; an item of the old list that
    // plays on until START is no longer the cursor row they would describe.
    m_s.air.reset();
    m_tracker = kZeroTime;
    m_toCue = kZeroTime;
    m_intro = QStringLiteral("00");
    m_indicator = 0;
}

bool OnAirPlayout::endShuffleMode(bool onAir)
{
    if (!m_play.ShuffleMode)
        return false;
    m_play.ShuffleMode = false;
    if (onAir)
        m_play.PlaylistRecovery = true;
    try {
        writeRecoveryFile();
    } catch (const std::exception& e) {
        m_s.tell(QStringLiteral("Crash recovery is off: %1").arg(QString::fromUtf8(e.what())));
    }
    return true;
}

void OnAirPlayout::resetStartState()
{
    m_play.EndReached = false;
    m_play.LiveBreakPending = false;
    m_play.CurrentDeck = 1;
    for (auto& deck : m_s.decks.all())
        deck.CueInPassed = false;
    m_s.air.AirTimesAdvanced = false;
    m_play.HoldOn = false;
    m_play.PlaylistBusy = false;
    m_s.rows.afterMove();
}

void OnAirPlayout::measureDynamic()
{
    // A replaced list takes no writes: the length is measured once the new one is followed.
    if (!m_play.DynamicPending || !m_s.rows.tableReady() || m_s.rows.listReplaced())
        return;
    const int n = m_dynamicDeck;
    const double duration = m_s.decks.player(n).duration();
    // The measurement belongs to the row and deck that started it.
    if (duration > 0 && m_play.CurrentDeck == n && m_s.decks.playing(n) &&
        m_s.rows.table().recNo() == m_dynamicRecNo) {
        const QString measured = secondsToTimeText(duration);
        if (m_s.rows.field("TIME") != measured && !storeMeasuredLength(measured)) {
            // The item plays to the length measured all the same; the row
            // takes it at a later tick.
            m_s.rows.setWorkCueOut(measured);
            return;
        }
        m_play.DynamicPending = false;
    }
}

bool OnAirPlayout::storeMeasuredLength(const QString& measured)
{
    dbase::Cursor& table = m_s.rows.table();
    try {
        // One try of the list's lock: another program holding it (stopped,
        // or cut off from its file server) never holds up the tick.
        const dbase::Table::WriteHold hold(*table.table(), 0);
        table.edit();
        table.setFieldText(QStringLiteral("TIME"), measured);
        table.setFieldText(QStringLiteral("FADEOUTPOS"), measured);
        table.post();
    } catch (const std::exception& e) {
        // The on-air row is never left half changed: its next move would
        // store it, and fail in turn, and the next item would not start.
        table.cancel();
        if (dynamic_cast<const dbase::TableLocked*>(&e))
            return false;
        throw;
    }
    m_s.rows.reloadWorking();
    return true;
}

void OnAirPlayout::followRelocatedRow(std::uint32_t before)
{
    const std::uint32_t after = m_s.rows.table().recNo();
    followRenumberedRows([&](std::uint32_t recNo) {
        return recNo == before ? after : recNo == after ? before : recNo;
    });
}

bool OnAirPlayout::rowOnDeck() const
{
    const int n = m_play.CurrentDeck;
    return m_play.PlayoutRunning && n >= 1 && !m_s.decks.idle(n) && m_s.decks.deck(n).OwnsRow;
}

void OnAirPlayout::followReplacedList(bool found, std::uint32_t before)
{
    // The old file's record numbers name other rows, or none, in the new one:
    // the item on air alone is known in it.
    const std::uint32_t after = found ? m_s.rows.table().recNo() : AirTimes::kHeldItem;
    followRenumberedRows([&](std::uint32_t recNo) { return recNo == before ? after : 0; });
    if (found)
        m_recovery.rememberOnAirRow(false);
    else
        m_recovery.forgetOnAirRow();
}

void OnAirPlayout::followRenumberedRows(const AirTimes::Renumbering& newNumber)
{
    const auto rowNumber = [&](std::uint32_t recNo) {
        const std::uint32_t now = recNo == 0 ? 0 : newNumber(recNo);
        return now == AirTimes::kHeldItem ? 0 : now;
    };
    m_dynamicRecNo = rowNumber(m_dynamicRecNo);
    m_s.air.followRenumberedRows(newNumber);
    m_recovery.followReclaimedRows(rowNumber);
}

void OnAirPlayout::writeRecoveryFile()
{
    m_recovery.write(m_play.PlaylistRecovery, m_play.ShuffleMode);
}

void OnAirPlayout::armCrashRecovery()
{
    // A loaded playlist that went on air comes back on air after a crash.
    if (!m_play.ShuffleMode)
        m_play.PlaylistRecovery = true;
    try {
        writeRecoveryFile();
    } catch (const std::exception& e) {
        // Playout has started: it goes on, and the operator learns that a
        // crash would not bring it back.
        m_s.tell(QStringLiteral("Crash recovery is off: %1").arg(QString::fromUtf8(e.what())));
    }
}

void OnAirPlayout::resumeAfterCrash(const Recovery& recovery)
{
    m_play.PlaylistRecovery = recovery.playlistRecovery;
    m_play.ShuffleMode = recovery.shuffleMode;
    const std::optional<OnAirRow> row = m_recovery.returnToOnAirRow();
    if (row && row->pastCueOut) {
        // It had reached its cue-out: playout goes on as that advance went on
        // (the next item, or the wait at a live break or the list's end).
        m_play.PlayoutRunning = true;
        AdvancePlaylist();
        startResumedAirTimes();
        Mediplay();
        armCrashRecovery();
        return;
    }
    m_s.rows.showAtTop();
    StartPlayout();
}

void OnAirPlayout::startResumedAirTimes()
{
    // The row resumed heads the grid, as a list's first row does at START:
    // the times worked out from it stand beside the rows they belong to, and
    // every advance moves them on from there.
    m_s.rows.showAtTop();
    m_s.air.AirTimesAdvanced = false;
    // After the list's end nothing starts: no row has a time to come.
    if (m_play.EndReached)
        m_s.air.reset();
    else
        startAirTimes();
}

void OnAirPlayout::followExclusiveDeck()
{
    auto D = [this](int n) -> DeckState& { return m_s.decks.D(n); };
    const bool anyFadeOut = D(1).FadeOut || D(2).FadeOut || D(3).FadeOut;
    for (int n = 1; n <= MainDecks::kDecks; ++n) {
        const bool othersSilent = [&] {
            for (int m = 1; m <= MainDecks::kDecks; ++m)
                if (m != n && m_s.decks.playing(m))
                    return false;
            return true;
        }();
        if (m_s.decks.player(n).position() > 1.0 && m_s.decks.playing(n) && othersSilent &&
            !D(n).Exclusive && !anyFadeOut) {
            if (m_play.ShuffleMode && m_play.PlayoutRunning)
                m_s.requestTopUp();
            for (int m = 1; m <= MainDecks::kDecks; ++m) {
                D(m).Exclusive = m == n;
                if (m != n) {
                    m_s.decks.SetPlayerVolume(m, 0);
                    m_s.decks.setSlider(m, 0);
                }
            }
            m_play.ManualFade = false;
        }
    }
}

void OnAirPlayout::releaseExclusive()
{
    if (!m_s.decks.anyPlaying())
        for (auto& deck : m_s.decks.all())
            deck.Exclusive = false;
}

} // namespace kelvo
