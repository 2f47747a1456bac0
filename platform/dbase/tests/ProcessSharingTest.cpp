/*
 * Runs several processes against one table at the same time and checks that none of their appends,
 * edits or index writes is lost or blocked by another. Each test starts the helper program named
 * by KELVO_DBASE_APPENDER with a table path, a label, a row count and sometimes a mode. It then
 * reads the table, its index or its search column file in this process and compares row counts,
 * row order, file bytes and the rowsRead counter with what the other processes did. Modes that
 * hold the table print a line once ready, and the tests read that line before they act.
 */
#include "TestTables.h"
#include "platform/core/AtomicFile.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/files/PosixFile.h"
#include "platform/dbase/search/SearchColumns.h"
#include "platform/dbase/tests/mdxcheck/MdxChecker.h"

#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace kelvo::dbase {
namespace {

using test::DataFolder;

// One appending process per label, all started before any is awaited.
void appendAtOnce(const QString& table, const QStringList& labels, int rows)
{
    // Every writer is started before the first wait, so all of them append at the same time; each
    // then gets up to 120 s to exit with code 0.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString& label : labels) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(KELVO_DBASE_APPENDER, {table, label, QString::number(rows)});
        writers.push_back(std::move(p));
    }
    for (auto& p : writers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0);
    }
}

TEST(ProcessSharingTest, TwoProcessesAppendingAtOnceLoseNothing)
{
    DataFolder data;
    data.makeTable("Shared.dbf", {{"seed", "-1", ""}});
    constexpr int kRows = 2000;

    appendAtOnce(data.path("Shared.dbf"), {"left", "right"}, kRows);

    Cursor c(data.session, "KELVODATA", "Shared.dbf");
    c.open();
    EXPECT_TRUE(c.damageReport().isEmpty());
    // The seed row plus kRows from each writer: 4001 rows when kRows is 2000.
    EXPECT_EQ(c.recordCount(), 1u + 2 * kRows);
    std::map<QString, std::vector<int>> seen;
    for (c.first(); !c.eof(); c.next())
        seen[c.fieldText("ARTIST")].push_back(c.fieldText("TITLE").toInt());
    // Three artists: the seed row's, left and right; each writer's TITLE numbers must run from 0
    // to kRows - 1 in the order they were appended.
    ASSERT_EQ(seen.size(), 3u);
    for (const char* label : {"left", "right"}) {
        const auto& numbers = seen[label];
        ASSERT_EQ(numbers.size(), std::size_t(kRows)) << label;
        for (int i = 0; i < kRows; ++i)
            EXPECT_EQ(numbers[std::size_t(i)], i) << label << " rows keep their own order";
    }
    const QByteArray file = readWholeFile(data.path("Shared.dbf"));
    // Traced for kRows 2000: a 32-byte header, three 32-byte field descriptors and a terminator
    // byte make 129 bytes, the 4001 rows of 73 bytes each add 292073, and one end-of-file byte
    // closes the file, 292203 bytes in all.
    EXPECT_EQ(file.size(), 32 + 3 * 32 + 1 + (1 + 2 * kRows) * 73 + 1);
    EXPECT_EQ(file.back(), 0x1A);
}

const IndexTags kArtistTag = {{"ARTIST", "ARTIST", MdxKeyType::Character, 30, false, false}};

// Each process rewrites the index when it closes the table; the last one
// writes every row the file holds, whoever appended it.
TEST(ProcessSharingTest, ProcessesAppendingToAnIndexedTableLeaveAValidIndex)
{
    DataFolder data;
    data.session.createTable(data.path("Shared.dbf"),
                             {{"ARTIST", 'C', 30, 0}, {"TITLE", 'C', 30, 0}}, kArtistTag);
    constexpr int kRows = 400;
    appendAtOnce(data.path("Shared.dbf"), {"left", "right", "middle"}, kRows);
    const MdxCheckReport report = checkMdx(data.path("SHARED.mdx"), data.path("Shared.dbf"));
    ASSERT_TRUE(report.ok()) << report.text().toStdString();
    // One key per appended row, 1200 for three writers of 400 each; the table starts empty.
    EXPECT_EQ(report.tagNamed("ARTIST")->keyCount, 3 * kRows);
}

