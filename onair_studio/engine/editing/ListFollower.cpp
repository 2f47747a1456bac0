#include "onair_studio/engine/editing/ListFollower.h"

#include "onair_studio/engine/onair_rows/AirTimes.h"
#include "onair_studio/engine/onair_rows/OnAirCursor.h"
#include "onair_studio/engine/playout/OnAirPlayout.h"
#include "onair_studio/engine/shuffle/ShufflePlay.h"
#include "onair_studio/engine/startup_recovery/OnAirStartup.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlaylistTable.h"

#include <utility>

namespace kelvo {
namespace {

// How often a new list that cannot be read yet is tried again.
constexpr std::int64_t kRetryMs = 1000;

} // namespace

ListFollower::ListFollower(Services services) : m_s(std::move(services)) {}

PlayFlags& ListFollower::play()
{
    return m_s.playout.flags();
}

void ListFollower::RelocateOnAirRow(std::uint32_t onAirRecord)
{
    play().PlaylistBusy = true;
    m_s.guarded([&] {
        if (!m_s.rows.tableReady())
            return;
        // The row keeps what hold or a drop made of its cue-out: it is the
        // same item, only found again.
        const QString workCueOut = m_s.rows.workCueOut();
        const QString workFadeInSp = m_s.rows.workFadeInSp();
        const std::uint32_t before = m_s.rows.table().recNo();
        const bool found = m_s.rows.relocate(onAirRecord != 0 ? onAirRecord : before);
        if (m_s.rows.table().isEmpty())
            return;
        m_s.rows.rememberItem();
        if (found) {
            m_s.rows.setWorkCueOut(workCueOut);
            m_s.rows.setWorkFadeInSp(workFadeInSp);
        } else {
            m_s.rows.reloadWorking();
        }
        m_s.playout.followRelocatedRow(before);
        m_s.rows.gridVisit(m_s.rows.positionOf(m_s.rows.table().recNo()));
    });
    play().PlaylistBusy = false;
}

void ListFollower::followReplacedPlaylist()
{
    if (!m_s.startup.started() || !m_s.rows.listReplaced()) {
        m_nextTryMs = 0;
        m_toldWaiting = false;
        m_onAirAtHandOver.reset();
        return;
    }
    // Whether the studio was on air when the new list came decides what it
    // does with it, however long the new file cannot be read.
    if (!m_onAirAtHandOver)
        m_onAirAtHandOver = m_s.playout.rowOnDeck();
    const std::int64_t now = m_s.clock.nowMs();
    if (now < m_nextTryMs)
        return;
    // The new file is read before the studio lets go of the one it plays
    // from: a file that cannot be read leaves it on the list it has. Its
    // lock is tried once: every tick, click and key comes through here. The
    // cursors reopened below share the Table held here.
    std::shared_ptr<dbase::Table> newList;
    try {
        newList = m_s.session.openTable(
            m_s.session.tablePath(QString::fromLatin1(library::kAlias),
                                  QString::fromLatin1(playlist::kCurrentPlaylist)),
            dbase::OpenMode::Shared, 0);
    } catch (const Error& e) {
        m_nextTryMs = now + kRetryMs;
        waitForNewList(e.text());
        return;
    }
    m_nextTryMs = 0;
    m_toldWaiting = false;
    const bool wasOnAir = *std::exchange(m_onAirAtHandOver, std::nullopt);
    const bool busy = play().PlaylistBusy;
    play().PlaylistBusy = true;
    try {
        followNewList(wasOnAir);
    } catch (...) {
        play().PlaylistBusy = busy;
        throw;
    }
    play().PlaylistBusy = busy;
}

void ListFollower::waitForNewList(const QString& why)
{
    if (m_toldWaiting)
        return;
    m_toldWaiting = true;
    tell(QStringLiteral("Another program replaced %1, but the new list cannot be read yet: %2 "
                        "The studio plays on from the list it has and follows the new one once "
                        "it can be read.")
             .arg(m_s.rows.table().table()->fileName(), why));
}

void ListFollower::followNewList(bool wasOnAir)
{
    const bool onAir = m_s.playout.rowOnDeck();
    // A studio that was playing when the list came and ran out of the old
    // list meanwhile plays the new one at once, unless the operator held it
    // or a live break waits for START.
    const PlayFlags& flags = m_s.playout.flags();
    const bool playOn =
        !onAir && wasOnAir && flags.PlayoutRunning && !flags.HoldOn && !flags.LiveBreakPending;
    const AudioItem item = m_s.rows.onAirItem();
    const int position = m_s.rows.holding() ? 0 : m_s.rows.positionOf(m_s.rows.table().recNo());
    const std::uint32_t before =
        m_s.rows.holding() ? AirTimes::kHeldItem : m_s.rows.table().recNo();
    // The editor's cursor stays on the file it shows until its next change
    // is refused there: its selection never moves under the operator's hand.
    m_s.rows.table().reopen();
    m_s.rows.reopenGrid();
    m_s.shuffle.list().reopen();
    m_s.rows.hold(std::nullopt);
    m_s.rows.resetGrid();
    const QString file = m_s.rows.table().table()->fileName();
    // A planned show handed over ends where it ends: no shuffle picks after it.
    const QString after = m_s.playout.endShuffleMode(onAir || playOn)
                              ? QStringLiteral(" Shuffle mode is off: the new list plays to its "
                                               "own end.")
                              : QString();
    if (onAir) {
        followReplacedWhileOnAir(item, {position, before}, after);
    } else {
        m_s.playout.beginNewList();
        m_s.rows.moveFirst();
        m_s.playout.resetPlayState();
        m_s.playout.recovery().forgetOnAirRow();
        if (playOn)
            m_s.playout.StartPlayout();
        tell((playOn ? QStringLiteral("Another program replaced %1: its new list plays from its "
                                      "first row.")
                     : QStringLiteral("Another program replaced %1: its new list is loaded, START "
                                      "plays it from its first row."))
                 .arg(file) +
             after);
    }
}

void ListFollower::followReplacedWhileOnAir(const AudioItem& item, OnAirPlace was,
                                            const QString& after)
{
    const int position = was.position;
    const QString workCueOut = m_s.rows.workCueOut();
    const QString workFadeInSp = m_s.rows.workFadeInSp();
    const QString file = m_s.rows.table().table()->fileName();
    const bool found = m_s.rows.findNear(item.artist, item.title, position);
    if (!found)
        m_s.rows.hold(item);
    m_s.rows.rememberItem();
    m_s.rows.setWorkCueOut(workCueOut);
    m_s.rows.setWorkFadeInSp(workFadeInSp);
    m_s.rows.gridVisit(m_s.rows.positionOf(m_s.rows.table().recNo()));
    m_s.playout.followReplacedList(found, was.record);
    if (found)
        tell(QStringLiteral("Another program replaced %1: \"%2 - %3\" plays on as row %4 of the "
                            "new list.")
                 .arg(file, item.artist, item.title)
                 .arg(m_s.rows.positionOf(m_s.rows.table().recNo()) + 1) +
             after);
    else
        tell(QStringLiteral("Another program replaced %1: \"%2 - %3\" is not in the new list; it "
                            "plays to its end and the new list follows from its first row.")
                 .arg(file, item.artist, item.title) +
             after);
}

} // namespace kelvo
