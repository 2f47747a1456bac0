/*
 * Checks TableBrowser, the engine behind a table window. It covers listing the tables of a
 * database and opening one into table1(), marking tables that have vanished, and packing and
 * reindexing while other windows on the same table are reopened. It also covers reporting and
 * rebuilding a damaged production index, searching and replacing without moving the window, and
 * refusing work when no table is open. Browsers come either from the fixture's session and
 * registry, followed by setDatabase, or from LedgertonFixture::browse, which returns one already
 * showing the named table.
 */
#include "database_tools/ledgerton/tests/LedgertonFixture.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/index/ProductionIndex.h"
#include "platform/dbase/mdx/ProductionIndexFlags.h"
#include "platform/dbase/tests/mdxcheck/MdxChecker.h"
#include "testsupport/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Rows = std::vector<QStringList>;

const dbase::FieldDefs kBrowserFields = {{QStringLiteral("ARTIST"), 'C', 20, 0},
                                         {QStringLiteral("TITLE"), 'C', 20, 0}};
const dbase::IndexTags kBrowserArtistTag = {
    {QStringLiteral("ARTIST"), QStringLiteral("ARTIST"), MdxKeyType::Character, 20, false, false}};

// Five rows whose artists are out of alphabetical order, so record order and ARTIST order differ;
// the artist of record 1 sorts last.
Rows fiveRows()
{
    Rows rows;
    for (const char* artist : {"Eno", "Abba", "Dido", "Cake", "Beck"})
        rows.push_back({QString::fromLatin1(artist), QStringLiteral("t")});
    return rows;
}

TEST(TableBrowserTest, ListsTheTablesOfTheDatabaseAndOpensEach)
{
    test::LedgertonFixture f;
    f.makeTable(QStringLiteral("b.dbf"), kBrowserFields, fiveRows());
    f.makeTable(QStringLiteral("A.DBF"), kBrowserFields,
                {{QStringLiteral("x"), QStringLiteral("y")}});
    // Only dBASE and Paradox files are listed: notes.txt is left out, while old.db is listed even
    // though its content is no table.
    test::writeFile(f.path(QStringLiteral("old.db")), "paradox");
    test::writeFile(f.path(QStringLiteral("notes.txt")), "not a table");
    TableBrowser browser(f.session(), f.registry());
    EXPECT_EQ(browser.caption(), QStringLiteral("Database"));
    browser.setDatabase(QStringLiteral("KELVODATA"));
    EXPECT_EQ(browser.caption(), QStringLiteral("Database: KELVODATA"));
    EXPECT_EQ(browser.tableNames(), (QStringList{QStringLiteral("A.DBF"), QStringLiteral("b.dbf"),
                                                 QStringLiteral("old.db")}));
    browser.openTable(QStringLiteral("b.dbf"));
    EXPECT_EQ(browser.table1().recordCount(), 5u);
    browser.openTable(QStringLiteral("A.DBF"));
    EXPECT_EQ(browser.table1().fieldText(QStringLiteral("ARTIST")), QStringLiteral("x"));
    // A Paradox file too short to read throws with the reason and leaves the browser with no table
    // open, not with the one opened before it.
    try {
        browser.openTable(QStringLiteral("old.db"));
        ADD_FAILURE() << "a damaged Paradox table opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("old.db is not a Paradox table that can be read: the "
                                           "file is too short."));
    }
    EXPECT_FALSE(browser.table1().isOpen());
}

TEST(TableBrowserTest, TableDeletedAfterListingIsMarkedMissingUntilItOpensAgain)
{
    test::LedgertonFixture f;
    f.makeTable(QStringLiteral("b.dbf"), kBrowserFields, fiveRows());
    TableBrowser browser(f.session(), f.registry());
    browser.setDatabase(QStringLiteral("KELVODATA"));
    // The file is saved before removal so that it can be put back with the same bytes.
    const QByteArray saved = readWholeFile(f.path(QStringLiteral("b.dbf")));
    QFile::remove(f.path(QStringLiteral("b.dbf")));
    EXPECT_THROW(browser.openTable(QStringLiteral("b.dbf")), Error);
    EXPECT_TRUE(browser.isMissing(QStringLiteral("b.dbf")));
    writeFileAtomically(f.path(QStringLiteral("b.dbf")), saved);
    browser.openTable(QStringLiteral("b.dbf"));
    EXPECT_FALSE(browser.isMissing(QStringLiteral("b.dbf")));
}

