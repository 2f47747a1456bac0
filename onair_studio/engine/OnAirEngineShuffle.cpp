/*
 * Builds and maintains the shuffle-play playlist. StartShuffle empties the list by copying the
 * empty template over it, adds kAhead picks and the trailer, and restarts playout at the first
 * row. TopUpShuffle, run from the operations tick, adds the picks owed after the on-air row and
 * may then compact the list. Both set PlaylistBusy and clear it again even when an exception
 * passes through.
 */
#include "onair_studio/engine/OnAirEngine.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/FileNames.h"
#include "platform/dbase/TableCopy.h"
#include "platform/dbase/files/FileLock.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TMP3Data.h"

namespace kelvo {

void OnAirEngine::VrDemoButtonShuffleNowClick()
{
    guarded([&] {
        if (!m_startup.started())
            return;
        // Only the mode flag changes here, and the recovery file is rewritten to carry it.
        play().ShuffleMode = !play().ShuffleMode;
        m_playout.writeRecoveryFile();
    });
}

void OnAirEngine::shuffleManagerClosed(bool start)
{
    // The start waits for the operations tick, which runs it once the playlist is not busy; the
    // rotation is saved either way, and a failed save is only reported.
    if (start)
        play().ShuffleStartRequest = true;
    try {
        const QString folder = dataFolder();
        m_shuffleRotation.save(
            dbase::entryPathIgnoringCase(folder, QString::fromLatin1(kShuffleTypesFileName)));
    } catch (const std::exception& e) {
        m_s.notifier.error(QString::fromUtf8(e.what()));
    }
}

void OnAirEngine::showShuffleProgress(int value)
{
    if (m_shuffleProgress)
        m_shuffleProgress(value);
}

bool OnAirEngine::ResetCurrentPlaylist()
{
    try {
        dbase::copyTableFile(dbase::entryPathIgnoringCase(
                                 dataFolder(), QString::fromLatin1(playlist::kEmptyPlaylist)),
                             table().table()->path());
    } catch (const std::exception& e) {
        // Picks behind the old list's own end marker would never play.
        tell(QStringLiteral("Shuffle play did not start: the playlist could not be emptied (%1).")
                 .arg(QString::fromUtf8(e.what())));
        return false;
    }
    // The views reopen on the emptied file, and the recorded on-air row is dropped because it
    // named a row of the old list.
    reopenCurrentPlaylist();
    m_playout.recovery().forgetOnAirRow();
    return true;
}

void OnAirEngine::reopenCurrentPlaylist()
{
    table().reopen();
    m_s.data.CPlaylistTableEd()->reopen();
    m_rows.reopenGrid();
    m_shuffle.list().reopen();
}

bool OnAirEngine::shufflePick()
{
    try {
        // A failed pick is told and counts as no pick, so one bad title does not end the fill.
        return m_shuffle.pick();
    } catch (const std::exception& e) {
        tell(QStringLiteral("Shuffle play skipped a title: %1").arg(QString::fromUtf8(e.what())));
    }
    return false;
}

void OnAirEngine::StartShuffle()
{
    if (!m_startup.started() || !m_rows.tableOpen())
        return;
    play().PlaylistBusy = true;
    try {
        if (!ResetCurrentPlaylist()) {
            play().PlaylistBusy = false;
            return;
        }
        play().ShuffleMode = true;
        m_shuffle.restart();
        m_shuffle.cancelTopUp();
        showShuffleProgress(0);
        int added = 0;
        // Progress runs from 0 to kAhead, then -1 closes it, also when an exception leaves.
        for (int i = 1; i <= ShufflePlay::kAhead; ++i) {
            added += shufflePick() ? 1 : 0;
            showShuffleProgress(i);
        }
        // An empty fill is told, but it still gets its trailer and playout is still reset to the
        // first row.
        if (added == 0)
            tell(QStringLiteral("Shuffle play found nothing to pick: compose a rotation in the "
                                "Shuffle Manager of types that have titles in the library."));
        m_shuffle.appendTrailer();
        showShuffleProgress(-1);
        m_playout.beginNewList();
        m_rows.moveFirst();
        m_playout.resetPlayState();
        m_playout.writeRecoveryFile();
    } catch (...) {
        showShuffleProgress(-1);
        play().PlaylistBusy = false;
        throw;
    }
    play().PlaylistBusy = false;
}

void OnAirEngine::TopUpShuffle()
{
    if (!m_rows.tableReady())
        return;
    play().PlaylistBusy = true;
    try {
        const dbase::Bookmark onAir = table().bookmark();
        // No picks owed leaves the list untouched, though the rows ahead are still shown.
        const int owed = m_shuffle.picksOwed(onAir);
        if (owed > 0) {
            m_shuffle.removeMarkersAfter(onAir);
            for (int i = 0; i < owed; ++i)
                shufflePick();
            m_shuffle.appendTrailer();
            reclaimDeletedRows();
        }
        // Up to five rows after the one on air come into view.
        m_rows.showAhead(table().recNo(), 5);
    } catch (...) {
        play().PlaylistBusy = false;
        throw;
    }
    play().PlaylistBusy = false;
}

// Reports progress to an optional observer in the order ListWritten, RowStaged, ListReplaced,
// RowFollowed within one reclaim.
void OnAirEngine::reclaimStep(ReclaimStep step)
{
    if (m_reclaimObserver)
        m_reclaimObserver(step);
}

void OnAirEngine::reclaimDeletedRows()
{
    dbase::Table& list = *table().table();
    const std::uint32_t live = list.liveRowCount();
    // Skipped while an editor holds the mark, or while deleted rows are not more than live ones:
    // 10 records with 4 live reclaim, but 8 with 4 live do not.
    if (m_editorMark.use_count() > 1 || list.recordCount() - live <= live)
        return;
    const auto following = [](const std::vector<std::uint32_t>& numbers) {
        return [&numbers](std::uint32_t recno) {
            // Maps an old record number to its new one through the one-based vector; numbers
            // outside it give 0.
            return recno >= 1 && recno <= numbers.size() ? numbers[recno - 1] : 0;
        };
    };
    // The recovery row names the on-air row in both lists before the new
    // one takes the old one's place: a kill at any moment resumes that row.
    const auto staged = [&](const std::vector<std::uint32_t>& numbers, ino_t newList) {
        reclaimStep(ReclaimStep::ListWritten);
        m_playout.recovery().stageReclaimedRows(following(numbers), newList);
        reclaimStep(ReclaimStep::RowStaged);
    };
    std::vector<std::uint32_t> newNumbers;
    try {
        newNumbers = dbase::reclaimDeletedRows(list, staged);
    } catch (const dbase::TableLocked&) {
        // Another program kept writing to the list: a later top-up tries again.
        return;
    }
    // An empty result means the list was not rewritten.
    if (newNumbers.empty())
        return;
    reclaimStep(ReclaimStep::ListReplaced);
    const auto follow = following(newNumbers);
    // The on-air row's new number is found before the reopen moves the cursor; 0 leaves the cursor
    // where the reopen put it.
    const std::uint32_t onAir = follow(table().recNo());
    reopenCurrentPlaylist();
    if (onAir != 0)
        table().gotoBookmark({onAir});
    m_playout.followReclaimedRows(follow);
    reclaimStep(ReclaimStep::RowFollowed);
}

} // namespace kelvo
