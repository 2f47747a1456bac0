/*
 * Tests that a cursor's ARTIST order keeps matching the table file while it changes, and that
 * keeping it in step reads few rows. The changes come from this program, from another Session
 * standing for another program, or from another tool. Each test builds a Library table, opens a
 * Cursor on the ARTIST index, changes rows, then compares visibleRows with artistOrderOf, an order
 * worked out directly from the file's bytes. Table::rowsRead counts rows read, so its difference
 * across a refresh, reopen or write bounds the work done. The index tests also require the LIB.mdx
 * left after closing to pass checkMdx and be stamped.
 */
#include "TestTables.h"
#include "platform/core/AtomicFile.h"
#include "platform/dbase/mdx/MdxReader.h"
#include "platform/dbase/mdx/MdxWriter.h"
#include "platform/dbase/tests/mdxcheck/MdxChecker.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace kelvo::dbase {
namespace {

using test::DataFolder;

// The record length is 61: a deletion flag, then ARTIST at byte 1 and TITLE at byte 31, each 30
// bytes. kArtistOffset and kArtistLength must match this layout.
const FieldDefs kRefreshFields = {{QStringLiteral("ARTIST"), 'C', 30, 0},
                                  {QStringLiteral("TITLE"), 'C', 30, 0}};
// One character-key tag on ARTIST, 30 bytes wide like its field.
const IndexTags kRefreshArtistTag = {{"ARTIST", "ARTIST", MdxKeyType::Character, 30, false, false}};
constexpr int kArtistOffset = 1;
constexpr int kArtistLength = 30;

// Few names for many rows, so ties by record number are everywhere.
QString artistName(std::uint32_t i)
{
    // Upper- and lower-case ABBA and a Latin-1 é make the key order depend on the stored bytes.
    static const char* names[] = {"ABBA", "Beatles", "Caf\xe9 Noir", "Doors", "abba", "Zappa"};
    // Multiplying by 7919 scatters the names. 7919 mod 6 is 5, so row 1 gets Zappa, row 2 gets
    // abba (10 mod 6 = 4) and row 3 gets Doors (15 mod 6 = 3).
    return QString::fromLatin1(names[(i * 7919) % std::size(names)]);
}

// The live rows of a table file in ARTIST order, worked out from its bytes
// here: the key bytes as stored, then the record number.
std::vector<std::uint32_t> artistOrderOf(const QString& path)
{
    const QByteArray file = readWholeFile(path);
    // These are the dBASE header fields, all little-endian: record count at byte 4, header length
    // at 8 and record length at 10.
    const auto headerLength = qFromLittleEndian<quint16>(file.constData() + 8);
    const auto recordLength = qFromLittleEndian<quint16>(file.constData() + 10);
    const auto headerCount = qFromLittleEndian<quint32>(file.constData() + 4);
    // The header count is capped at the whole records the file holds, so a file cut short yields
    // only rows that exist.
    const auto rows = std::min<qsizetype>(headerCount, (file.size() - headerLength) / recordLength);
    std::vector<std::pair<QByteArray, std::uint32_t>> keys;
    for (qsizetype i = 0; i < rows; ++i) {
        const char* row = file.constData() + headerLength + i * recordLength;
        // Rows marked '*' are deleted and are left out of the order.
        if (*row != '*')
            keys.emplace_back(QByteArray(row + kArtistOffset, kArtistLength), std::uint32_t(i + 1));
    }
    // Pairs sort by key bytes first and record number second, so equal artists stay in record
    // order.
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> order;
    for (const auto& key : keys)
        order.push_back(key.second);
    return order;
}

std::vector<std::uint32_t> visibleOrder(const Cursor& cursor)
{
    return *cursor.visibleRows();
}

// A table of rows artists and titles, written by a session of its own.
struct Library : DataFolder
{
    // Creates the table with the given tags, then appends rows 1 to rows straight through a Table
    // rather than a Cursor, each with artistName(i) and "Title i".
    explicit Library(const QString& name, std::uint32_t rows, const IndexTags& tags = {})
        : DataFolder(name)
    {
        session.createTable(table, kRefreshFields, tags);
        Table t(table, OpenMode::Shared, clock);
        for (std::uint32_t i = 1; i <= rows; ++i) {
            QByteArray r = t.blankRecord();
            t.putFieldText(r, 0, artistName(i));
            t.putFieldText(r, 1, QStringLiteral("Title %1").arg(i));
            t.appendRecord(r);
        }
    }

