/*
 * Runs table writes on a small file system that can be filled on demand. A play-log start or a
 * playlist save that fails for lack of space must leave every file exactly as before. Tests are
 * skipped when the file system cannot be mounted. A second save, after space is freed, checks that
 * the successful path still never writes the working table.
 */
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"
#include "studio_common/PlayLogWriter.h"
#include "studio_common/PlaylistTable.h"
#include "testsupport/SmallFileSystem.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/TableFixtures.h"

#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::SmallFileSystem;

// The studios' own tables in a data folder on a small file system that
// fills up: a start for the play log and a saved playlist that fail there
// leave every file as it was.
class FullDiskTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!disk.mounted())
            GTEST_SKIP() << disk.reason().toStdString();
    }

    // Hands the file-system helper the table's file path, its record length and the row writer, so
    // the test's next row is one that needs space the filled disk cannot give.
    static void addRowsUntilTheNextBreaksOff(dbase::Cursor& cursor,
                                             const std::function<void(int)>& addRow)
    {
        SmallFileSystem::addRowsUntilTheNextBreaksOff(cursor.table()->path(),
                                                      cursor.table()->recordLength(), addRow);
    }

    void expectNoSpaceAndNoChange(const std::function<void()>& write)
    {
        // The snapshot is taken before filling, so the comparison catches any change the failed
        // write made, partial appends included.
        const SmallFileSystem::Files before = disk.snapshot();
        disk.fill();
        SmallFileSystem::expectNoSpace(write);
        // An empty change list means every file is byte for byte as it was.
        EXPECT_EQ(SmallFileSystem::changes(before, disk.snapshot()).toStdString(), "");
    }

    SmallFileSystem disk{QStringLiteral("full")};
    ManualClock clock;
    // Members are initialised in declaration order. The session uses clock, so clock must stay
    // declared before it.
    dbase::Session session{dbase::AliasStore::inSuiteRoot(test::suiteRoot()), clock};
};

TEST_F(FullDiskTablesTest, AStartThePlayLogCannotTakeLeavesItAsItWas)
{
    const QString path = disk.path(QStringLiteral("Analyzer.dbf"));
    session.createTable(path, playLogFieldDefs());
    dbase::Cursor log(session, QString(), path);
    log.open();
    PlayLogWriter writer(clock);
    writer.setLog(&log);
    QStringList titles;
    const auto start = [&](int i) {
        PlayLogRow row = playLogRowAt(clock.wallTime());
        row.artist = QStringLiteral("Artist");
        row.title = QStringLiteral("Song %1").arg(i);
        titles << row.title;
        writer.write(row);
    };
    addRowsUntilTheNextBreaksOff(log, start);

    expectNoSpaceAndNoChange([&] { start(-1); });
    // The failed start(-1) had already added its title before writing, so it is removed. What
    // remains is the list that should be on disk.
    titles.removeLast();
    EXPECT_EQ(test::dbfreadColumn(path, QStringLiteral("TITLE")).join(',').toStdString(),
              titles.join(',').toStdString());
    // Reopening reads the record count back from the file, which shows the failed row did not
    // raise it.
    log.reopen();
    EXPECT_EQ(int(log.recordCount()), titles.size());
}

TEST_F(FullDiskTablesTest, APlaylistSavedOnAFullDiskLeavesBothTablesAsTheyWere)
{
    const QString working = disk.path(QStringLiteral("NewPlaylist.dbf"));
    const QString target = disk.path(QStringLiteral("Evening.dbf"));
    AudioItem old;
    old.artist = QStringLiteral("Saved before");
    demo::writeItemTable(target, {old}, clock);
    demo::writeItemTable(working, {}, clock);
    dbase::Cursor playlist(session, QString(), working);
    playlist.open();
    // Room in the file's last page for the trailer rows: only the copy fails.
    for (int i = 0; i < 3; ++i) {
        playlist.append();
        playlist.setFieldText(QStringLiteral("ARTIST"), QStringLiteral("Item %1").arg(i));
        playlist.post();
    }
    // Three items, so a successful save should give these plus the two trailer rows.
    const int items = int(playlist.recordCount());

    // With the disk full the save must fail. The old target, with its one row, and the working
    // table must both be unchanged.
    expectNoSpaceAndNoChange([&] {
        savePlaylistAs(playlist, disk.folder(), target, QStringLiteral("Evening"),
                       [] { return QStringLiteral("01:00:00"); });
    });
    EXPECT_EQ(test::dbfreadColumn(target, QStringLiteral("ARTIST")).join(',').toStdString(),
              "Saved before");
    EXPECT_EQ(test::dbfreadColumn(working, QStringLiteral("ARTIST")).size(), items);
    EXPECT_EQ(int(playlist.recordCount()), items);

    // With room the save goes through, and the working table is still not written.
    disk.free();
    // Captured after space is freed, so the comparison below shows that even a successful save
    // leaves the working file untouched.
    const QByteArray workingBytes = disk.snapshot().at(QStringLiteral("NewPlaylist.dbf"));
    savePlaylistAs(playlist, disk.folder(), target, QStringLiteral("Evening"),
                   [] { return QStringLiteral("01:00:00"); });
    EXPECT_EQ(test::dbfreadColumn(target, QStringLiteral("ARTIST")).join(',').toStdString(),
              "Item 0,Item 1,Item 2,End of Playlist,Created");
    EXPECT_EQ(test::dbfreadColumn(target, QStringLiteral("TITLE")).last().toStdString(), "Evening");
    EXPECT_EQ(disk.snapshot().at(QStringLiteral("NewPlaylist.dbf")), workingBytes);
    // Only the two tables exist afterwards, so the save leaves no extra file behind.
    EXPECT_EQ(disk.snapshot().size(), 2u);
}

} // namespace
} // namespace kelvo
