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

namespace kelvo {
namespace {

const QString kZeroTime = QStringLiteral("00:00:00");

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
    return state.OwnsRow && !HoldOn && idle(deck) &&
           (state.SeenBusy || !player(deck).lastError().isEmpty());
}

QStringList OnAirEngine::audioFolders() const
{
    const auto& folders = m_startup.paths().audioFolders;
    return {folders.begin(), folders.end()};
}

int OnAirEngine::cueOutSeconds() const
{
    // An unreadable cue-out plays the row to its TIME, then to its file's end.
    if (const auto cue = timeTextToSeconds(m_workCueOut))
        return *cue;
    if (const auto time = timeTextToSeconds(field("TIME")))
        return *time;
    return int(player(CurrentDeck).duration());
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
        }
        m_priorNextEnabled = !anyPlaying();
        if (m_priorNextEnabled)
            m_indicator = 0;
        if (m_mediplayRetry && !PlaylistBusy && tableReady()) {
            m_mediplayRetry = false;
            Mediplay();
        }

        const int n = CurrentDeck;
        const PlaylistRowKind kind = tableReady() ? rowKind() : PlaylistRowKind::EndMarker;
        if (n >= 1 && kind != PlaylistRowKind::EndMarker &&
            kind != PlaylistRowKind::CreatedMarker && !PlaylistBusy && !EndReached &&
            !LiveBreakPending && PlayoutRunning && !m_workCueOut.isEmpty()) {
            const double pos = player(n).position();
            const bool ended = endedByItself(n);
            if (pos > 0 || ended) {
                if (pos > 0)
                    m_tracker = secondsToTimeText(pos);
                if (cueOutSeconds() < pos)
                    m_workCueOut = field("TIME");
                const int cue = cueOutSeconds();
                m_toCue = ended ? kZeroTime : secondsToTimeText(cue - pos);
                const QString intro = field("INTRO1");
                const auto introSeconds = timeTextToSeconds(intro);
                m_intro = (intro != kZeroTime && introSeconds && *introSeconds > pos)
                              ? secondsToTimeText(*introSeconds - pos).mid(6)
                              : QStringLiteral("00");
                const int toCue = timeTextToSeconds(m_toCue).value_or(0);
                m_indicator = (anyPlaying() && cue > 0)
                                  ? std::clamp(1000 - int(std::rint(1000.0 * toCue / cue)), 0, 1000)
                                  : 0;
                const bool anyIdle = idle(1) || idle(2) || idle(3);
                if (m_toCue == kZeroTime && !EndReached && anyIdle && !HoldOn) {
                    AdvancePlaylist();
                    Mediplay();
                    ManualFade = false;
                }
            }
            if (CurrentDeck >= 1) {
                const int current = CurrentDeck;
                const bool nearEnd = HoldOn && anyPlaying() && cueOutSeconds() - pos <= 30;
                m_startRed = nearEnd;
                D(current).HoldNearEnd = nearEnd;
            }
        }
        if (LiveBreakPending)
            m_tracker = kZeroTime;
    });
}

void OnAirEngine::Mediplay()
{
    endDrops();
    const int dropLevel = m_settings.dropPercent * 10;
    if (DropNextArmed) {
        for (int n = 1; n <= kDecks; ++n) {
            if (slider(n) == dropLevel && D(n).FadeIn) {
                D(n).FadeIn = false;
                D(n).FadeOut = true;
                D(n).OwnsRow = false;
            }
        }
    }
    CurrentDeck = 0;
    if (rowKind() != PlaylistRowKind::EndMarker && !LiveBreakPending && !HoldOn) {
        // A live break met on the way is where the presenter speaks: it stops the search.
        while (!EndReached && !LiveBreakPending &&
               resolveAudioFile(audioFolders(), field("MPNAME")).isEmpty())
            AdvancePlaylist();
    }

    const auto busy = [&](int n) { return playing(n) || D(n).FadeOut; };
    int chosen = 0;
    if (idle(1) && !D(1).FadeOut)
        chosen = 1;
    else if (idle(2) && !D(2).FadeOut && busy(1))
        chosen = 2;
    else if (idle(3) && !D(3).FadeOut && busy(1) && busy(2))
        chosen = 3;
    if (chosen == 0) {
        m_mediplayRetry = true;
        return;
    }

    CurrentDeck = chosen;
    SetPlayerVolume(chosen, 0);
    m_slider.at(std::size_t(chosen - 1)) = 0;
    for (int n = 1; n <= kDecks; ++n) {
        D(n).OwnsRow = false;
        if (n != chosen && !D(n).HoldNearEnd)
            D(n).FadeOut = true;
    }
    if (LiveBreakPending || HoldOn || EndReached)
        return;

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
    p.play();
    deck.OwnsRow = true;
    // The library's import default: an old item never plays on at full volume.
    bool ok = false;
    const int fadeOutSecs = field("FADEOUTSP").trimmed().toInt(&ok);
    deck.FadeOutSecs = ok ? fadeOutSecs : 5;
    if (field("TYPE") == QLatin1String(library::kTypeDynamic)) {
        DynamicPending = true;
        m_dynamicDeck = chosen;
        m_dynamicRecNo = table().recNo();
    } else {
        DynamicPending = false;
    }
    m_s.broadcaster.sendSongChange(field("ARTIST"), field("TITLE"), field("TYPE"),
                                   field("FADEOUTPOS"));
}