    // Another program: its own session, its own opens of the file.
    Session otherProgram() const
    {
        // A new Session over the same suite root and the same clock, so its opens of the file are
        // separate from session's.
        return Session(AliasStore::inSuiteRoot(kelvo::test::suiteRoot()), clock);
    }

    // Initialised after the DataFolder base is built, so path() already knows the folder.
    QString table = path(QStringLiteral("Lib.dbf"));
};

struct OtherChange
{
    const char* name;
    std::function<void(Cursor&)> change;
    // Whether the refresh may read only the changed rows (and a few more to
    // place them), or reads them all because more changed than the file's
    // change journal remembers.
    bool onlyChangedRows;
};

TEST(TableRefreshTest, AnotherProgramsChangesReachTheOrderReadingOnlyTheChangedRows)
{
    // Builds a change that goes to row recno, sets its artist and posts.
    const auto editArtist = [](std::uint32_t recno, const char* artist) {
        return [=](Cursor& c) {
            c.gotoBookmark({recno});
            c.setFieldText("ARTIST", artist);
            c.post();
        };
    };
    // The cases allowed to read only changed rows touch one to three rows. The last one edits
    // five, which the test requires to rebuild the whole order.
    const std::vector<OtherChange> cases = {
        {"one artist edited", editArtist(17, "Aardvark"), true},
        {"two artists edited",
         [&](Cursor& c) {
             editArtist(5, "Zz Top")(c);
             editArtist(400, "ABBA")(c);
         },
         true},
        {"a title edited",
         [](Cursor& c) {
             c.gotoBookmark({9});
             c.setFieldText("TITLE", "Retitled");
             c.post();
         },
         true},
        {"a row deleted",
         [](Cursor& c) {
             c.gotoBookmark({33});
             c.deleteRecord();
         },
         true},
        {"rows appended",
         [](Cursor& c) {
             for (const char* artist : {"Beatles", "Aaron", "Zorn"}) {
                 c.append();
                 c.setFieldText("ARTIST", artist);
                 c.post();
             }
         },
         true},
        {"five artists edited",
         [&](Cursor& c) {
             for (std::uint32_t recno : {1, 50, 100, 150, 200})
                 editArtist(recno, "Mingus")(c);
         },
         false},
    };
    constexpr std::uint32_t kRows = 600;
    for (const OtherChange& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Each case gets a folder named after it, with spaces as underscores, so the cases share
        // no files.
        Library lib(QString::fromLatin1(tc.name).replace(' ', '_'), kRows);
        Cursor mine(lib.session, QString(), lib.table);
        mine.setIndexName("ARTIST");
        mine.open();
        // Before the other program writes, the order read at open must already match the file.
        ASSERT_EQ(visibleOrder(mine), artistOrderOf(lib.table));

        Session other = lib.otherProgram();
        Cursor theirs(other, QString(), lib.table);
        theirs.open();
        tc.change(theirs);

        // rowsRead is sampled around the refresh and the recordCount after it, so any reading the
        // new order needs is counted.
        const std::uint64_t before = mine.table()->rowsRead();
        mine.refresh();
        mine.recordCount();
        const std::uint64_t read = mine.table()->rowsRead() - before;
        EXPECT_EQ(visibleOrder(mine), artistOrderOf(lib.table));
        // A handful of changes must read fewer than 64 rows; a rebuild reads at least all 600.
        if (tc.onlyChangedRows)
            EXPECT_LT(read, 64u) << "a refresh read " << read << " rows";
        else
            EXPECT_GE(read, kRows) << "the order is built again";
    }
}

TEST(TableRefreshTest, WritesOfThisProgramMoveOnlyTheirRowsInTheOrder)
{
    constexpr std::uint32_t kRows = 2000;
    Library lib(QStringLiteral("own"), kRows);
    Cursor c(lib.session, QString(), lib.table);
    c.setIndexName("ARTIST");
    c.open();
    // A fixed seed gives the same 300 steps on every run.
    std::mt19937 random(7);
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        c.first();
        c.moveBy(int(random() % 1500));
        const std::uint64_t before = c.table()->rowsRead();
        // Five kinds of write: delete, append, undelete a random record through the Table,
        // retitle, and change the artist with a digit suffix so that new keys appear.
        switch (random() % 5) {
        case 0:
            c.deleteRecord();
            break;
        case 1:
            c.append();
            c.setFieldText("ARTIST", artistName(random()));
            c.post();
            break;
        case 2:
            c.table()->setDeleted(1 + random() % kRows, false);
            break;
        case 3:
            c.setFieldText("TITLE", QStringLiteral("Retitled %1").arg(step));
            c.post();
            break;
        default:
            c.setFieldText("ARTIST", artistName(random()) + QString::number(step % 3));
            c.post();
        }
        c.recordCount();
        // Each write, plus the recordCount after it, must read fewer than 100 rows, so rows move
        // in the order one by one instead of all 2000 being sorted.
        ASSERT_LT(c.table()->rowsRead() - before, 100u) << "no row moves by sorting them all";
    }
    EXPECT_EQ(visibleOrder(c), artistOrderOf(lib.table));
}

