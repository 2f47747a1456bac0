/*
 * Walks the playlist table through its cursor. It sums row lengths into a PlaylistTime, swaps
 * neighbouring rows by exchanging their field contents, and maps the current row to and from its
 * play-order position. Each walk moves the cursor, and callers rely on where it is left.
 */
#include "playlist_editor/engine/PlaylistWalks.h"

#include "platform/dbase/Cursor.h"
#include "studio_common/AudioItem.h"

#include <algorithm>

namespace kelvo {
namespace {

// Record number 0 means there is no current row. A prior or next that leaves the record number
// unchanged means the table's edge was reached. Both rows are read before either is written.
std::uint32_t exchange(dbase::Cursor& playlist, bool up)
{
    const std::uint32_t moved = playlist.recNo();
    if (moved == 0)
        return 0;
    const AudioItem movedRow = readAudioItem(playlist);
    up ? playlist.prior() : playlist.next();
    const std::uint32_t neighbour = playlist.recNo();
    if (neighbour == moved)
        return 0;
    const AudioItem neighbourRow = readAudioItem(playlist);
    // The cursor is on the neighbour here, so it gets the moved row's fields first. The moved
    // record then gets the neighbour's fields. Ending on the neighbour keeps the moved content
    // current.
    playlist.edit();
    writeAudioItem(playlist, movedRow);
    playlist.post();
    playlist.gotoBookmark({moved});
    playlist.edit();
    writeAudioItem(playlist, neighbourRow);
    playlist.post();
    playlist.gotoBookmark({neighbour});
    return neighbour;
}

} // namespace

PlaylistTime fullTimeWalk(dbase::Cursor& playlist)
{
    PlaylistTime total;
    playlist.first();
    if (playlist.isEmpty())
        return total;
    // Next is taken after each add, so the last row is counted before eof is seen.
    for (;;) {
        total.add(rowLengthSeconds(readAudioItem(playlist)));
        playlist.next();
        if (playlist.eof())
            return total;
    }
}

PlaylistTime currentTimeWalk(dbase::Cursor& playlist)
{
    PlaylistTime total;
    const std::uint32_t selected = playlist.recNo();
    if (selected == 0)
        return total;
    playlist.first();
    for (;;) {
        total.add(rowLengthSeconds(readAudioItem(playlist)));
        if (playlist.recNo() == selected)
            return total;
        playlist.next();
        // Reached only when the selected record was not met on the way. The cursor is then put
        // back on it.
        if (playlist.eof())
            break;
    }
    playlist.gotoBookmark({selected});
    return total;
}

std::uint32_t moveRowUp(dbase::Cursor& playlist)
{
    return exchange(playlist, true);
}

std::uint32_t moveRowDown(dbase::Cursor& playlist)
{
    return exchange(playlist, false);
}

int rowPosition(const dbase::Cursor& playlist)
{
    const std::uint32_t recno = playlist.recNo();
    if (recno == 0)
        return -1;
    // The record's index among the visible rows is its position. A record that is not among them
    // also gives -1.
    const auto rows = playlist.visibleRows();
    const auto at = std::find(rows->begin(), rows->end(), recno);
    return at == rows->end() ? -1 : int(at - rows->begin());
}

void moveToPosition(dbase::Cursor& playlist, int position)
{
    playlist.first();
    playlist.moveBy(position);
}

} // namespace kelvo