// The other program's rows are merged into the order this program keeps: the
// refresh reads them and no others.
TEST(ProcessSharingTest, ARowAnotherProcessAppendedAppearsAfterRefreshReadingOnlyThatRow)
{
    DataFolder data;
    const QString table = data.path("LyoDat.dbf");
    data.session.createTable(table, {{"ARTIST", 'C', 30, 0}, {"TITLE", 'C', 30, 0}}, kArtistTag);
    constexpr std::uint32_t kRows = 5000;
    {
        // Rows are written straight through a Table before any cursor opens; the four-digit ARTIST
        // number comes from (i * 7919) % kRows, so file order is not ARTIST order, and row 2, for
        // example, holds Artist 2919.
        Table t(table, OpenMode::Shared, data.clock);
        for (std::uint32_t i = 0; i < kRows; ++i) {
            QByteArray r = t.blankRecord();
            t.putFieldText(r, 0,
                           QStringLiteral("Artist %1").arg((i * 7919) % kRows, 4, 10, QChar('0')));
            t.appendRecord(r);
        }
    }
    Cursor c(data.session, QString(), table);
    c.setIndexName("ARTIST");
    c.open();
    ASSERT_EQ(c.recordCount(), kRows);
    // rowsRead is taken before the refresh, so the difference below counts only what the refresh
    // read.
    const std::uint64_t before = c.table()->rowsRead();

    // It stays open, so it has not written the index anew: the order is this program's own.
    QProcess appender;
    appender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The helper appends one row, "Artist 2500 and friends", prints "open" and keeps the table
    // open until its standard input closes.
    appender.start(KELVO_DBASE_APPENDER, {table, "Artist 2500 and friends", "1", "hold"});
    ASSERT_TRUE(appender.waitForReadyRead(60000));
    ASSERT_EQ(appender.readLine().trimmed(), "open");
    c.refresh();

    EXPECT_EQ(c.recordCount(), kRows + 1);
    EXPECT_LT(c.table()->rowsRead() - before, 32u) << "only the new row and a few to place it";
    // The new row is record kRows + 1; in ARTIST order it falls after Artist 2500 and before
    // Artist 2501, so one prior and two nexts starting from it land on those two rows.
    c.gotoBookmark({kRows + 1});
    c.prior();
    EXPECT_EQ(c.fieldText("ARTIST"), "Artist 2500");
    c.next();
    c.next();
    EXPECT_EQ(c.fieldText("ARTIST"), "Artist 2501");
    // Closing its standard input lets the holding helper close the table and exit.
    appender.closeWriteChannel();
    ASSERT_TRUE(appender.waitForFinished(60000));
    EXPECT_EQ(appender.exitCode(), 0);
}