struct OpenCase
{
    const char* name;
    // What happens to the table and its index before this program opens it.
    std::function<void(Library&, Session& other, std::optional<Cursor>& theirs)> before;
    bool sorted; // the open reads every row to sort them
};

TEST(TableRefreshTest, ACurrentProductionIndexGivesTheOrderWithoutReadingTheRows)
{
    // Opens the other session's cursor into theirs and lets write change the table through it.
    // theirs stays open until the case's checks are done.
    const auto otherProgramWrites = [](const std::function<void(Cursor&)>& write) {
        return [=](Library& lib, Session& other, std::optional<Cursor>& theirs) {
            theirs.emplace(other, QString(), lib.table);
            theirs->open();
            write(*theirs);
        };
    };
    // A saved index, or one with rows only appended, leaves the order readable from the index. A
    // changed key, or an index written here by MdxWriter, makes the open read and sort every row.
    const std::vector<OpenCase> cases = {
        {"index as this suite saved it", [](Library&, Session&, std::optional<Cursor>&) {}, false},
        {"rows another program appended and has not indexed yet", otherProgramWrites([](Cursor& c) {
             for (const char* artist : {"Zappa", "Aaron"}) {
                 c.append();
                 c.setFieldText("ARTIST", artist);
                 c.post();
             }
         }),
         false},
        {"an artist another program changed and has not indexed yet",
         otherProgramWrites([](Cursor& c) {
             c.setFieldText("ARTIST", "Aardvark");
             c.post();
         }),
         true},
        {"an index another tool wrote",
         [](Library& lib, Session&, std::optional<Cursor>&) {
             MdxWriter writer(QStringLiteral("LIB"), QDate(2026, 1, 2));
             MdxKeyList keys(kRefreshArtistTag.front());
             const QByteArray file = readWholeFile(lib.table);
             for (std::uint32_t recno : artistOrderOf(lib.table))
                 keys.appendField(QByteArrayView(file).sliced(97 + 61 * (recno - 1) + 1, 30),
                                  recno);
             writer.addTag(kRefreshArtistTag.front(), std::move(keys));
             writer.write(lib.path(QStringLiteral("LIB.mdx")));
         },
         true},
    };
    constexpr std::uint32_t kRows = 500;
    for (const OpenCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        Library lib(QString::fromLatin1(tc.name).replace(' ', '_'), kRows, kRefreshArtistTag);
        Session other = lib.otherProgram();
        std::optional<Cursor> theirs;
        tc.before(lib, other, theirs);

        {
            Cursor mine(lib.session, QString(), lib.table);
            mine.setIndexName("ARTIST");
            mine.open();
            mine.recordCount();
            // Reading at least 500 rows means the open sorted them all, and this must agree with
            // the case's sorted flag.
            EXPECT_EQ(mine.table()->rowsRead() >= kRows, tc.sorted)
                << "the open read " << mine.table()->rowsRead() << " rows";
            EXPECT_EQ(visibleOrder(mine), artistOrderOf(lib.table));
        }
        // Closes the other program's cursor, so its table is closed too before the index saves are
        // awaited.
        theirs.reset();
        // Closed tables' indexes are saved on threads of their own; the programs' ends wait.
        const QStringList failures = lib.session.finishIndexSaves() + other.finishIndexSaves();
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
        // Whoever closed last left an index dBASE tools can use, stamped for the next open.
        const MdxCheckReport report = checkMdx(lib.path(QStringLiteral("LIB.mdx")), lib.table);
        EXPECT_TRUE(report.ok()) << report.text().toStdString();
        EXPECT_TRUE(MdxReader::open(lib.path(QStringLiteral("LIB.mdx"))).header().stamp);
        Cursor next(lib.session, QString(), lib.table);
        next.setIndexName("ARTIST");
        next.open();
        // With the saved and stamped index, the next open must read fewer than 10 rows.
        EXPECT_LT(next.table()->rowsRead(), 10u);
    }
}

