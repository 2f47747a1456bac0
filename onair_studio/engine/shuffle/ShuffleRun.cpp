/*
 * Drives shuffle mode over the studio's current playlist, using the playout's flags, the playlist
 * rows, the shuffle picker and the recovery file. StartShuffle empties the playlist, adds kAhead
 * picks and a trailer, and hands playout a new list; TopUpShuffle, run from ticks, adds the picks
 * owed after the on-air row and may then compact the list of deleted rows. PlaylistBusy is set for
 * both runs and cleared on each way out, thrown ones included, while start requests and top-ups
 * that arrive meanwhile wait for a later tick. Operator messages about a held list or picks past
 * the list's end are told once until the state clears. Compaction stages the recovery row before
 * the new list takes the old one's place, then hands the new row numbers to playout.
 */
#include "onair_studio/engine/shuffle/ShuffleRun.h"

#include "onair_studio/engine/onair_rows/OnAirCursor.h"
#include "onair_studio/engine/playout/OnAirPlayout.h"
#include "onair_studio/engine/shuffle/ShufflePlay.h"
#include "onair_studio/engine/shuffle/ShuffleRotation.h"
#include "onair_studio/engine/startup_recovery/OnAirStartup.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/FileNames.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/TableCopy.h"
#include "platform/dbase/files/FileLock.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TMP3Data.h"

#include <utility>

