#pragma once

#include <QString>
#include <functional>

namespace kelvo {

namespace dbase {
class Cursor;
}

// Playlist tables: the 15 fields of the library, no index, play order is the
// physical order. Every playlist table is a file copy of EmptyPlaylist.dbf or
// of another playlist.
namespace playlist {
inline constexpr char kNewPlaylist[] = "NewPlaylist.dbf";
inline constexpr char kCurrentPlaylist[] = "CurrentPlaylist.dbf";
inline constexpr char kEmptyPlaylist[] = "EmptyPlaylist.dbf";

inline constexpr char kEndMarkerArtist[] = "End of Playlist";
inline constexpr char kCreatedMarkerArtist[] = "Created";
inline constexpr char kLiveBreakArtist[] = "DJ Live Break";
inline constexpr char kLiveBreakType[] = "Live";
inline constexpr char kDefaultLiveBreakComment[] = "DJ Live Break Comment";
inline constexpr char kDefaultLiveBreakLength[] = "00:02:30";
} // namespace playlist

enum class PlaylistRowKind
{
    Item,
    EndMarker,
    CreatedMarker,
    LiveBreak
};

// Decided by ARTIST alone, compared exactly (case matters).
PlaylistRowKind playlistRowKind(const QString& artist);

// Fills the current (new or edited) row as the playlist editor writes a live
// break; does not post.
void writeLiveBreakRow(dbase::Cursor& cursor, const QString& comment, const QString& length);

// Removes a last "Created" row, then a last "End of Playlist" row, refreshing
// after each deletion; nothing else.
void stripTrailerRows(dbase::Cursor& cursor);

// Appends the end marker and the created marker carrying the playlist's name
// and full time. A failure to add the end marker is ignored, as the editor did.
void appendTrailerRows(dbase::Cursor& cursor, const QString& name, const QString& fullTime);

// Throws kelvo::Error when target is one of the suite's own tables in the
// data folder that a saved playlist must never replace (the library, the
// template, the play log, the editor's working table). CurrentPlaylist.dbf
// stays allowed: saving to it hands a playlist to the on-air studio.
void checkPlaylistSaveTarget(const QString& dataFolder, const QString& target);

// Saves the working table (a cursor on NewPlaylist.dbf) under target: strip,
// full time (computed by the caller's function on the stripped rows), trailer,
// close, whole-file copy, reopen, strip again, first row. The target is
// checked before anything changes.
void savePlaylistAs(dbase::Cursor& working, const QString& dataFolder, const QString& target,
                    const QString& name, const std::function<QString()>& fullTime);

// Copies source over the working table, reopens it and returns the playlist's
// name (TITLE of the last row); strips the trailer rows and moves to the
// first row. The caller recomputes the full time.
QString loadPlaylist(dbase::Cursor& working, const QString& source);

// Copies EmptyPlaylist.dbf of the data folder over the cursor's table and reopens it.
void emptyPlaylist(dbase::Cursor& cursor, const QString& dataFolder);

} // namespace kelvo