TEST(TableBrowserTest, PackDropsDeletedRowsAndReopensTheOtherWindowsOnTheTable)
{
    test::LedgertonFixture f;
    f.makeTable(QStringLiteral("b.dbf"), kBrowserFields, fiveRows(), kBrowserArtistTag);
    auto first = f.browse(QStringLiteral("b.dbf"));
    // Two windows on one table: the second counts its reopens and is ordered by ARTIST, where the
    // last row is record 1.
    auto second = f.browse(QStringLiteral("b.dbf"));
    int reopened = 0;
    second->setReopenedHandler([&] { ++reopened; });
    second->setIndexName(QStringLiteral("ARTIST"));
    second->table1().last(); // Eno, record 1
    ASSERT_EQ(second->table1().recNo(), 1u);

    // In record order the first row is record 1, the same row the second window stands on.
    first->table1().first(); // Eno
    first->table1().deleteRecord();
    first->pack();
    // Pack reopens the other window once, and the deleted row is gone from the file and from both
    // windows.
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(f.rowsOf(QStringLiteral("b.dbf")).size(), 4u);
    EXPECT_EQ(first->table1().recordCount(), 4u);
    // The other window stands on a row that exists, in its own order.
    dbase::Cursor& other = second->table1();
    EXPECT_EQ(other.recordCount(), 4u);
    // The second window still follows ARTIST order after the pack. The first artist is unchanged,
    // and the last is now the one that sorted fourth, since record 1's artist was removed.
    other.first();
    EXPECT_EQ(other.fieldText(QStringLiteral("ARTIST")), QStringLiteral("Abba"));
    other.last();
    EXPECT_EQ(other.fieldText(QStringLiteral("ARTIST")), QStringLiteral("Dido"));
    // The index list keeps its <Default> entry for record order beside the tag.
    EXPECT_EQ(second->indexNames(),
              (QStringList{QStringLiteral("<Default>"), QStringLiteral("ARTIST")}));

    // Reindex reopens the other window as well.
    first->reindex();
    EXPECT_EQ(reopened, 2);
}

TEST(TableBrowserTest, DamagedIndexIsReportedAndReindexRebuildsIt)
{
    test::LedgertonFixture f;
    f.makeTable(QStringLiteral("b.dbf"), kBrowserFields, fiveRows(), kBrowserArtistTag);
    // 800 copies of one byte replace the production index file.
    writeFileAtomically(dbase::productionIndexPath(f.path(QStringLiteral("b.dbf"))),
                        QByteArray(800, '\x7f'));
    auto browser = f.browse(QStringLiteral("b.dbf"));
    ASSERT_EQ(browser->damageReports().size(), 1);
    EXPECT_TRUE(browser->damageReports().front().contains(QStringLiteral("Reindex")));
    // Reindex rebuilds the file, which clears the reports, and ARTIST order works again.
    browser->reindex();
    EXPECT_TRUE(browser->damageReports().isEmpty());
    browser->setIndexName(QStringLiteral("ARTIST"));
    browser->table1().first();
    EXPECT_EQ(browser->table1().fieldText(QStringLiteral("ARTIST")), QStringLiteral("Abba"));
}