namespace kelvo {

ShuffleRun::ShuffleRun(Services services) : m_s(std::move(services)) {}

PlayFlags& ShuffleRun::play()
{
    return m_s.playout.flags();
}

void ShuffleRun::toggleMode()
{
    // Before startup has started, the toggle does nothing; afterwards the recovery file is written
    // at once so a crash resumes in the new mode.
    if (!m_s.startup.started())
        return;
    play().ShuffleMode = !play().ShuffleMode;
    m_s.playout.writeRecoveryFile();
}

void ShuffleRun::topUpWhenDue()
{
    // While the editor holds the playlist the top-up waits for a later tick;
    // so it does while a new file that took the list's place is not followed
    // yet: the old one takes no rows any more.
    if (m_s.rows.listReplaced())
        return;
    // The past-end message is told again the next time the list is replaced.
    m_toldPastEnd = false;
    // The due flag is consumed before the mode is checked, so a top-up that falls due with shuffle
    // mode off is dropped.
    if (m_s.shuffle.takeTopUp(play().PlaylistBusy) && play().ShuffleMode)
        TopUpShuffle();
}

std::optional<AudioItem> ShuffleRun::pickPastEnd()
{
    if (!m_s.rows.listReplaced())
        return std::nullopt;
    // A rotation step without a title, or a title whose file is missing,
    // spoils that pick only; a rotation that gives nothing ends the tries.
    for (int i = 0; i < ShufflePlay::kAhead; ++i) {
        std::optional<AudioItem> item;
        try {
            item = m_s.shuffle.pickItem();
        } catch (const std::exception& e) {
            tell(QStringLiteral("Shuffle play skipped a title: %1")
                     .arg(QString::fromUtf8(e.what())));
        }
        // A pick whose file no audio folder holds uses up one of the kAhead tries.
        if (!item || resolveAudioFile(m_s.startup.audioFolders(), item->mpname).isEmpty())
            continue;
        // std::exchange returns the old flag, so only the first pick after a reset is told.
        if (!std::exchange(m_toldPastEnd, true))
            tell(QStringLiteral("Shuffle play goes on with picks of its own until the new list "
                                "can be read."));
        return item;
    }
    return std::nullopt;
}

void ShuffleRun::startWhenRequested()
{
    if (play().ShuffleStartRequest && !play().PlaylistBusy) {
        play().ShuffleStartRequest = false;
        StartShuffle();
    }
}

void ShuffleRun::managerClosed(bool start)
{
    // The rotation is saved whether or not shuffle starts; a failing save is reported, not thrown.
    if (start)
        play().ShuffleStartRequest = true;
    try {
        const QString folder = m_s.startup.dataFolder();
        m_s.rotation.save(
            dbase::entryPathIgnoringCase(folder, QString::fromLatin1(kShuffleTypesFileName)));
    } catch (const std::exception& e) {
        m_s.notifier.error(QString::fromUtf8(e.what()));
    }
}

void ShuffleRun::showShuffleProgress(int value)
{
    if (m_shuffleProgress)
        m_shuffleProgress(value);
}

bool ShuffleRun::ResetCurrentPlaylist()
{
    try {
        // The empty playlist file of the data folder is copied over the current playlist's file.
        dbase::copyTableFile(
            dbase::entryPathIgnoringCase(m_s.startup.dataFolder(),
                                         QString::fromLatin1(playlist::kEmptyPlaylist)),
            m_s.rows.table().table()->path());
    } catch (const std::exception& e) {
        // Picks behind the old list's own end marker would never play.
        tell(QStringLiteral("Shuffle play did not start: the playlist could not be emptied (%1).")
                 .arg(QString::fromUtf8(e.what())));
        return false;
    }
    reopenCurrentPlaylist();
    // The old recovery row number means nothing in the emptied list.
    m_s.playout.recovery().forgetOnAirRow();
    return true;
}

void ShuffleRun::reopenCurrentPlaylist()
{
    m_s.rows.table().reopen();
    m_s.data.CPlaylistTableEd()->reopen();
    m_s.rows.reopenGrid();
    m_s.shuffle.list().reopen();
}

bool ShuffleRun::shufflePick()
{
    try {
        // A thrown pick is told and counts as no row, so one bad title does not end a start or a
        // top-up.
        return m_s.shuffle.pick();
    } catch (const std::exception& e) {
        tell(QStringLiteral("Shuffle play skipped a title: %1").arg(QString::fromUtf8(e.what())));
    }
    return false;
}

void ShuffleRun::StartShuffle()
{
    if (!m_s.startup.started() || !m_s.rows.tableOpen())
        return;
    play().PlaylistBusy = true;
    try {
        // Shuffle mode stays as it was when the playlist could not be emptied.
        if (!ResetCurrentPlaylist()) {
            play().PlaylistBusy = false;
            return;
        }
        play().ShuffleMode = true;
        m_s.shuffle.restart();
        m_s.shuffle.cancelTopUp();
        // Progress runs 0 to kAhead and -1 closes it, also when a throw ends the run; without a
        // progress callback nothing is shown.
        showShuffleProgress(0);
        int added = 0;
        for (int i = 1; i <= ShufflePlay::kAhead; ++i) {
            added += shufflePick() ? 1 : 0;
            showShuffleProgress(i);
        }
        if (added == 0)
            tell(QStringLiteral("Shuffle play found nothing to pick: compose a rotation in the "
                                "Shuffle Manager of types that have titles in the library."));
        // The trailer is appended even when no pick succeeded.
        m_s.shuffle.appendTrailer();
        showShuffleProgress(-1);
        // The new list, its first row, the cleared play state and then the recovery file, so a
        // crash resumes the list just built.
        m_s.playout.beginNewList();
        m_s.rows.moveFirst();
        m_s.playout.resetPlayState();
        m_s.playout.writeRecoveryFile();
    } catch (...) {
        showShuffleProgress(-1);
        play().PlaylistBusy = false;
        throw;
    }
    play().PlaylistBusy = false;
}

void ShuffleRun::TopUpShuffle()
{
    if (!m_s.rows.tableReady())
        return;
    play().PlaylistBusy = true;
    try {
        const dbase::Bookmark onAir = m_s.rows.table().bookmark();
        const int owed = m_s.shuffle.picksOwed(onAir);
        // Compaction runs only after picks were actually written; a held list leaves the rows as
        // they are.
        if (owed > 0 && addPicks(onAir, owed))
            reclaimDeletedRows();
        // Up to five rows after the one on air come into view.
        m_s.rows.showAhead(m_s.rows.table().recNo(), 5);
    } catch (...) {
        play().PlaylistBusy = false;
        throw;
    }
    play().PlaylistBusy = false;
}

bool ShuffleRun::addPicks(const dbase::Bookmark& onAir, int owed)
{
    try {
        // A held table throws TableLocked; the top-up is requested again, so takeTopUp offers it
        // on a later tick.
        const dbase::Table::WriteHold hold(*m_s.rows.table().table(), 0);
        m_s.shuffle.removeMarkersAfter(onAir);
        for (int i = 0; i < owed; ++i)
            shufflePick();
        m_s.shuffle.appendTrailer();
    } catch (const dbase::TableLocked& e) {
        m_s.shuffle.requestTopUp();
        if (!std::exchange(m_toldListHeld, true))
            tell(QStringLiteral("Shuffle play cannot add titles now: %1 The studio plays the "
                                "titles it has and adds more once the list can be written.")
                     .arg(e.text()));
        return false;
    }
    // A successful write lets the next held list be told again.
    m_toldListHeld = false;
    return true;
}

void ShuffleRun::reclaimStep(ReclaimStep step)
{
    if (m_reclaimObserver)
        m_reclaimObserver(step);
}

void ShuffleRun::reclaimDeletedRows()
{
    dbase::Table& list = *m_s.rows.table().table();
    const std::uint32_t live = list.liveRowCount();
    // Skipped while another holder shares the editor mark, or while rows not live are no more than
    // live ones: 10 records with 4 live (6 dead) reclaim, 8 with 4 live do not.
    if (m_editorMark.use_count() > 1 || list.recordCount() - live <= live)
        return;
    const auto following = [](const std::vector<std::uint32_t>& numbers) {
        return [&numbers](std::uint32_t recno) {
            // Maps an old 1-based record number to its new one, 0 for a row gone or out of range;
            // it refers to the vector, which must outlive the mapping.
            return recno >= 1 && recno <= numbers.size() ? numbers[recno - 1] : 0;
        };
    };
    // The recovery row names the on-air row in both lists before the new
    // one takes the old one's place: a kill at any moment resumes that row.
    const auto staged = [&](const std::vector<std::uint32_t>& numbers, ino_t newList) {
        reclaimStep(ReclaimStep::ListWritten);
        m_s.playout.recovery().stageReclaimedRows(following(numbers), newList);
        reclaimStep(ReclaimStep::RowStaged);
    };
    std::vector<std::uint32_t> newNumbers;
    try {
        newNumbers = dbase::reclaimDeletedRows(list, staged);
    } catch (const dbase::TableLocked&) {
        // Another program kept writing to the list: a later top-up tries again.
        return;
    }
    if (newNumbers.empty())
        return;
    reclaimStep(ReclaimStep::ListReplaced);
    const auto follow = following(newNumbers);
    // The on-air row's new number is taken from the cursor before the reopen.
    const std::uint32_t onAir = follow(m_s.rows.table().recNo());
    reopenCurrentPlaylist();
    // A number of 0 means the on-air row was not kept, and the cursor stays where the reopen left
    // it.
    if (onAir != 0)
        m_s.rows.table().gotoBookmark({onAir});
    // Playout renumbers every record number it keeps from this mapping.
    m_s.playout.followRenumberedRows(follow);
    reclaimStep(ReclaimStep::RowFollowed);
}

} // namespace kelvo