TEST(ProcessSharingTest, PackWhileAnotherProcessHoldsTheTableFailsAndChangesNothing)
{
    DataFolder data;
    const QString table = data.path("LyoDat.dbf");
    const QString index = data.path("LYODAT.mdx");
    data.session.createTable(table, {{"ARTIST", 'C', 30, 0}, {"TITLE", 'C', 30, 0}}, kArtistTag);
    {
        // 50 rows with ARTIST values Artist 0 to Artist 6; records 2, 6, ..., 50 are marked
        // deleted, 13 in all, so a pack would leave 37 rows.
        Table t(table, OpenMode::Shared, data.clock);
        for (int i = 0; i < 50; ++i) {
            QByteArray r = t.blankRecord();
            t.putFieldText(r, 0, QStringLiteral("Artist %1").arg(i % 7));
            t.appendRecord(r);
        }
        for (std::uint32_t recno = 2; recno <= 50; recno += 4)
            t.setDeleted(recno, true);
    }
    // Byte copies of both files, to show that the refused pack and reindex write nothing.
    const QByteArray tableBefore = readWholeFile(table);
    const QByteArray indexBefore = readWholeFile(index);

    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With zero rows to append, the helper in hold mode only keeps the table open.
    holder.start(KELVO_DBASE_APPENDER, {table, "holder", "0", "hold"});
    ASSERT_TRUE(holder.waitForReadyRead(60000));
    ASSERT_EQ(holder.readLine().trimmed(), "open");

    Table mine(table, OpenMode::Shared, data.clock);
    try {
        mine.pack();
        ADD_FAILURE() << "the pack ran while another process held the table";
    } catch (const TableInUse& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Table in use: LyoDat.dbf is open in another program. "
                                           "Close it there and try again."));
    }
    // reindex is refused the same way; neither call may change the table bytes, the index bytes or
    // the record count.
    EXPECT_THROW(mine.reindex(), TableInUse);
    EXPECT_EQ(readWholeFile(table), tableBefore);
    EXPECT_EQ(readWholeFile(index), indexBefore);
    EXPECT_EQ(mine.recordCount(), 50u);

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(60000));
    EXPECT_EQ(holder.exitCode(), 0);
    // With the holder gone the pack runs, leaving 37 rows and an index that checkMdx accepts.
    mine.pack();
    EXPECT_EQ(mine.recordCount(), 37u);
    const MdxCheckReport report = checkMdx(index, table);
    EXPECT_TRUE(report.ok()) << report.text().toStdString();
}

void runProbe(const QString& table, const QStringList& args)
{
    // Runs the helper to its end and fails the test unless it exits with 0 within 120 s.
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(KELVO_DBASE_APPENDER, QStringList{table} + args);
    ASSERT_TRUE(probe.waitForFinished(120000));
    ASSERT_EQ(probe.exitCode(), 0);
}

// Inode and size of a file; the inode shows whether a file was grown in place or replaced by a new
// one.
struct FileState
{
    ino_t inode = 0;
    off_t size = 0;
};

FileState fileState(const QString& path)
{
    struct stat st
    {
    };
    // A missing file yields inode 0 and size 0.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_ino, st.st_size};
}

