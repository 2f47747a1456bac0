#pragma once

#include "playlist_editor/engine/PlaylistTime.h"

#include <cstdint>

namespace kelvo {

namespace dbase {
class Cursor;
}

// Walks over the working playlist. The end of the table is the cursor's own
// end flag, so rows that look alike are all counted.

// The total of every row; the table is left on its last row.
PlaylistTime fullTimeWalk(dbase::Cursor& playlist);
// The total from the first row to the current one, both included; the
// current row stays current.
PlaylistTime currentTimeWalk(dbase::Cursor& playlist);

// Exchanges the current row's 15 fields with those of the row above (below)
// it; the moved row stays current. Returns the record number of the row it
// was exchanged with, 0 on the first (last) row, where nothing changes.
std::uint32_t moveRowUp(dbase::Cursor& playlist);
std::uint32_t moveRowDown(dbase::Cursor& playlist);

// Position of the current row from 0 in play order; -1 on an empty table.
int rowPosition(const dbase::Cursor& playlist);
// Moves to the row at that position (from 0).
void moveToPosition(dbase::Cursor& playlist, int position);

} // namespace kelvo
