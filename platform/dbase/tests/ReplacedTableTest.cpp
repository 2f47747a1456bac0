#include "TestTables.h"
#include "platform/core/AtomicFile.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/TableCopy.h"
#include "platform/dbase/files/FileLock.h"

#include <QFile>
#include <QProcess>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo::dbase {
namespace {

using test::DataFolder;

// Another program copies a table over ours, as Runorder's New Playlist and
// Load do: a new file renamed into the path while this process has the old one open.
void replaceFromAnotherProcess(const QString& table, const QString& source)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(KELVO_DBASE_APPENDER, {table, source, "0", "replace"});
    ASSERT_TRUE(probe.waitForFinished(120000));
    ASSERT_EQ(probe.exitCode(), 0);
}

std::vector<QStringList> rows(int count)
{
    std::vector<QStringList> out;
    for (int i = 1; i <= count; ++i)
        out.push_back({QStringLiteral("Artist %1").arg(i), QStringLiteral("Title %1").arg(i)});
    return out;
}

struct Replaced
{
    DataFolder data;
    QString table = data.path("NewPlaylist.dbf");
    QString source = data.path("EmptyPlaylist.dbf");
    Cursor grid{data.session, "KELVODATA", "NewPlaylist.dbf"};
    Cursor player{data.session, "KELVODATA", "NewPlaylist.dbf"};
    QFile old{table};

    explicit Replaced(int newRows)
    {
        data.makeTable("NewPlaylist.dbf", rows(8));
        data.makeTable("EmptyPlaylist.dbf", rows(newRows));
        grid.open();
        grid.next();
        player.open();
        // The old file stays readable through this handle after the rename.
        EXPECT_TRUE(old.open(QIODevice::ReadOnly));
        replaceFromAnotherProcess(table, source);
    }
    QByteArray oldBytes()
    {
        old.seek(0);
        return old.readAll();
    }
};

// Every kind of write through a cursor whose file was replaced: refused
// naming the table, nothing lands in the old file or the new one, and the
// cursor shows the new file, where the next write lands.
TEST(ReplacedTableTest, AWriteIntoAReplacedTableIsRefusedAndTheNextLandsInTheNewFile)
{
    const std::pair<const char*, std::function<void(Cursor&)>> writes[] = {
        {"edit", [](Cursor& c) { c.setFieldText("ARTIST", "Edited"), c.post(); }},
        {"append", [](Cursor& c) { c.append(), c.setFieldText("ARTIST", "Added"), c.post(); }},
        {"delete", [](Cursor& c) { c.deleteRecord(); }},
        {"edit then move", [](Cursor& c) { c.setFieldText("ARTIST", "Edited"), c.next(); }},
        {"edit then refresh", [](Cursor& c) { c.setFieldText("ARTIST", "Edited"), c.refresh(); }},
        {"pack", [](Cursor& c) { c.table()->pack(); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        Replaced r(3);
        const QByteArray oldBefore = r.oldBytes();
        const QByteArray newBefore = readWholeFile(r.table);
        try {
            write(r.grid);
            ADD_FAILURE() << "the write was not refused";
        } catch (const TableReplaced& e) {
            EXPECT_TRUE(e.text().startsWith(
                QStringLiteral("The table NewPlaylist.dbf was replaced by another program")))
                << e.text().toStdString();
        }
        EXPECT_EQ(r.oldBytes(), oldBefore) << "nothing went into the old file";
        EXPECT_EQ(readWholeFile(r.table), newBefore) << "nor into the new one";
        if (QLatin1String(name) == QLatin1String("pack"))
            continue;
        ASSERT_TRUE(r.grid.isOpen());
        EXPECT_EQ(r.grid.recordCount(), 3u) << "the cursor shows the new file";
        EXPECT_EQ(r.grid.fieldText("ARTIST"), "Artist 1");

        r.grid.next();
        r.grid.setFieldText("ARTIST", "Edited");
        r.grid.post();
        Cursor fresh(r.data.session, QString(), r.table);
        fresh.open();
        EXPECT_EQ(test::visitForward(fresh), QStringList({"Artist 1", "Edited", "Artist 3"}));
        EXPECT_EQ(r.oldBytes(), oldBefore);
    }
}

// The other cursor of the process, which shared the old table, is refused too.
TEST(ReplacedTableTest, EveryCursorOfTheProcessOnTheOldFileIsRefused)
{
    Replaced r(0);
    const QByteArray newBefore = readWholeFile(r.table);
    EXPECT_THROW(r.grid.deleteRecord(), TableReplaced);
    r.player.append();
    r.player.setFieldText("ARTIST", "Logged");
    EXPECT_THROW(r.player.post(), TableReplaced);
    EXPECT_EQ(readWholeFile(r.table), newBefore);
    EXPECT_EQ(r.player.recordCount(), 0u);
    EXPECT_TRUE(r.player.isEmpty());
}

TEST(ReplacedTableTest, RefreshOpensTheFileAnotherProgramPutInPlaceAndSaysSo)
{
    Replaced r(3);
    EXPECT_TRUE(r.grid.refresh());
    EXPECT_EQ(test::visitForward(r.grid), QStringList({"Artist 1", "Artist 2", "Artist 3"}));
    EXPECT_FALSE(r.grid.refresh()) << "told once";
    // A file removed without a successor keeps its rows in view; writes are refused.
    ASSERT_TRUE(QFile::remove(r.table));
    EXPECT_FALSE(r.grid.refresh());
    EXPECT_EQ(r.grid.recordCount(), 3u);
    r.grid.first();
    r.grid.setFieldText("ARTIST", "Edited");
    EXPECT_THROW(r.grid.post(), TableReplaced);
    EXPECT_TRUE(r.grid.isOpen());
    EXPECT_EQ(r.grid.recordCount(), 3u);
}

// A copy over a table waits for a write another program has under way (its
// append lock): one that never ends leaves the table in its place, so the
// write cannot land in a file that is gone.
TEST(ReplacedTableTest, ACopyOverATableWaitsForAWriteUnderWay)
{
    DataFolder data;
    const QString table = data.path("NewPlaylist.dbf");
    const QString empty = data.path("EmptyPlaylist.dbf");
    data.makeTable("NewPlaylist.dbf", rows(8));
    data.makeTable("EmptyPlaylist.dbf", {});
    const QByteArray before = readWholeFile(table);
    QProcess holder;
    holder.start(KELVO_DBASE_APPENDER, {table, "Holder", "0", "stop"});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");

    EXPECT_THROW(copyTableFile(empty, table), TableLocked);
    EXPECT_EQ(readWholeFile(table), before);

    ::kill(pid_t(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(30000));
    copyTableFile(empty, table);
    EXPECT_EQ(readWholeFile(table), readWholeFile(empty));
}

} // namespace
} // namespace kelvo::dbase
