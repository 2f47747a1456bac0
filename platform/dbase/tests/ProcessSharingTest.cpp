#include "TestTables.h"
#include "platform/core/AtomicFile.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/tests/mdxcheck/MdxChecker.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace kelvo::dbase {
namespace {

using test::DataFolder;

// One appending process per label, all started before any is awaited.
void appendAtOnce(const QString& table, const QStringList& labels, int rows)
{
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
    EXPECT_EQ(c.recordCount(), 1u + 2 * kRows);
    std::map<QString, std::vector<int>> seen;
    for (c.first(); !c.eof(); c.next())
        seen[c.fieldText("ARTIST")].push_back(c.fieldText("TITLE").toInt());
    ASSERT_EQ(seen.size(), 3u);
    for (const char* label : {"left", "right"}) {
        const auto& numbers = seen[label];
        ASSERT_EQ(numbers.size(), std::size_t(kRows)) << label;
        for (int i = 0; i < kRows; ++i)
            EXPECT_EQ(numbers[std::size_t(i)], i) << label << " rows keep their own order";
    }
    const QByteArray file = readWholeFile(data.path("Shared.dbf"));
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
    const std::uint64_t before = c.table()->rowsRead();

    // It stays open, so it has not written the index anew: the order is this program's own.
    QProcess appender;
    appender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    appender.start(KELVO_DBASE_APPENDER, {table, "Artist 2500 and friends", "1", "hold"});
    ASSERT_TRUE(appender.waitForReadyRead(60000));
    ASSERT_EQ(appender.readLine().trimmed(), "open");
    c.refresh();

    EXPECT_EQ(c.recordCount(), kRows + 1);
    EXPECT_LT(c.table()->rowsRead() - before, 32u) << "only the new row and a few to place it";
    c.gotoBookmark({kRows + 1});
    c.prior();
    EXPECT_EQ(c.fieldText("ARTIST"), "Artist 2500");
    c.next();
    c.next();
    EXPECT_EQ(c.fieldText("ARTIST"), "Artist 2501");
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
        Table t(table, OpenMode::Shared, data.clock);
        for (int i = 0; i < 50; ++i) {
            QByteArray r = t.blankRecord();
            t.putFieldText(r, 0, QStringLiteral("Artist %1").arg(i % 7));
            t.appendRecord(r);
        }
        for (std::uint32_t recno = 2; recno <= 50; recno += 4)
            t.setDeleted(recno, true);
    }
    const QByteArray tableBefore = readWholeFile(table);
    const QByteArray indexBefore = readWholeFile(index);

    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
    EXPECT_THROW(mine.reindex(), TableInUse);
    EXPECT_EQ(readWholeFile(table), tableBefore);
    EXPECT_EQ(readWholeFile(index), indexBefore);
    EXPECT_EQ(mine.recordCount(), 50u);

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(60000));
    EXPECT_EQ(holder.exitCode(), 0);
    mine.pack();
    EXPECT_EQ(mine.recordCount(), 37u);
    const MdxCheckReport report = checkMdx(index, table);
    EXPECT_TRUE(report.ok()) << report.text().toStdString();
}

} // namespace
} // namespace kelvo::dbase
