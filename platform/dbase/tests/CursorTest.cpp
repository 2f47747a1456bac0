/*
 * Drives the cursor over a seven-row table that the fixture writes fresh for each test. It covers
 * navigation in physical and ARTIST index order, filters, editing and appending, how pending rows
 * are posted or dropped, bookmarks, exclusive opens and refresh after outside changes. Cursors
 * share a Session, which hands every cursor of one process the same table object; a second Session
 * stands in for another program. Expected titles are listed in ARTIST order, which compares the
 * stored, blank-padded bytes, so "ABBA" sorts before "Jingle", "Zappa", "abba" and the row
 * starting with 0xC9.
 */
#include "TestTables.h"
#include "platform/dbase/Errors.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo::dbase {
namespace {

using test::DataFolder;
using test::visitForward;

// Rows in physical order; recno = position + 1.
const std::vector<QStringList> kLibrary = {
    {"Zappa", "Peaches", "Music"},    // 1
    {"abba", "Waterloo", "Music"},    // 2
    {"ABBA", "Fernando", "Music"},    // 3
    {"Jingle", "Morning", "Jingle"},  // 4
    {"ABBA", "Chiquitita", "Music"},  // 5
    {"\u00c9dith", "Hymne", "Music"}, // 6: É (0xC9) sorts after every ASCII letter
    {"it's", "Quote", "Promotion"},   // 7
};

// Each test gets a fresh copy of kLibrary as LyoDat.dbf under the KELVODATA alias, so edits in one
// test never reach another.
class CursorTest : public ::testing::Test
{
protected:
    void SetUp() override { data.makeTable("LyoDat.dbf", kLibrary); }
    DataFolder data;
};

TEST_F(CursorTest, OpensByAliasWithCaseInsensitiveNameAndArtistOrder)
{
    // The table name differs in case from the file created in SetUp and must still open.
    Cursor c(data.session, "KELVODATA", "LYODAT.DBF");
    c.setIndexName("ARTIST");
    c.open();
    // Bytes of the blank-padded key; equal keys in record-number order.
    EXPECT_EQ(visitForward(c, "TITLE"), QStringList({"Fernando", "Chiquitita", "Morning", "Peaches",
                                                     "Waterloo", "Quote", "Hymne"}));
    // recordCount counts all seven rows whatever the index.
    EXPECT_EQ(c.recordCount(), 7u);
}

TEST_F(CursorTest, MissingTableAndAliasAreClearErrors)
{
    Cursor noTable(data.session, "KELVODATA", "Nothing.dbf");
    // A missing table is NotFound, just like a missing alias.
    EXPECT_THROW(noTable.open(), NotFound);
    Cursor noAlias(data.session, "ELSEWHERE", "LyoDat.dbf");
    try {
        noAlias.open();
        FAIL();
    } catch (const NotFound& e) {
        EXPECT_EQ(e.text(), "The database alias \"ELSEWHERE\" does not exist.");
    }
}

// One navigation scenario: the index to open with ("" for physical order), the moves to make, and
// the record number and BOF/EOF flags expected afterwards.
struct NavigationCase
{
    const char* name;
    QString index;
    std::function<void(Cursor&)> moves;
    std::uint32_t recno;
    bool bof;
    bool eof;
};

TEST_F(CursorTest, NavigationFollowsTheEngineEndRules)
{
    // The cases show that first sets BOF and last sets EOF, and that a move past either end stays
    // on the end row with the flag set. moveBy returns the number of rows actually moved: from row
    // 1 a move of 10 goes only 6 rows, to row 7. In ARTIST order the rows run 3, 5, 4, 1, 2, 7, 6,
    // so indexed first is 3, two nexts reach 4, and last is 6.
    const std::vector<NavigationCase> cases = {
        {"first", "", [](Cursor& c) { c.first(); }, 1, true, false},
        {"last", "", [](Cursor& c) { c.last(); }, 7, false, true},
        {"next from first", "", [](Cursor& c) { c.next(); }, 2, false, false},
        {"next on last stays", "",
         [](Cursor& c) {
             c.last();
             c.next();
         },
         7, false, true},
        {"prior on first stays", "", [](Cursor& c) { c.prior(); }, 1, true, false},
        {"prior after last", "",
         [](Cursor& c) {
             c.last();
             c.prior();
         },
         6, false, false},
        {"moveBy forward", "", [](Cursor& c) { EXPECT_EQ(c.moveBy(3), 3); }, 4, false, false},
        {"moveBy past end", "", [](Cursor& c) { EXPECT_EQ(c.moveBy(10), 6); }, 7, false, true},
        {"moveBy back past start", "",
         [](Cursor& c) {
             c.last();
             EXPECT_EQ(c.moveBy(-10), -6);
         },
         1, true, false},
        {"indexed first", "ARTIST", [](Cursor& c) { c.first(); }, 3, true, false},
        {"indexed last", "ARTIST", [](Cursor& c) { c.last(); }, 6, false, true},
        {"indexed next", "ARTIST",
         [](Cursor& c) {
             c.next();
             c.next();
         },
         4, false, false},
        {"indexed prior at start", "ARTIST",
         [](Cursor& c) {
             c.next();
             c.prior();
             c.prior();
         },
         3, true, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Cursor c(data.session, "KELVODATA", "LyoDat.dbf");
        c.setIndexName(tc.index);
        c.open();
        tc.moves(c);
        EXPECT_EQ(c.recNo(), tc.recno);
        EXPECT_EQ(c.bof(), tc.bof);
        EXPECT_EQ(c.eof(), tc.eof);
    }
}

// One filter scenario: the filter, whether comparisons fold case, and the titles expected to pass,
// listed in ARTIST order.
struct FilterCase
{
    const char* name;
    Filter filter;
    bool caseInsensitive;
    QStringList titles; // in ARTIST order
};

TEST_F(CursorTest, FiltersSelectRowsOnStoredBytes)
{
    // compare matches the whole stored value, so "Mus" matches nothing, and a lone "*" matches
    // every row. equals takes "*" as a literal character. Case folding lets "abba" find both
    // "ABBA" rows and the "abba" row, and lets "éd" find the row stored as 0xC9.
    const std::vector<FilterCase> cases = {
        {"type equal",
         Filter::group(Filter::compare("TYPE", "Music")),
         false,
         {"Fernando", "Chiquitita", "Peaches", "Waterloo", "Hymne"}},
        {"equal needs the whole value", Filter::compare("TYPE", "Mus"), false, {}},
        {"equal is case-sensitive by default",
         Filter::compare("ARTIST", "abba"),
         false,
         {"Waterloo"}},
        {"case-insensitive equal",
         Filter::compare("ARTIST", "abba"),
         true,
         {"Fernando", "Chiquitita", "Waterloo"}},
        {"begins-with", Filter::beginsWith("ARTIST", "AB"), false, {"Fernando", "Chiquitita"}},
        {"begins-with folds accented letters",
         Filter::beginsWith("ARTIST", "\u00e9d"),
         true,
         {"Hymne"}},
        {"AND of groups",
         Filter::both(Filter::group(Filter::compare("TYPE", "Music")),
                      Filter::group(Filter::group(Filter::beginsWith("TITLE", "W")))),
         false,
         {"Waterloo"}},
        {"OR of begins-with with apostrophe",
         Filter::either(Filter::group(Filter::beginsWith("ARTIST", "it's")),
                        Filter::group(Filter::beginsWith("TITLE", "it's"))),
         false,
         {"Quote"}},
        {"star alone matches all",
         Filter::compare("TITLE", "*"),
         false,
         {"Fernando", "Chiquitita", "Morning", "Peaches", "Waterloo", "Quote", "Hymne"}},
        {"empty constant matches blank fields only", Filter::compare("TITLE", ""), false, {}},
        {"exact equal takes a trailing star as itself", Filter::equals("TITLE", "*"), false, {}},
        {"exact equal of a whole value",
         Filter::equals("TYPE", "Music"),
         false,
         {"Fernando", "Chiquitita", "Peaches", "Waterloo", "Hymne"}},
        {"exact equal folds case with the option",
         Filter::equals("ARTIST", "abba"),
         true,
         {"Fernando", "Chiquitita", "Waterloo"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Cursor c(data.session, "KELVODATA", "LyoDat.dbf");
        c.setIndexName("ARTIST");
        c.open();
        c.setCaseInsensitive(tc.caseInsensitive);
        c.setFilter(tc.filter);
        c.setFiltered(true);
        EXPECT_EQ(visitForward(c, "TITLE"), tc.titles);
        // recordCount follows the filter, so it must equal the number of passing rows.
        EXPECT_EQ(c.recordCount(), std::uint32_t(tc.titles.size()));
    }
}

TEST_F(CursorTest, SwitchingAFilterOnMovesToTheFirstPassingRow)
{
    Cursor c(data.session, "KELVODATA", "LyoDat.dbf");
    c.open();
    c.last();
    c.setFilter(Filter::compare("TYPE", "Jingle"));
    // A filter has no effect until setFiltered turns it on.
    EXPECT_EQ(c.recNo(), 7u) << "setting the filter while off does not move";
    c.setFiltered(true);
    // Turning the filter on moves from row 7 to row 4, the only Jingle, and the cursor is at BOF
    // there because no earlier row passes.
    EXPECT_EQ(c.recNo(), 4u);
    EXPECT_TRUE(c.bof());
}

TEST_F(CursorTest, CaseInsensitiveOptionSurvivesFilterChanges)
{
    Cursor c(data.session, "KELVODATA", "LyoDat.dbf");
    c.open();
    c.setCaseInsensitive(true);
    c.setFilter(Filter::compare("TYPE", "music"));
    c.setFiltered(true);
    // Five rows have TYPE "Music", which the lower-case constant matches only because the
    // case-insensitive option is on.
    EXPECT_EQ(c.recordCount(), 5u);
    c.setFilter(Filter::compare("TYPE", "JINGLE"));
    EXPECT_TRUE(c.caseInsensitive());
    // Replacing the filter keeps the option on, so "JINGLE" still matches the one Jingle row.
    EXPECT_EQ(c.recordCount(), 1u);
    EXPECT_EQ(c.fieldText("TITLE"), "Morning");
}

TEST_F(CursorTest, EditPostAndCancel)
{
    Cursor c(data.session, "KELVODATA", "LyoDat.dbf");
    c.open();
    c.edit();
    c.setFieldText("TITLE", "Apricots");
    EXPECT_EQ(c.fieldText("TITLE"), "Apricots");
    // cancel drops the edit and shows row 1's stored title again.
    c.cancel();
    EXPECT_EQ(c.fieldText("TITLE"), "Peaches");

    // Thirty characters fill TITLE exactly; the next test shows thirty-one are refused.
    c.setFieldText("TITLE", QString(30, 'x')); // enters edit mode by itself
    EXPECT_EQ(c.state(), Cursor::State::Edit);
    c.post();
    // reopen reads the row back from the file, proving that post stored it.
    c.reopen();
    EXPECT_EQ(c.fieldText("TITLE"), QString(30, 'x'));
}

TEST_F(CursorTest, ARowWithARefusedValueIsNeverStored)
{
    Cursor c(data.session, "KELVODATA", "LyoDat.dbf");
    c.open();
    // Too long for TITLE: refused, never cut. Changes after it still go to
    // that row, not to a stored one, and a move drops the row.
    c.setFieldText("ARTIST", "Changed");
    // TITLE holds 30 characters, so 31 are refused and the old value stays in the buffer.
    EXPECT_THROW(c.setFieldText("TITLE", QString(31, 'x')), Error);
    EXPECT_EQ(c.fieldText("TITLE"), "Peaches");
    c.setFieldText("TYPE", "Jingle");
    // Moving away from a row that had a refused value drops the whole row, ARTIST change included,
    // rather than posting it.
    c.next();
    EXPECT_EQ(c.state(), Cursor::State::Browse);
    // A new row: posting it says why it was not stored.
    c.append();
    c.setFieldText("ARTIST", "Half");
    EXPECT_THROW(c.setFieldText("TITLE", QString(40, 'y')), Error);
    try {
        // Posting a new row that holds a refused value throws and leaves the cursor in Browse with
        // nothing stored.
        c.post();
        ADD_FAILURE() << "a row with a refused value was posted";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(),
                  "The row was not stored in LyoDat.dbf: the value for TITLE was refused.");
    }
    EXPECT_EQ(c.state(), Cursor::State::Browse);
    // The same field set anew makes the row whole again.
    c.append();
    EXPECT_THROW(c.setFieldText("TITLE", QString(40, 'y')), Error);
    // Setting the refused field again with a value that fits clears the refusal, so close posts
    // the row.
    c.setFieldText("TITLE", "Fixed");
    c.setFieldText("ARTIST", "Whole");
    c.close();
    c.open();
    // Row 1 still holds its original values, so the dropped edit never reached the file.
    EXPECT_EQ(c.fieldText("ARTIST"), "Zappa");
    EXPECT_EQ(c.fieldText("TYPE"), "Music");
    // Only "Whole" was added: seven rows plus one.
    EXPECT_EQ(c.recordCount(), 8u);
    EXPECT_EQ(test::visitForward(c).count("Half"), 0);
    EXPECT_EQ(test::visitForward(c).count("Whole"), 1);
}

TEST_F(CursorTest, ACursorLeftByAnExceptionDropsItsPendingRow)
{
    // A failure between the fields of a row, met by the cursor's owner and
    // passed on: the cursor goes with the unwinding and must not post.
    const auto halfFilled = [&](bool newRow) {
        Cursor c(data.session, "KELVODATA", "LyoDat.dbf");
        c.open();
        if (newRow)
            c.append();
        c.setFieldText("ARTIST", "Half");
        // The cursor is destroyed while this exception unwinds, and it is expected to drop the
        // half-set row instead of posting it.
        throw Error(QStringLiteral("The source failed at its third row."));
    };
    for (const bool newRow : {true, false}) {
        SCOPED_TRACE(newRow ? "new row" : "edited row");
        EXPECT_THROW(halfFilled(newRow), Error);
        Cursor check(data.session, "KELVODATA", "LyoDat.dbf");
        check.open();
        // Neither the new row nor the edit of row 1 reached the file.
        EXPECT_EQ(check.recordCount(), 7u);
        EXPECT_EQ(test::visitForward(check).count("Half"), 0);
    }
    // Outside of any failure a destroyed cursor still posts its row.
    {
        Cursor c(data.session, "KELVODATA", "LyoDat.dbf");
        c.open();
        c.append();
        c.setFieldText("ARTIST", "Whole");
    }
    Cursor check(data.session, "KELVODATA", "LyoDat.dbf");
    check.open();
    EXPECT_EQ(check.recordCount(), 8u);
}

TEST_F(CursorTest, MovingPostsAPendingEdit)
{
    Cursor c(data.session, "KELVODATA", "LyoDat.dbf");
    c.open();
    c.setFieldText("ARTIST", "Changed");
    // next posts the pending edit first, so returning to row 1 shows it.
    c.next();
    EXPECT_EQ(c.state(), Cursor::State::Browse);
    c.first();
    EXPECT_EQ(c.fieldText("ARTIST"), "Changed");
}

// The rows the file holds, from its header as any dBASE reader takes it.
std::uint32_t storedRecords(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(8);
    std::uint32_t count = 0;
    // Header bytes 4 to 7 hold the count least significant byte first; bytes 07 00 00 00 give 7.
    for (int i = 7; i >= 4; --i)
        count = (count << 8) | std::uint8_t(header[i]);
    return count;
}

// A new row is left as a grid leaves it: it is stored only when a field of
// it was set; one nobody changed goes as if cancelled.
TEST_F(CursorTest, LeavingANewRowStoresItOnlyWhenAFieldWasSet)
{
    const std::vector<std::pair<const char*, std::function<void(Cursor&)>>> leaves = {
        {"next", [](Cursor& c) { c.next(); }},
        {"first", [](Cursor& c) { c.first(); }},
        {"bookmark", [](Cursor& c) { c.gotoBookmark({3}); }},
        {"index", [](Cursor& c) { c.setIndexName("ARTIST"); }},
        {"another new row", [](Cursor& c) { c.append(); }},
        {"close", [](Cursor& c) { c.close(); }},
        {"pending ended", [](Cursor& c) { c.postPending(); }},
    };
    // Every case that sets a field adds one row and every unchanged case adds none, so after all
    // seven leaves the file holds 14 rows.
    std::uint32_t expected = 7;
    for (const auto& [name, leave] : leaves) {
        for (const bool changed : {false, true}) {
            SCOPED_TRACE(std::string(name) + (changed ? ", changed" : ", unchanged"));
            {
                Cursor c(data.session, "KELVODATA", "LyoDat.dbf");
                c.open();
                c.append();
                if (changed)
                    c.setFieldText("ARTIST", "Typed");
                // Each way of leaving is tried on a row that is either untouched or has ARTIST
                // set.
                leave(c);
                // cancel clears anything still pending, so the destructor has nothing left to post
                // and only the leave itself counts.
                if (c.isOpen())
                    c.cancel();
            }
            expected += changed ? 1 : 0;
            EXPECT_EQ(storedRecords(data.path("LyoDat.dbf")), expected);
        }
    }
    // An explicit post stores the row as it is.
    Cursor c(data.session, "KELVODATA", "LyoDat.dbf");
    c.open();
    c.append();
    // An explicit post stores even an untouched row, giving 15.
    c.post();
    EXPECT_EQ(storedRecords(data.path("LyoDat.dbf")), expected + 1);
}

TEST_F(CursorTest, TwoCursorsOfOneProcessSeeEachOthersPostsAtOnce)
{
    Cursor a(data.session, "KELVODATA", "LyoDat.dbf");
    Cursor b(data.session, "KELVODATA", "lyodat.dbf");
    a.open();
    b.open();
    // Both names reach the same shared table object, so a post through one cursor is visible
    // through the other with no refresh.
    EXPECT_EQ(a.table(), b.table());
    a.setFieldText("TITLE", "Seen");
    a.post();
    EXPECT_EQ(b.fieldText("TITLE"), "Seen");
    b.append();
    b.setFieldText("ARTIST", "New");
    b.post();
    a.last();
    EXPECT_EQ(a.fieldText("ARTIST"), "New");
}

TEST_F(CursorTest, AppendStaysOnTheNewRowInItsOrder)
{
    Cursor plain(data.session, "KELVODATA", "LyoDat.dbf");
    plain.open();
    plain.append();
    plain.setFieldText("ARTIST", "Beatles");
    plain.post();
    // Without an index the new row is physical row 8 and stays last.
    EXPECT_EQ(plain.recNo(), 8u);
    plain.next();
    EXPECT_TRUE(plain.eof()) << "an unindexed table appends at the end";

    Cursor indexed(data.session, "KELVODATA", "LyoDat.dbf");
    indexed.setIndexName("ARTIST");
    indexed.open();
    indexed.append();
    indexed.setFieldText("ARTIST", "Beatles");
    indexed.setFieldText("TITLE", "Help");
    indexed.post();
    // In ARTIST order "Beatles" sorts after "ABBA" and before "Jingle". Its two rows, 8 and 9,
    // sort by record number, so prior goes to 8 and then to the last ABBA row, Chiquitita.
    EXPECT_EQ(indexed.recNo(), 9u);
    indexed.prior();
    EXPECT_EQ(indexed.recNo(), 8u) << "the earlier Beatles row comes first";
    indexed.prior();
    EXPECT_EQ(indexed.fieldText("TITLE"), "Chiquitita");
}

TEST_F(CursorTest, DeleteMovesToTheNextRowOrTheNewLast)
{
    Cursor c(data.session, "KELVODATA", "LyoDat.dbf");
    c.open();
    c.moveBy(2);
    // moveBy(2) from row 1 lands on row 3. Deleting it moves to the next row, 4.
    c.deleteRecord();
    EXPECT_EQ(c.recNo(), 4u);
    c.last();
    c.deleteRecord();
    // Deleting the last row, 7, moves back to the new last row, 6.
    EXPECT_EQ(c.recNo(), 6u);
    EXPECT_EQ(c.recordCount(), 5u);
    EXPECT_EQ(visitForward(c, "TITLE"),
              QStringList({"Peaches", "Waterloo", "Morning", "Chiquitita", "Hymne"}));
}

TEST_F(CursorTest, DeletingTheOnlyRowLeavesAnEmptyView)
{
    data.makeTable("One.dbf", {{"Solo", "Only", "Music"}});
    Cursor c(data.session, "KELVODATA", "One.dbf");
    c.open();
    c.deleteRecord();
    EXPECT_TRUE(c.isEmpty());
    // With no row left the cursor is at both BOF and EOF, fields read as empty, and a further
    // delete throws.
    EXPECT_TRUE(c.bof() && c.eof());
    EXPECT_EQ(c.fieldText("ARTIST"), "");
    EXPECT_THROW(c.deleteRecord(), Error);
}

TEST_F(CursorTest, BookmarksReturnToTheirRow)
{
    Cursor c(data.session, "KELVODATA", "LyoDat.dbf");
    c.setIndexName("ARTIST");
    c.open();
    // Three steps from row 3 in ARTIST order (3, 5, 4, 1) land on row 1, Peaches.
    c.moveBy(3);
    const Bookmark mark = c.bookmark();
    c.last();
    c.gotoBookmark(mark);
    EXPECT_EQ(c.fieldText("TITLE"), "Peaches");
    c.deleteRecord();
    // The bookmark of a deleted row no longer resolves.
    EXPECT_THROW(c.gotoBookmark(mark), NotFound);
}

TEST_F(CursorTest, ExclusiveOpenConflictsWithOtherUsers)
{
    Cursor shared(data.session, "KELVODATA", "LyoDat.dbf");
    shared.open();
    // A second session stands for another program: its opens are other file descriptions.
    Session other(AliasStore::inSuiteRoot(kelvo::test::suiteRoot()), data.clock);
    Cursor exclusive(other, "KELVODATA", "LyoDat.dbf");
    exclusive.setExclusive(true);
    // The exclusive open fails while the other session's cursor has the table open, and succeeds
    // once that cursor closes.
    EXPECT_THROW(exclusive.open(), TableInUse);
    shared.close();
    exclusive.open();
    Cursor late(data.session, "KELVODATA", "LyoDat.dbf");
    // Once the other session holds the table exclusively, a plain open from the first session also
    // fails.
    EXPECT_THROW(late.open(), TableInUse);
}

TEST_F(CursorTest, ACursorWhoseRowWasTakenAwayByARefreshDoesNotReadPastTheRows)
{
    Cursor a(data.session, "KELVODATA", "LyoDat.dbf");
    Cursor b(data.session, "KELVODATA", "LyoDat.dbf");
    b.setIndexName("ARTIST");
    a.open();
    b.open();
    b.last(); // row 6
    // Another tool cut the file in place to four rows.
    QFile file(data.path("LyoDat.dbf"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Byte 4 is the low byte of the record count, so writing 4 leaves a count of four.
    bytes[4] = 4;
    file.seek(0);
    // The header is 32 bytes, three field descriptors take 32 each, one terminator byte follows,
    // and the four rows take 73 bytes each: 421 bytes in all.
    file.write(bytes.left(32 + 3 * 32 + 1 + 4 * 73));
    file.resize(32 + 3 * 32 + 1 + 4 * 73);
    file.close();
    // The refresh goes through cursor a, yet cursor b shares the table and now sits on row 6,
    // which no longer exists.
    a.refresh();

    // A cursor on a vanished row reads empty fields and refuses to edit or delete instead of
    // reading past the stored rows.
    EXPECT_EQ(b.fieldText("ARTIST"), "");
    EXPECT_THROW(b.edit(), Error);
    EXPECT_THROW(b.deleteRecord(), Error);
    b.prior();
    // Of rows 1 to 4 in ARTIST order (3, 4, 1, 2), the last is row 2, "abba".
    EXPECT_EQ(b.fieldText("ARTIST"), "abba") << "the last row in ARTIST order of the four left";
    EXPECT_EQ(b.recordCount(), 4u);
}

TEST_F(CursorTest, RefreshSeesWhatAnotherProgramWrote)
{
    Cursor mine(data.session, "KELVODATA", "LyoDat.dbf");
    mine.open();
    Session other(AliasStore::inSuiteRoot(kelvo::test::suiteRoot()), data.clock);
    Cursor theirs(other, "KELVODATA", "LyoDat.dbf");
    theirs.open();
    theirs.setFieldText("TITLE", "From elsewhere");
    theirs.post();
    theirs.append();
    theirs.setFieldText("ARTIST", "Appended");
    theirs.post();

    // The other session's posts are not seen until refresh rereads the file.
    EXPECT_EQ(mine.fieldText("TITLE"), "Peaches");
    mine.refresh();
    // refresh keeps the current record number and shows the changed title and the appended row.
    EXPECT_EQ(mine.recNo(), 1u);
    EXPECT_EQ(mine.fieldText("TITLE"), "From elsewhere");
    EXPECT_EQ(mine.recordCount(), 8u);
}

} // namespace
} // namespace kelvo::dbase