// Another program appends and edits while this one searches: the next search
// sees every change, reads only the changed rows, and adds them to the search
// column file instead of building it anew; a program started afterwards
// reads none of the table's rows.
TEST(ProcessSharingTest, AnotherProcessesAppendsAndEditsReachTheSearchColumnsWithoutARebuild)
{
    DataFolder data;
    const QString table = data.path("LyoDat.dbf");
    const QString columns = SearchColumns::pathFor(table);
    const SearchColumnFields searched = {{"TITLE", "ARTIST"}, {}};
    data.session.createTable(table, {{"ARTIST", 'C', 30, 0}, {"TITLE", 'C', 30, 0}}, kArtistTag);
    constexpr std::uint32_t kRows = 20000;
    // Artist numbers run from 0 to 1999, so many rows share an artist, and no starting row begins
    // with "another".
    const auto artistOf = [](std::uint32_t i) {
        return QStringLiteral("Artist %1").arg((i * 7919) % 2000);
    };
    {
        Table t(table, OpenMode::Shared, data.clock);
        for (std::uint32_t i = 0; i < kRows; ++i) {
            QByteArray r = t.blankRecord();
            t.putFieldText(r, 0, artistOf(i));
            t.putFieldText(r, 1, QStringLiteral("Title %1").arg(i));
            t.appendRecord(r);
        }
    }
    Cursor c(data.session, QString(), table);
    c.setIndexName("ARTIST");
    c.setSearchColumns(searched);
    c.open();
    c.setCaseInsensitive(true);
    // The count is taken once while the search column file is still being built in the background
    // and again after waitForBuild, and exactly one build must be recorded.
    c.setFilter(Filter::beginsWith("ARTIST", "another"));
    c.setFiltered(true);
    EXPECT_EQ(c.recordCount(), 0u);
    c.table()->searchColumns()->waitForBuild();
    c.setFilter(Filter::beginsWith("ARTIST", "another"));
    EXPECT_EQ(c.recordCount(), 0u);
    const SearchColumns& search = *c.table()->searchColumns();
    ASSERT_EQ(search.builds(), 1u);
    // Inode and size of the built file, so that an extension in place can be told apart from a new
    // build.
    const FileState built = fileState(columns);

    // The helper appends 1000 rows of "Another Program" and exits before the refresh.
    runProbe(table, {"Another Program", "1000"});
    std::uint64_t before = c.table()->rowsRead();
    c.refresh();
    EXPECT_EQ(c.recordCount(), 1000u);
    const std::uint64_t read = c.table()->rowsRead() - before;
    // The bounds allow each new row to be read twice with ten to spare; reading all 21000 rows
    // would break the upper bound.
    EXPECT_GE(read, 1000u);
    EXPECT_LT(read, 2010u) << "the new rows, for the pass and for the file";
    EXPECT_EQ(c.fieldText("ARTIST"), "Another Program");
    EXPECT_EQ(search.builds(), 1u);
    EXPECT_EQ(search.extensions(), 1u);
    const FileState extended = fileState(columns);
    EXPECT_EQ(extended.inode, built.inode) << "extended in place, not replaced";
    EXPECT_GT(extended.size, built.size);
    EXPECT_LT(extended.size - built.size, 1000 * 48) << "about the new rows' bytes";

    // Edit mode rewrites ARTIST on records 1 to 5 as "Edited Elsewhere".
    runProbe(table, {"Edited Elsewhere", "5", "edit"});
    before = c.table()->rowsRead();
    c.refresh();
    c.setFilter(Filter::equals("ARTIST", "edited elsewhere"));
    // equals compares case-insensitively here, so the lower-case constant finds the five edited
    // rows.
    EXPECT_EQ(c.recordCount(), 5u);
    EXPECT_LT(c.table()->rowsRead() - before, 20u)
        << "the five rows, for the pass and for the file";
    EXPECT_EQ(*c.visibleRows(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    // The 1000 appended rows still match, and the edits caused neither a rebuild nor a new file.
    c.setFilter(Filter::beginsWith("ARTIST", "another"));
    EXPECT_EQ(c.recordCount(), 1000u);
    EXPECT_EQ(search.builds(), 1u);
    EXPECT_EQ(fileState(columns).inode, built.inode);

    // A new Session, as a program started later would open it, reads aliases from the suite root
    // and opens the same table with the same searched fields.
    Session later(AliasStore::inSuiteRoot(kelvo::test::suiteRoot()), data.clock);
    Cursor l(later, QString(), table);
    l.setSearchColumns(searched);
    l.open();
    before = l.table()->rowsRead();
    l.setCaseInsensitive(true);
    std::uint32_t startingWith19 = 0;
    // Starts at 5 because records 1 to 5 now hold Edited Elsewhere; the count uses the same prefix
    // test, so Artist 19, 190 to 199 and 1900 to 1999 all count.
    for (std::uint32_t i = 5; i < kRows; ++i)
        startingWith19 += artistOf(i).startsWith("Artist 19") ? 1 : 0;
    for (const auto& [artist, count] : {std::pair{"another", 1000u}, std::pair{"edited", 5u},
                                        std::pair{"artist 19", startingWith19}}) {
        l.setFilter(Filter::beginsWith("ARTIST", artist));
        l.setFiltered(true);
        EXPECT_EQ(l.recordCount(), count) << artist;
    }
    // Fewer than ten table rows are read and nothing is built: the counts come from the search
    // column file that the first cursor built and extended.
    EXPECT_LT(l.table()->rowsRead() - before, 10u);
    EXPECT_EQ(l.table()->searchColumns()->builds(), 0u);
}

// An indexed table of rows written in one go: appends through the table
// layer would take a while at this size.
void writeIndexedTable(DataFolder& data, const QString& table, std::uint32_t rows)
{
    data.session.createTable(table, {{"ARTIST", 'C', 30, 0}, {"TITLE", 'C', 30, 0}}, kArtistTag);
    {
        PosixFile file(table, true);
        // 97 bytes: the 32-byte header, two 32-byte field descriptors and the terminator byte;
        // each row below is 61 bytes, a blank deletion flag and two 30-byte fields.
        QByteArray header = file.read(0, 32 + 2 * 32 + 1);
        QByteArray body;
        for (std::uint32_t i = 0; i < rows; ++i)
            body += ' ' +
                    QByteArray("Artist ")
                        .append(QByteArray::number((i * 7919) % rows))
                        .leftJustified(30, ' ') +
                    QByteArray::number(i).leftJustified(30, ' ');
        // The rows and the end-of-file byte are written after the header first, and the header
        // with its new record count is written last.
        stampRecordCount(header, rows);
        file.write(header.size(), body + QByteArray(1, kEndOfFile));
        file.write(0, header);
    }
    // Reindex builds the ARTIST tag for rows that were written without it.
    Table(table, OpenMode::Shared, data.clock).reindex();
}

// Another program's appends and edits go on while this one saves its index
// again and again: none is refused or lost, and the index that stays holds
// every row.
TEST(ProcessSharingTest, WritesOfOtherProcessesWhileAnIndexIsSavedAreNeitherRefusedNorLost)
{
    // A real clock, so lock waits in this process pass in real time while the helpers write.
    const SystemClock realTime;
    DataFolder data(realTime);
    const QString table = data.path("LyoDat.dbf");
    constexpr std::uint32_t kRows = 200000;
    constexpr int kWrites = 2000;
    writeIndexedTable(data, table, kRows);
    const std::shared_ptr<Table> mine = data.session.openTable(table, OpenMode::Shared);
    std::vector<std::unique_ptr<QProcess>> others;
    // One helper appends kWrites rows of "Other append"; the other rewrites ARTIST on records 1 to
    // kWrites as "Other edit".
    for (const QString& mode : {QStringLiteral("append"), QStringLiteral("edit")}) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args = {table, "Other " + mode, QString::number(kWrites)};
        if (mode == QLatin1String("edit"))
            args << mode;
        p->start(KELVO_DBASE_APPENDER, args);
        others.push_back(std::move(p));
    }
    for (auto& p : others)
        ASSERT_TRUE(p->waitForStarted(60000));
    // Counts how each save ended; at least one save must end Saved or Changed.
    std::map<IndexSaveOutcome, int> outcomes;
    std::uint32_t own = 0;
    // Each save reads every row: the others write meanwhile.
    while (own < 10) {
        QByteArray row = mine->blankRecord();
        mine->putFieldBytes(row, 0, "Mine " + QByteArray::number(own++));
        mine->appendRecord(row);
        mine->saveIndex();
        ++outcomes[mine->lastIndexSave().outcome];
    }
    for (auto& p : others) {
        // waitForFinished fails on a process that has already ended, so it is called only on one
        // that is still running.
        if (p->state() != QProcess::NotRunning) {
            ASSERT_TRUE(p->waitForFinished(120000));
        }
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << "a write was refused";
    }
    EXPECT_GT(outcomes[IndexSaveOutcome::Saved] + outcomes[IndexSaveOutcome::Changed], 0);

    mine->reload();
    // Every row: the kRows written first, the kWrites the helper appended, and the own rows
    // appended here.
    ASSERT_EQ(mine->recordCount(), kRows + kWrites + own);
    int appended = 0;
    // Only appended rows lie past kRows; the helper's rows are picked out by ARTIST, so this
    // process's Mine rows are not counted.
    for (std::uint32_t recno = kRows + 1; recno <= mine->recordCount(); ++recno)
        appended += mine->rowFieldText(recno, 0) == QLatin1String("Other append") ? 1 : 0;
    EXPECT_EQ(appended, kWrites);
    for (std::uint32_t recno = 1; recno <= kWrites; ++recno)
        ASSERT_EQ(mine->rowFieldText(recno, 0), "Other edit") << recno;
    QByteArray row = mine->blankRecord();
    mine->putFieldBytes(row, 0, "Last");
    mine->appendRecord(row);
    // A last save after everything has settled must index every row: 202011 keys.
    mine->saveIndex();
    const MdxCheckReport report = checkMdx(data.path("LYODAT.mdx"), table);
    ASSERT_TRUE(report.ok()) << report.text().toStdString();
    EXPECT_EQ(report.tagNamed("ARTIST")->keyCount, int(kRows + kWrites + own + 1));
}

// A program killed while it writes an index leaves its temporary file; the
// next open for writing removes it, but never while its writer runs.
TEST(ProcessSharingTest, AnIndexFileOfAKilledWriterIsRemovedByTheNextOpen)
{
    DataFolder data;
    const QString table = data.path("LyoDat.dbf");
    data.session.createTable(table, {{"ARTIST", 'C', 30, 0}}, kArtistTag);
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Orphan mode prints the path of the temporary index file it has started; the file's name
    // carries the helper's process id.
    writer.start(KELVO_DBASE_APPENDER, {table, "x", "0", "orphan"});
    ASSERT_TRUE(writer.waitForReadyRead(60000));
    const QString temp = QString::fromLocal8Bit(writer.readLine().trimmed());
    ASSERT_TRUE(QFileInfo(temp).fileName().startsWith(
        QStringLiteral("LYODAT.mdx.tmp-%1-").arg(writer.processId())));

    {
        // Opening the table while the helper still runs must leave its temporary file in place.
        Table stillWriting(table, OpenMode::Shared, data.clock);
    }
    EXPECT_TRUE(QFileInfo::exists(temp)) << "the file of a writer that runs stays";

    // After the kill, the same open removes the leftover file.
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(60000));
    {
        Table afterKill(table, OpenMode::Shared, data.clock);
    }
    EXPECT_FALSE(QFileInfo::exists(temp));
}