TEST(TableRefreshTest, RowsAnotherToolCutAwayInPlaceReadAsGoneUntilTheRefresh)
{
    constexpr std::uint32_t kRows = 3000;
    Library lib(QStringLiteral("cut"), kRows);
    Cursor plain(lib.session, QString(), lib.table);
    Cursor ordered(lib.session, QString(), lib.table);
    ordered.setIndexName("ARTIST");
    plain.open();
    ordered.open();
    ordered.last();

    // Many pages of the file are gone: reading them in place would be a bus error.
    QFile file(lib.table);
    // Cuts the file down to its header and first 10 rows while both cursors have the 3000-row
    // table open.
    ASSERT_TRUE(file.resize(32 + 2 * 32 + 1 + 10 * 61));

    plain.setFilter(Filter::beginsWith("TITLE", "Title"));
    plain.setFiltered(true);
    // Filtering and walking in place must see at most the 10 remaining rows.
    EXPECT_LE(plain.recordCount(), 10u);
    plain.setFiltered(false);
    EXPECT_LE(test::visitForward(plain).size(), 10);
    ordered.first();
    for (int i = 0; i < 20 && !ordered.eof(); ++i)
        ordered.next();
    // The appended row must go right after the 10 remaining rows, so after the refresh the plain
    // cursor counts 11 and ends on it.
    ordered.append();
    ordered.setFieldText("ARTIST", "After the cut");
    ordered.post();

    plain.refresh();
    EXPECT_EQ(plain.recordCount(), 11u);
    EXPECT_EQ(test::visitForward(plain).last(), "After the cut");
    EXPECT_EQ(visibleOrder(ordered), artistOrderOf(lib.table));
}

TEST(TableRefreshTest, ReopeningAnUnchangedTableReadsNothingAndAChangedOneOnlyTheChange)
{
    constexpr std::uint32_t kRows = 1000;
    Library lib(QStringLiteral("reopen"), kRows, kRefreshArtistTag);
    Cursor c(lib.session, QString(), lib.table);
    c.setIndexName("ARTIST");
    c.open();
    c.last();
    const Table* table = c.table();

    // Baseline for counting the rows the reopen reads.
    std::uint64_t before = table->rowsRead();
    c.reopen();
    EXPECT_EQ(c.table(), table) << "the same file: the same table, nothing read again";
    EXPECT_LT(table->rowsRead() - before, 3u);
    EXPECT_TRUE(c.bof()) << "a reopened cursor stands on its first row";
    EXPECT_EQ(c.recordCount(), kRows);

    Session other = lib.otherProgram();
    Cursor theirs(other, QString(), lib.table);
    theirs.open();
    theirs.append();
    // "AAA first of all" sorts before "ABBA" because 'A' is less than 'B' at the second byte, so
    // the reopened cursor, standing on its first row, shows it.
    theirs.setFieldText("ARTIST", "AAA first of all");
    theirs.post();
    before = table->rowsRead();
    c.reopen();
    EXPECT_EQ(c.recordCount(), kRows + 1);
    EXPECT_EQ(c.fieldText("ARTIST"), "AAA first of all");
    // A reopen after one foreign append must read fewer than 32 rows.
    EXPECT_LT(table->rowsRead() - before, 32u);
}

// Writes right after the open do not wait for the orders the index is still
// being read for: the rows they move, this program's and another's, take
// their place once the orders are read.
TEST(TableRefreshTest, RowsMovedWhileTheOrdersAreReadTakeTheirPlaceOnceRead)
{
    constexpr std::uint32_t kRows = 50000;
    Library lib(QStringLiteral("loading"), kRows, kRefreshArtistTag);
    Session other = lib.otherProgram();
    Cursor c(lib.session, QString(), lib.table);
    c.setIndexName("ARTIST");
    c.open();
    Table* const table = c.table();
    const std::vector<std::pair<std::uint32_t, QByteArray>> moves = {
        {1, "Zzz"}, {2, "Aaa"}, {kRows / 2, "Aaa"}, {kRows, "Mmm"}};
    // Writes go straight through the Table, giving rows 1, 2, 25000 and 50000 new keys, and row 7
    // is deleted.
    for (const auto& [recno, artist] : moves) {
        QByteArray row = table->record(recno);
        table->putFieldBytes(row, 0, artist);
        table->writeRecord(recno, row);
    }
    table->setDeleted(7, true);
    Cursor theirs(other, QString(), lib.table);
    theirs.open();
    // The other session changes row 3 as well, so the refresh must bring in an outside change on
    // top of this program's own.
    theirs.gotoBookmark({3});
    theirs.setFieldText("ARTIST", "Aardvark");
    theirs.post();
    c.refresh();
    EXPECT_EQ(visibleOrder(c), artistOrderOf(lib.table));
}

} // namespace
} // namespace kelvo::dbase
