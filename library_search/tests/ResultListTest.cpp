/*
 * Checks that ResultList, which supplies the rows of the printed report, copies the library
 * cursor's filter and gives the same artist/title rows, in the same order, as the search engine's
 * grid. Each call to printedRows copies the filter again before reading, so a test can change the
 * engine's filter between two prints. The final test checks paginateReport's split of rows into
 * pages on its own.
 */
#include "library_search/engine/ResultList.h"

#include "library_search/engine/ReportLayout.h"
#include "library_search/engine/SearchEngine.h"
#include "library_search/tests/SearchFixture.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

class ResultListTest : public ::testing::Test
{
protected:
    // Reads grid columns 0 and 1 of each row as "artist/title", the same shape printedRows builds,
    // so the two lists compare directly.
    QStringList formRows()
    {
        QStringList r;
        for (int i = 0; i < engine.rows().rowCount(); ++i)
            r << engine.rows().data(engine.rows().index(i, 0), Qt::DisplayRole).toString() + "/" +
                     engine.rows().data(engine.rows().index(i, 1), Qt::DisplayRole).toString();
        return r;
    }
    QStringList printedRows()
    {
        // The filter is copied on every call; without the copy a print would show the filter in
        // force at the previous call.
        list.copyFilterFrom(*lib.library);
        QStringList r;
        for (const ResultRow& row : list.rows())
            r << row.artist + "/" + row.title;
        return r;
    }

    test::SearchLibrary lib;
    SearchEngine engine{searchSettings(StudioProgram::Shelfmark), *lib.library,
                        [this] { return lib.dataFolder(); }};
    // The list is built from the session, not from lib.library; PrintingNeverMovesTheLibraryRow
    // checks that reading it leaves the library row where it was.
    ResultList list{*lib.session};
};

TEST_F(ResultListTest, PrintsExactlyTheRowsTheFormShowsCaseOptionIncluded)
{
    engine.letterClicked(QLatin1Char('B'));
    ASSERT_EQ(formRows(), (QStringList{"Brass Harbour/Tide Song", "Brass Harbour/Lanterns",
                                       "b-side collective/Bells"}));
    EXPECT_EQ(printedRows(), formRows()) << "the lower-case artist is printed too";

    engine.typeTextChanged("Music"); // case-insensitive since the letter
    // The same type filter counts 21 on a fresh table in SearchEngineTest; here the lower-case
    // "music" row passes too, giving 22.
    EXPECT_EQ(printedRows().size(), 22);
    EXPECT_EQ(printedRows(), formRows());

    engine.setFilterText("it's");
    engine.searchClicked();
    EXPECT_EQ(printedRows(), formRows()) << "each print copies the filter anew";
}

TEST_F(ResultListTest, WithTheFilterOffTheWholeLibraryInArtistOrder)
{
    engine.setFilterText("x");
    engine.searchClicked();
    engine.typeTextChanged("All");
    const QStringList printed = printedRows();
    EXPECT_EQ(printed.size(), 36) << "a filter text whose switch is off is not copied";
    EXPECT_EQ(printed, formRows());
    // Artist order puts the alphabetically first artist at the front of the list.
    EXPECT_TRUE(printed.front().startsWith("Aurora Lane"));
}

TEST_F(ResultListTest, PrintingNeverMovesTheLibraryRow)
{
    engine.typeTextChanged("Report");
    // The cursor moves from the first Report row to the second, "Traffic"; printing must neither
    // move it nor turn filtering off.
    lib.library->next();
    printedRows();
    EXPECT_EQ(lib.library->fieldText("TITLE"), "Traffic");
    EXPECT_TRUE(lib.library->filtered());
}

TEST(ReportLayoutTest, FirstPageHoldsFewerRowsBelowTheTitleAndEmptyGivesNoPages)
{
    // Zero rows give no pages at all, not one empty page.
    EXPECT_TRUE(paginateReport(0).empty());
    // 297 - 2 * 10.5 - 11.2 - 6.3 = 258.5 mm of rows; 20.5 less under the title.
    const auto one = paginateReport(51);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].hasTitle);
    // 51 + 56 + 1 = 108 rows: page two starts at row 51 and holds 56 rows, and page three starts
    // at 51 + 56 = 107 with the one row left. Only page one carries the title.
    const auto three = paginateReport(51 + 56 + 1);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[1].firstRow, 51);
    EXPECT_EQ(three[1].rowCount, 56);
    EXPECT_FALSE(three[1].hasTitle);
    EXPECT_EQ(three[2].firstRow, 107);
    EXPECT_EQ(three[2].rowCount, 1);
}

} // namespace
} // namespace kelvo