// A program that must never stall tries another program's lock once: the
// try costs no wait and leaves the table's own wait as it was for everyone
// else; a WriteHold keeps the append lock across several writes, which then
// wait for nothing, and no other program gets it in between.
TEST(ProcessSharingTest, OneTryOfAHeldLockWaitsForNothingAndAWriteHoldKeepsTheLock)
{
    DataFolder data;
    data.makeTable("Held.dbf", {{"one", "1", ""}, {"two", "2", ""}});
    Cursor c(data.session, "KELVODATA", "Held.dbf");
    c.open();
    QProcess holder;
    // Stop mode takes the table's lock and then prints "locked".
    holder.start(KELVO_DBASE_APPENDER, {data.path("Held.dbf"), "Holder", "0", "stop"});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");
    const std::int64_t start = data.clock.nowMs();
    // A wait of 0 tries once: reload, WriteHold and open each throw TableLocked at once, and the
    // clock does not move.
    EXPECT_THROW(c.table()->reload(0), TableLocked);
    EXPECT_THROW(Table::WriteHold(*c.table(), 0), TableLocked);
    Cursor other(data.session, "KELVODATA", "Held.dbf");
    EXPECT_THROW(other.open(0), TableLocked);
    EXPECT_EQ(data.clock.nowMs(), start);
    // Without an argument, reload waits the table's whole kLockWaitMs before it throws.
    EXPECT_THROW(c.table()->reload(), TableLocked);
    EXPECT_GE(data.clock.nowMs() - start, kLockWaitMs) << "the table's own wait is kept";
    ::kill(pid_t(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(30000));

    // A second open of the same file, used to probe the append lock from outside the Table.
    const PosixFile outsider(data.path("Held.dbf"), true);
    {
        // The lock stays held for the whole scope, across both posts and the reload, and the
        // outsider cannot take it between the writes.
        const Table::WriteHold hold(*c.table(), 0);
        for (const char* artist : {"first", "second"}) {
            c.setFieldText("ARTIST", artist);
            c.post();
            c.next();
            EXPECT_FALSE(tryLockRange(outsider.fd(), LockKind::Exclusive, kAppendLockOffset, 1))
                << "held between the writes";
        }
        c.table()->reload();
    }
    // Once the hold is destroyed, the outsider can take the lock.
    EXPECT_TRUE(tryLockRange(outsider.fd(), LockKind::Exclusive, kAppendLockOffset, 1));
    EXPECT_EQ(test::visitForward(c), QStringList({"first", "second"}));
}

} // namespace
} // namespace kelvo::dbase
