/*
 * Checks the playlist table helpers on dBase files in a data folder reached through the KELVODATA
 * alias. A saved playlist is the working rows plus two trailer rows, "End of Playlist" then
 * "Created", and the Created row holds the name in TITLE and a time in TIME. Saving writes the
 * trailer only into the copy, and suite tables are refused as targets before anything is written.
 * Loading strips the trailer and returns the last row's title. Marker rows are recognised only by
 * exact, case-sensitive ARTIST text.
 */
#include "studio_common/PlaylistTable.h"

#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Only artist and title vary; every row gets the same one-minute time.
AudioItem row(const QString& artist, const QString& title = {})
{
    AudioItem item;
    item.artist = artist;
    item.title = title;
    item.time = "00:01:00";
    return item;
}

class PlaylistTableTest : public ::testing::Test
{
protected:
    // session is built from makeAliases(data), so data must be declared before session, as it is.
    // makeAliases also creates the folder before the two empty tables are written into it.
    PlaylistTableTest()
        : data(QDir(kelvo::test::suiteRoot()).filePath("data")), session(makeAliases(data), clock)
    {
        demo::writeItemTable(path("EmptyPlaylist.dbf"), {}, clock);
        demo::writeItemTable(path("NewPlaylist.dbf"), {}, clock);
    }

    // Points KELVODATA at the data folder, so cursors opened by alias read and write there.
    static dbase::AliasStore makeAliases(const QString& folder)
    {
        QDir().mkpath(folder);
        auto store = dbase::AliasStore::inSuiteRoot(kelvo::test::suiteRoot());
        store.defineAlias("KELVODATA", {"PATH=" + folder});
        return store;
    }

    QString path(const QString& name) const { return QDir(data).filePath(name); }

    // Opens its own cursor by full path, so it reads what is on disk rather than another cursor's
    // view.
    QStringList artists(const QString& file)
    {
        dbase::Cursor c(session, QString(), file);
        c.open();
        QStringList out;
        for (c.first(); !c.eof(); c.next())
            out << c.fieldText("ARTIST");
        return out;
    }

    ManualClock clock;
    QString data;
    dbase::Session session;
};

TEST_F(PlaylistTableTest, RowKindsCompareArtistExactly)
{
    // Only an exact match counts: the lower-case "end of playlist" is an ordinary item.
    EXPECT_EQ(playlistRowKind("End of Playlist"), PlaylistRowKind::EndMarker);
    EXPECT_EQ(playlistRowKind("Created"), PlaylistRowKind::CreatedMarker);
    EXPECT_EQ(playlistRowKind("DJ Live Break"), PlaylistRowKind::LiveBreak);
    EXPECT_EQ(playlistRowKind("end of playlist"), PlaylistRowKind::Item);
}

TEST_F(PlaylistTableTest, StripRemovesOnlyTheTrailingMarkers)
{
    // A trailing Created is removed, then an End of Playlist if it is now last. For A, End,
    // Created, Created, only the final Created goes, because the row left at the end is Created
    // and not End of Playlist.
    const std::vector<std::pair<QStringList, QStringList>> cases = {
        {{"A", "End of Playlist", "Created"}, {"A"}},
        {{"A", "End of Playlist", "Created", "Created"}, {"A", "End of Playlist", "Created"}},
        {{"A", "End of Playlist"}, {"A"}},
        {{"Created", "A"}, {"Created", "A"}},
        {{"A", "END OF PLAYLIST"}, {"A", "END OF PLAYLIST"}},
        {{}, {}},
    };
    for (const auto& [before, after] : cases) {
        std::vector<AudioItem> rows;
        for (const QString& a : before)
            rows.push_back(row(a));
        demo::writeItemTable(path("Strip.dbf"), rows, clock);
        dbase::Cursor c(session, "KELVODATA", "Strip.dbf");
        c.open();
        stripTrailerRows(c);
        // Closed before artists() reopens the file by path.
        c.close();
        EXPECT_EQ(artists(path("Strip.dbf")), after) << before.join(",").toStdString();
    }
}

TEST_F(PlaylistTableTest, SaveWritesTheTrailerIntoTheCopyOnly)
{
    demo::writeItemTable(path("NewPlaylist.dbf"), {row("A"), row("B")}, clock);
    dbase::Cursor working(session, "KELVODATA", "NewPlaylist.dbf");
    working.open();
    const QString target = QDir(kelvo::test::suiteRoot()).filePath("Saved.dbf");
    // The last argument supplies the time stored on the Created row, checked below as TIME.
    savePlaylistAs(working, data, target, "Evening", [] { return QString("00:02:00"); });

    EXPECT_EQ(artists(target), QStringList({"A", "B", "End of Playlist", "Created"}));
    EXPECT_EQ(artists(path("NewPlaylist.dbf")), QStringList({"A", "B"}));
    // After the save the working cursor is on its first record.
    EXPECT_EQ(working.recNo(), 1u);

    dbase::Cursor saved(session, QString(), target);
    saved.open();
    saved.last();
    EXPECT_EQ(saved.fieldText("TITLE"), "Evening");
    EXPECT_EQ(saved.fieldText("TIME"), "00:02:00");
}

