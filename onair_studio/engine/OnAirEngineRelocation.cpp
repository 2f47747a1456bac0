/*
 * Keeps the on-air row and the studio's working values in step when the playlist under them moves
 * or is replaced. RelocateOnAirRow finds the on-air record again after a change.
 * followReplacedPlaylist reacts to another program swapping the list file: it reopens the tables
 * and either finds the on-air item near its old position or holds it until it ends. Both set
 * PlaylistBusy while they work, and makeEditor shares m_editorMark with the editor, which
 * reclaimDeletedRows checks before compacting the list.
 */
#include "onair_studio/engine/OnAirEngine.h"
#include "platform/dbase/Cursor.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TMP3Data.h"

namespace kelvo {

std::unique_ptr<OnAirEditor> OnAirEngine::makeEditor(OnAirEditor::ItemChooser chooseItem)
{
    return std::make_unique<OnAirEditor>(
        OnAirEditor::Services{*this, *m_s.data.CPlaylistTableEd(), *m_s.data.CPlaylistTable(),
                              m_s.prompter, m_s.notifier, std::move(chooseItem), m_editorMark});
}

void OnAirEngine::RelocateOnAirRow(std::uint32_t onAirRecord)
{
    play().PlaylistBusy = true;
    guarded([&] {
        if (!m_rows.tableReady())
            return;
        // The row keeps what hold or a drop made of its cue-out: it is the
        // same item, only found again.
        const QString workCueOut = m_rows.workCueOut();
        const QString workFadeInSp = m_rows.workFadeInSp();
        const std::uint32_t before = table().recNo();
        // A record number of 0 means the row the cursor is already on.
        const bool found = m_rows.relocate(onAirRecord != 0 ? onAirRecord : before);
        // On an empty table nothing more happens: no item is remembered, and the grid and air
        // times stay as they were.
        if (table().isEmpty())
            return;
        m_rows.rememberItem();
        if (found) {
            m_rows.setWorkCueOut(workCueOut);
            m_rows.setWorkFadeInSp(workFadeInSp);
        } else {
            // A row not found again reloads its working values from whatever row the cursor landed
            // on.
            m_rows.reloadWorking();
        }
        m_playout.followRelocatedRow(before);
        m_rows.gridVisit(m_rows.positionOf(table().recNo()));
        m_air.reset();
    });
    play().PlaylistBusy = false;
}

void OnAirEngine::followReplacedPlaylist()
{
    if (!m_startup.started() || !m_rows.listReplaced())
        return;
    // The new file is read before the studio lets go of the one it plays
    // from: a file that cannot be read leaves it on the list it has.
    dbase::Cursor newList(m_s.session, QString::fromLatin1(library::kAlias),
                          QString::fromLatin1(playlist::kCurrentPlaylist));
    newList.open();
    // The earlier value is restored on both exits, so a caller that already holds the list busy
    // keeps it busy.
    const bool busy = play().PlaylistBusy;
    play().PlaylistBusy = true;
    try {
        followNewList();
    } catch (...) {
        play().PlaylistBusy = busy;
        throw;
    }
    play().PlaylistBusy = busy;
}

void OnAirEngine::followNewList()
{
    // The on-air row is captured before the reopen moves the cursor; a held item keeps no old
    // position, so its search starts near position 0.
    const bool onAir = m_playout.rowOnDeck();
    const AudioItem item = m_rows.onAirItem();
    const int position = m_rows.holding() ? 0 : m_rows.positionOf(table().recNo());
    // The editor's cursor stays on the file it shows until its next change
    // is refused there: its selection never moves under the operator's hand.
    table().reopen();
    m_rows.reopenGrid();
    m_shuffle.list().reopen();
    m_rows.hold(std::nullopt);
    m_rows.resetGrid();
    m_air.reset();
    const QString file = table().table()->fileName();
    if (onAir) {
        followReplacedWhileOnAir(item, position);
    } else {
        m_playout.beginNewList();
        m_rows.moveFirst();
        m_playout.resetPlayState();
        m_playout.recovery().forgetOnAirRow();
        tell(QStringLiteral("Another program replaced %1: its new list is loaded, START plays "
                            "it from its first row.")
                 .arg(file));
    }
}

void OnAirEngine::followReplacedWhileOnAir(const AudioItem& item, int position)
{
    const QString workCueOut = m_rows.workCueOut();
    const QString workFadeInSp = m_rows.workFadeInSp();
    const QString file = table().table()->fileName();
    const bool found = m_rows.findNear(item.artist, item.title, position);
    // An item missing from the new list is held so it plays to its end.
    if (!found)
        m_rows.hold(item);
    m_rows.rememberItem();
    m_rows.setWorkCueOut(workCueOut);
    m_rows.setWorkFadeInSp(workFadeInSp);
    m_rows.gridVisit(m_rows.positionOf(table().recNo()));
    m_playout.followReplacedList(found);
    // Rows are told one-based: position 0 reads as row 1.
    if (found)
        tell(QStringLiteral("Another program replaced %1: \"%2 - %3\" plays on as row %4 of the "
                            "new list.")
                 .arg(file, item.artist, item.title)
                 .arg(m_rows.positionOf(table().recNo()) + 1));
    else
        tell(QStringLiteral("Another program replaced %1: \"%2 - %3\" is not in the new list; it "
                            "plays to its end and the new list follows from its first row.")
                 .arg(file, item.artist, item.title));
}

} // namespace kelvo
