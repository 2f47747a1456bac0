/*
 * Works on playlist tables through dbase cursors. It tells marker rows from items by ARTIST,
 * writes live-break rows, strips and appends the two trailer rows, and moves whole tables by file
 * copy. Saving, loading and emptying each close the cursor, copy a file over or out of its table
 * and open it again, so the cursor ends open whether the copy worked or not. Saving strips the
 * working table, then puts the trailer only into the staged copy; loading reads the name from the
 * trailer and strips it.
 */
#include "studio_common/PlaylistTable.h"

#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/FileNames.h"
#include "platform/dbase/TableCopy.h"
#include "studio_common/AudioItem.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlayLogTable.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {
namespace {

void deleteLastIf(dbase::Cursor& cursor, const QString& artist)
{
    // On an empty table isEmpty holds after last(), so nothing is deleted.
    cursor.last();
    if (!cursor.isEmpty() && cursor.fieldText(QStringLiteral("ARTIST")) == artist) {
        cursor.deleteRecord();
        cursor.refresh();
    }
}

// Copies over the cursor's table while it is closed; the cursor is open again
// afterwards, also when the copy failed. The target is a copy: it may name
// the file of the table that closing releases.
void copyOverCursorTable(dbase::Cursor& cursor, const QString& source, const QString target,
                         const std::function<void(const QString&)>& finish = {})
{
    // loadPlaylist and emptyPlaylist pass the cursor's own table path as the target, which the
    // copy can only replace while the cursor is closed.
    cursor.close();
    try {
        dbase::copyTableFile(source, target, finish);
    } catch (const Error&) {
        cursor.open();
        throw;
    }
    cursor.open();
}

bool sameFolder(const QString& a, const QString& b)
{
    // canonicalFilePath is empty for a path that does not exist, so a missing folder never counts
    // as the same folder, not even against another missing one.
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

} // namespace

PlaylistRowKind playlistRowKind(const QString& artist)
{
    // The comparison is exact, so "end of playlist" in lower case is an ordinary item.
    if (artist == QLatin1String(playlist::kEndMarkerArtist))
        return PlaylistRowKind::EndMarker;
    if (artist == QLatin1String(playlist::kCreatedMarkerArtist))
        return PlaylistRowKind::CreatedMarker;
    if (artist == QLatin1String(playlist::kLiveBreakArtist))
        return PlaylistRowKind::LiveBreak;
    return PlaylistRowKind::Item;
}

void writeLiveBreakRow(dbase::Cursor& cursor, const QString& comment, const QString& length)
{
    const QString none = QStringLiteral("none");
    AudioItem row;
    row.artist = QString::fromLatin1(playlist::kLiveBreakArtist);
    row.title = comment;
    row.time = length;
    row.type = QString::fromLatin1(playlist::kLiveBreakType);
    // Every text the break does not use is "none". The fade-out position equals the length, while
    // the intro and fade-in positions sit at zero.
    row.mpname = row.album = row.year = row.comment = none;
    row.endType = QStringLiteral("C");
    row.intro1 = row.fadeInPos = QStringLiteral("00:00:00");
    row.fadeInSp = row.fadeOutSp = QStringLiteral("0");
    row.fadeOutPos = length;
    // INFORMAT carries the same marker text as ARTIST.
    row.informat = QString::fromLatin1(playlist::kLiveBreakArtist);
    writeAudioItem(cursor, row);
}

void stripTrailerRows(dbase::Cursor& cursor)
{
    // The Created row is the last row of a saved playlist, so it goes first; only then is the end
    // marker last and able to be removed.
    deleteLastIf(cursor, QString::fromLatin1(playlist::kCreatedMarkerArtist));
    deleteLastIf(cursor, QString::fromLatin1(playlist::kEndMarkerArtist));
}

void appendTrailerRows(dbase::Cursor& cursor, const QString& name, const QString& fullTime)
{
    const QString artist = QStringLiteral("ARTIST");
    try {
        // The end marker has its own try block, so a failed insert or post, cancelled here, still
        // lets the Created row follow.
        cursor.last();
        cursor.insert();
        cursor.setFieldText(artist, QString::fromLatin1(playlist::kEndMarkerArtist));
        cursor.post();
    } catch (const Error&) {
        cursor.cancel();
    }
    cursor.last();
    cursor.insert();
    cursor.setFieldText(artist, QString::fromLatin1(playlist::kCreatedMarkerArtist));
    cursor.setFieldText(QStringLiteral("TITLE"), name);
    cursor.setFieldText(QStringLiteral("TIME"), fullTime);
    cursor.post();
}

void checkPlaylistSaveTarget(const QString& dataFolder, const QString& target)
{
    const QFileInfo info(target);
    // Only a target in the data folder itself is checked; the same file name in any other folder
    // passes.
    if (!sameFolder(info.absolutePath(), dataFolder))
        return;
    for (const char* own : {library::kTableName, playlist::kEmptyPlaylist, playLog::kTableName,
                            playlist::kNewPlaylist}) {
        // The comparison ignores case, so "lyodat.DBF" in the data folder is refused like
        // "LyoDat.dbf".
        if (info.fileName().compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            throw Error(QStringLiteral("%1 is one of the suite's own tables and cannot be "
                                       "replaced by a playlist. Please choose another name.")
                            .arg(QLatin1String(own)));
    }
}

void savePlaylistAs(dbase::Cursor& working, const QString& dataFolder, const QString& target,
                    const QString& name, const std::function<QString()>& fullTime)
{
    checkPlaylistSaveTarget(dataFolder, target);
    // Stripping first keeps an old trailer out of both the full time and the copy, so a playlist
    // saved twice still gets one trailer.
    stripTrailerRows(working);
    // The full time is computed before the copy, while the cursor is still open on the stripped
    // rows.
    const QString time = fullTime();
    const QString source = working.table()->path();
    // The trailer goes into the copy before it takes the target's place; the
    // working table is not written, so a save that fails (a full disk)
    // leaves both tables as they were.
    const auto addTrailer = [&](const QString& staged) {
        dbase::Cursor copy(working.session(), QString(), staged);
        copy.open();
        appendTrailerRows(copy, name, time);
        // The staged cursor is closed before it returns, so the finished copy is not held open
        // when it takes the target's place.
        copy.close();
    };
    try {
        copyOverCursorTable(working, source, target, addTrailer);
    } catch (const Error&) {
        // In both outcomes, the working cursor, reopened by copyOverCursorTable, is moved to its
        // first row.
        working.first();
        throw;
    }
    working.first();
}

QString loadPlaylist(dbase::Cursor& working, const QString& source)
{
    // The copy lands on the working table's own path: the source's rows, trailer included, replace
    // the working rows.
    copyOverCursorTable(working, source, working.table()->path());
    working.last();
    // The Created row's TITLE is the playlist's name; a table without a trailer gives the TITLE of
    // its last item instead.
    const QString name = working.fieldText(QStringLiteral("TITLE"));
    stripTrailerRows(working);
    working.first();
    return name;
}

void emptyPlaylist(dbase::Cursor& cursor, const QString& dataFolder)
{
    // This is the same copy-over as loading, but from the template, with no trailer to read or
    // strip.
    copyOverCursorTable(
        cursor,
        dbase::entryPathIgnoringCase(dataFolder, QString::fromLatin1(playlist::kEmptyPlaylist)),
        cursor.table()->path());
}

} // namespace kelvo