TEST_F(PlaylistTableTest, SavingAnEmptyPlaylistGivesJustTheTrailer)
{
    dbase::Cursor working(session, "KELVODATA", "NewPlaylist.dbf");
    working.open();
    const QString target = path("CurrentPlaylist.dbf");
    savePlaylistAs(working, data, target, "Empty", [] { return QString("00:00:00"); });
    EXPECT_EQ(artists(target), QStringList({"End of Playlist", "Created"}));
}

TEST_F(PlaylistTableTest, SuiteTablesAreRefusedAsSaveTargets)
{
    demo::writeItemTable(path("LyoDat.dbf"), {row("Library row")}, clock);
    dbase::Cursor working(session, "KELVODATA", "NewPlaylist.dbf");
    working.open();
    // A case variant of the library table's name is also refused. The same name outside the data
    // folder is accepted, as the last check shows.
    for (const char* name :
         {"LyoDat.dbf", "lyodat.DBF", "EmptyPlaylist.dbf", "Analyzer.dbf", "NewPlaylist.dbf"}) {
        try {
            savePlaylistAs(working, data, path(name), "X", [] { return QString(); });
            ADD_FAILURE() << name;
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains("cannot be replaced by a playlist")) << name;
        }
    }
    EXPECT_EQ(artists(path("LyoDat.dbf")), QStringList({"Library row"}));
    // The working table is still empty, so the refusal came before any row was touched.
    EXPECT_TRUE(artists(path("NewPlaylist.dbf")).isEmpty()) << "nothing changed before the refusal";
    EXPECT_NO_THROW(checkPlaylistSaveTarget(data, path("CurrentPlaylist.dbf")));
    EXPECT_NO_THROW(
        checkPlaylistSaveTarget(data, QDir(kelvo::test::suiteRoot()).filePath("LyoDat.dbf")));
}

TEST_F(PlaylistTableTest, LoadTakesTheNameOfTheLastRowAndStrips)
{
    const QString saved = QDir(kelvo::test::suiteRoot()).filePath("Morning.dbf");
    demo::writeSavedPlaylist(saved, {row("A"), row("B")}, "Morning", "00:02:00", clock);
    const QString noCreated = QDir(kelvo::test::suiteRoot()).filePath("Odd.dbf");
    // Here the last row is an end marker with no Created row after it. Only that marker is
    // stripped, and the name comes from its TITLE, "E".
    demo::writeItemTable(noCreated, {row("A"), row("Z", "Last title"), row("End of Playlist", "E")},
                         clock);

    dbase::Cursor working(session, "KELVODATA", "NewPlaylist.dbf");
    working.open();
    EXPECT_EQ(loadPlaylist(working, saved), "Morning");
    EXPECT_EQ(artists(path("NewPlaylist.dbf")), QStringList({"A", "B"}));
    // A second load replaces the working rows instead of appending, and leaves the cursor on
    // record 1.
    EXPECT_EQ(loadPlaylist(working, noCreated), "E");
    EXPECT_EQ(artists(path("NewPlaylist.dbf")), QStringList({"A", "Z"}));
    EXPECT_EQ(working.recNo(), 1u);

    // After emptyPlaylist the working cursor holds no rows.
    emptyPlaylist(working, data);
    EXPECT_TRUE(working.isEmpty());
}

TEST_F(PlaylistTableTest, LiveBreakRowHasTheEditorsValues)
{
    dbase::Cursor c(session, "KELVODATA", "NewPlaylist.dbf");
    c.open();
    c.append();
    writeLiveBreakRow(c, "DJ Live Break Comment", "00:02:30");
    c.post();
    const AudioItem item = readAudioItem(c);
    // Fifteen values in fromValues order. ARTIST is fixed to "DJ Live Break", the given comment
    // and time come second and third, and the time appears again further on.
    const AudioItem expected = AudioItem::fromValues(
        {"DJ Live Break", "DJ Live Break Comment", "00:02:30", "Live", "none", "none", "none",
         "none", "C", "00:00:00", "00:00:00", "0", "00:02:30", "0", "DJ Live Break"});
    EXPECT_EQ(item, expected);
}

} // namespace
} // namespace kelvo