void OnAirEngine::AdvancePlaylist()
{
    if (rowKind() != PlaylistRowKind::EndMarker) {
        moveNext();
        if (table().eof()) {
            // No trailer rows: the list ends with the row that has played.
            EndReached = true;
            LiveBreakPending = false;
            m_mediplayRetry = false;
            return;
        }
    }
    const PlaylistRowKind kind = rowKind();
    LiveBreakPending = kind == PlaylistRowKind::LiveBreak;
    if (kind == PlaylistRowKind::EndMarker) {
        EndReached = true;
        m_mediplayRetry = false;
    }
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
    PlaylistBusy = false;
    if (!tableReady())
        return;
    if (!PlayoutRunning && !m_air.RealignShuffleAfterMove)
        startAirTimes();
    else if (m_air.RealignShuffleAfterMove)
        m_air.startAfterShuffleMove(nowSeconds());
    if (PlayoutRunning)
        ManualFade = true;
    const bool allPlaying = playing(1) && playing(2) && playing(3);
    if (PlayoutRunning && !EndReached && !allPlaying) {
        if (!HoldOn)
            AdvancePlaylist();
    } else {
        PlayoutRunning = true;
    }
    if (!EndReached && !LiveBreakPending && !HoldOn) {
        PlayoutRunning = true;
        Mediplay();
    }
    if (!anyPlaying() && LiveBreakPending) {
        LiveBreakPending = false;
        HoldOn = false;
        AdvancePlaylist();
        Mediplay();
    }
    if (rowKind() != PlaylistRowKind::LiveBreak && HoldOn && !LiveBreakPending && !anyPlaying()) {
        HoldOn = false;
        AdvancePlaylist();
        Mediplay();
    }
    const bool anyNearEnd = D(1).HoldNearEnd || D(2).HoldNearEnd || D(3).HoldNearEnd;
    if (rowKind() != PlaylistRowKind::LiveBreak && anyNearEnd && anyPlaying()) {
        HoldOn = false;
        AdvancePlaylist();
        Mediplay();
        for (auto& deck : m_decks)
            deck.HoldNearEnd = false;
    }
    if (LiveBreakPending) {
        ManualFade = true;
        for (auto& deck : m_decks) {
            deck.FadeOut = true;
            deck.OwnsRow = false;
        }
    }
    if (!m_fadeBuff.isEmpty() && HoldOn) {
        const auto position = timeTextToSeconds(m_tracker);
        const auto saved = timeTextToSeconds(m_fadeBuff);
        if (position && saved && *position < *saved)
            m_workCueOut = m_fadeBuff;
    }
    HoldOn = false;
    m_stopRed = false;
    m_startRed = false;
}

void OnAirEngine::VrDemoButtonStopClick()
{
    guarded([&] { ToggleHold(); });
}

void OnAirEngine::ToggleHold()
{
    if (!anyPlaying())
        return;
    m_mediplayRetry = false;
    m_stopRed = true;
    if (HoldOn) {
        endDrops();
        ManualFade = true;
        m_stopRed = false;
        for (auto& deck : m_decks) {
            deck.FadeOut = true;
            deck.FadeIn = false;
            deck.OwnsRow = false;
        }
        HoldOn = false;
        return;
    }
    HoldOn = true;
    m_fadeBuff = m_workCueOut;
    m_workCueOut = field("TIME");
}

void OnAirEngine::CancelHold()
{
    guarded([&] {
        if (!anyPlaying() || !HoldOn)
            return;
        m_stopRed = false;
        HoldOn = false;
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
    PlayoutRunning = false;
    EndReached = false;
    m_mediplayRetry = false;
    if (ShuffleMode)
        m_air.RealignShuffleAfterMove = true;
    else
        m_air.RealignAfterMove = true;
}

void OnAirEngine::loadPlaylist(const QString& path)
{
    if (path.isEmpty() || !tableReady())
        return;
    const FlagGuard busy(PlaylistBusy);
    try {
        dbase::copyTableFile(path, table().table()->path());
        table().reopen();
        m_s.data.CPlaylistTableEd()->reopen();
        m_gridCursor->reopen();
    } catch (const std::exception& e) {
        // The tables still hold the playlist that was shown; nothing else changed.
        m_s.notifier.error(QStringLiteral("The playlist could not be loaded: %1")
                               .arg(QString::fromUtf8(e.what())));
        return;
    }
    ShuffleMode = false;
    m_air.RealignShuffleAfterMove = false;
    m_air.reset();
    m_gridTop = 0;
    m_mediplayRetry = false;
    guarded([&] {
        moveLast();
        moveFirst();
    });
    ManualFade = true;
    PlayoutRunning = false;
    EndReached = false;
    LiveBreakPending = false;
    HoldOn = false;
    m_air.AirTimesAdvanced = false;
    m_air.RowsAhead = 8;
}

} // namespace kelvo