// A header that flags an index on a field no character key can hold (over
// 100 bytes): Reindex builds the tags it can, names the one it cannot, and
// no later open warns of either.
TEST(TableBrowserTest, ReindexBuildsTheTagsItCanAndNamesTheOneItCannot)
{
    test::LedgertonFixture f;
    const QString table = f.path(QStringLiteral("notes.dbf"));
    // NOTE is 120 bytes wide, more than the 100 bytes a character key may hold.
    f.makeTable(QStringLiteral("notes.dbf"),
                {{QStringLiteral("NAME"), 'C', 20, 0}, {QStringLiteral("NOTE"), 'C', 120, 0}},
                fiveRows());
    // The header is flagged for tags on both fields and the index file is removed, so opening
    // finds a promised index missing and reports one damage.
    writeProductionIndexFlags(table, true, {QStringLiteral("NAME"), QStringLiteral("NOTE")});
    const QString index = dbase::productionIndexPath(table);
    QFile::remove(index);
    auto browser = f.browse(QStringLiteral("notes.dbf"));
    ASSERT_EQ(browser->damageReports().size(), 1);

    // Reindex returns a text naming each tag it left out, with the reason.
    EXPECT_EQ(browser->reindex(), QStringLiteral("NOTES.mdx was rebuilt without the tag NOTE. "
                                                 "Index tag NOTE: a character key is 1 to 100 "
                                                 "bytes long."));
    EXPECT_TRUE(browser->damageReports().isEmpty());
    // A separate checker reads the rebuilt file: the NAME tag holds one key for each of the five
    // rows, and there is no NOTE tag.
    const MdxCheckReport report = checkMdx(index, table);
    ASSERT_TRUE(report.ok()) << report.text().toStdString();
    ASSERT_NE(report.tagNamed(QStringLiteral("NAME")), nullptr);
    EXPECT_EQ(report.tagNamed(QStringLiteral("NAME"))->keyCount, 5);
    EXPECT_EQ(report.tagNamed(QStringLiteral("NOTE")), nullptr);

    browser.reset();
    auto again = f.browse(QStringLiteral("notes.dbf"));
    EXPECT_TRUE(again->damageReports().isEmpty());
    EXPECT_EQ(again->indexNames(),
              (QStringList{QStringLiteral("<Default>"), QStringLiteral("NAME")}));
    again->setIndexName(QStringLiteral("NAME"));
    again->table1().first();
    EXPECT_EQ(again->table1().fieldText(QStringLiteral("NAME")), QStringLiteral("Abba"));
    // An empty result means that no tag was left out.
    EXPECT_EQ(again->reindex(), QString()) << "nothing is left out any more";
}

TEST(TableBrowserTest, SearchAndReplaceKeepsTheWindowOnItsRow)
{
    test::LedgertonFixture f;
    f.makeTable(QStringLiteral("b.dbf"), kBrowserFields,
                {{QStringLiteral("Rock and Rock"), QStringLiteral("a")},
                 {QStringLiteral("Jazz"), QStringLiteral("b")}});
    auto browser = f.browse(QStringLiteral("b.dbf"));
    // The window stands on the last row, which the replacement does not change, and it stays
    // there; only the first Rock of the first row is replaced.
    browser->table1().last();
    EXPECT_EQ(browser->searchAndReplace(QStringLiteral("Rock"), QStringLiteral("Pop")), 1);
    EXPECT_EQ(browser->table1().fieldText(QStringLiteral("ARTIST")), QStringLiteral("Jazz"));
    browser->table1().first();
    EXPECT_EQ(browser->table1().fieldText(QStringLiteral("ARTIST")),
              QStringLiteral("Pop and Rock"));
}

TEST(TableBrowserTest, OperationsOnAClosedTableSayWhy)
{
    test::LedgertonFixture f;
    TableBrowser browser(f.session(), f.registry());
    browser.setDatabase(QStringLiteral("KELVODATA"));
    EXPECT_THROW(browser.searchAndReplace(QStringLiteral("a"), QStringLiteral("b")), Error);
    EXPECT_THROW(browser.proposedExportName(), Error);
    browser.pack(); // no table selected: nothing to do
    // With no table selected, the import returns zero rows read without error, although x.dbf was
    // never made.
    EXPECT_EQ(browser.importFrom(f.path(QStringLiteral("x.dbf")), ImportMode::Append, 0, {}).read,
              0);
}

} // namespace
} // namespace kelvo
