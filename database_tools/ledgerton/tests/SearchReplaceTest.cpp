/*
 * Checks searchAndReplace, which walks every row of a table, replaces the first case-sensitive
 * occurrence of a text in each field, and returns the count of rows it changed. Each test builds
 * its tables through LedgertonFixture and reads the stored rows back. The cases cover character,
 * numeric, date, logical and memo fields, and an index held open on the table. They also cover
 * values a field refuses, which throw Error and stop the walk with earlier rows already written.
 */
#include "database_tools/ledgerton/engine/SearchReplace.h"

#include "database_tools/ledgerton/tests/LedgertonFixture.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Rows = std::vector<QStringList>;

// One field of each kind the replacement touches: character, numeric and memo.
const dbase::FieldDefs kFields = {{QStringLiteral("ARTIST"), 'C', 20, 0},
                                  {QStringLiteral("TITLE"), 'C', 20, 0},
                                  {QStringLiteral("PLAYS"), 'N', 5, 0},
                                  {QStringLiteral("NOTES"), 'M', 10, 0}};
// A tag on ARTIST, so that a test can hold the table open in ARTIST order while rows change.
const dbase::IndexTags kArtistTag = {
    {QStringLiteral("ARTIST"), QStringLiteral("ARTIST"), MdxKeyType::Character, 20, false, false}};

// Plays defaults to 1 and notes to empty, so most cases name only the first two fields.
QStringList row(const char* artist, const char* title, const char* plays = "1",
                const char* notes = "")
{
    return {QString::fromUtf8(artist), QString::fromUtf8(title), QString::fromLatin1(plays),
            QString::fromUtf8(notes)};
}

TEST(SearchReplaceTest, ReplacesTheFirstCaseSensitiveOccurrenceInEveryField)
{
    const struct
    {
        const char* name;
        const char* search;
        const char* replacement;
        QStringList before;
        QStringList after;
    } cases[] = {
        {"first of two", "Rock", "Pop", row("Rock and Rock", "x"), row("Pop and Rock", "x")},
        {"case counts", "rock", "Pop", row("Rock", "x"), row("Rock", "x")},
        // The occurrence found is the one replaced, not an earlier one in another case.
        {"other case earlier", "ABC", "XYZ", row("abc ABC", "x"), row("abc XYZ", "x")},
        {"every text field", "o", "0", row("Bob", "Song", "1", "old notes"),
         row("B0b", "S0ng", "1", "0ld notes")},
        {"numbers too", "1", "2", row("1 Band", "x", "11"), row("2 Band", "x", "21")},
        {"empty search", "", "X", row("Rock", "x"), row("Rock", "x")},
        {"partial words", "ck", "ll", row("Rock", "x"), row("Roll", "x")},
    };
    // A fresh fixture for each case, so no case sees another case's rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LedgertonFixture f;
        f.makeTable(QStringLiteral("songs.dbf"), kFields, {c.before});
        searchAndReplace(f.session(), f.path(QStringLiteral("songs.dbf")),
                         QString::fromUtf8(c.search), QString::fromUtf8(c.replacement));
        // The numbers case shows that numeric fields are searched as text: 11 becomes 21, with
        // only its first 1 replaced.
        EXPECT_EQ(f.rowsOf(QStringLiteral("songs.dbf")), Rows{c.after});
    }
}

TEST(SearchReplaceTest, DatesAreSearchedAsShownAndAValueTheFieldRefusesStopsTheWalk)
{
    const dbase::FieldDefs fields = {{QStringLiteral("NAME"), 'C', 10, 0},
                                     {QStringLiteral("ADDED"), 'D', 8, 0},
                                     {QStringLiteral("LIVE"), 'L', 1, 0},
                                     {QStringLiteral("QTY"), 'N', 5, 0}};
    test::LedgertonFixture f;
    f.makeTable(QStringLiteral("t.dbf"), fields,
                {{QStringLiteral("a"), QStringLiteral("20240315"), QStringLiteral("T"),
                  QStringLiteral("7")}});
    const QString table = f.path(QStringLiteral("t.dbf"));
    // A date field is matched in its shown form, with slashes, but is stored back as digits. The
    // count 1 is the one row changed.
    EXPECT_EQ(searchAndReplace(f.session(), table, QStringLiteral("/03/"), QStringLiteral("/04/")),
              1);
    EXPECT_EQ(searchAndReplace(f.session(), table, QStringLiteral("T"), QStringLiteral("F")), 1);
    EXPECT_EQ(f.rowsOf(QStringLiteral("t.dbf")),
              (Rows{{QStringLiteral("a"), QStringLiteral("20240415"), QStringLiteral("F"),
                     QStringLiteral("7")}}));
    // "7" becoming "seven" is no number: refused, nothing of it stored.
    EXPECT_THROW(searchAndReplace(f.session(), table, QStringLiteral("7"), QStringLiteral("seven")),
                 Error);
    // Replacing 15 by 45 turns the day into one that no month has, so the date field refuses it
    // too.
    EXPECT_THROW(searchAndReplace(f.session(), table, QStringLiteral("15"), QStringLiteral("45")),
                 Error);
    // Both refusals leave the row as it was after the two replacements that succeeded.
    EXPECT_EQ(f.rowsOf(QStringLiteral("t.dbf")).front().at(3), QStringLiteral("7"));
    EXPECT_EQ(f.rowsOf(QStringLiteral("t.dbf")).front().at(1), QStringLiteral("20240415"));
}

TEST(SearchReplaceTest, KeyChangesNeitherSkipNorRepeatRows)
{
    test::LedgertonFixture f;
    // Replacing A by AA moves each row behind the others in ARTIST order: a
    // walk in that order would meet the rows again and grow them twice.
    f.makeTable(QStringLiteral("songs.dbf"), kFields,
                {row("A1", "t"), row("A2", "t"), row("B", "t"), row("A3", "t")}, kArtistTag);
    // This cursor stays open on the ARTIST index during the replacement, as a browser window
    // would, and the walk still meets each of the three A rows once.
    dbase::Cursor shown(f.session(), QStringLiteral("KELVODATA"), QStringLiteral("songs.dbf"));
    shown.setIndexName(QStringLiteral("ARTIST"));
    shown.open();
    EXPECT_EQ(searchAndReplace(f.session(), f.path(QStringLiteral("songs.dbf")),
                               QStringLiteral("A"), QStringLiteral("AA")),
              3);
    EXPECT_EQ(f.rowsOf(QStringLiteral("songs.dbf")),
              (Rows{row("AA1", "t"), row("AA2", "t"), row("B", "t"), row("AA3", "t")}));
}

TEST(SearchReplaceTest, TextTooLongForItsFieldStopsWithRowsBeforeItChanged)
{
    test::LedgertonFixture f;
    // The second row's ARTIST is 19 characters. Replacing Rock (4) with Rocksteady (10) makes it
    // 25, over the field's 20, so that row throws after the first row is already stored, and the
    // third is never reached.
    f.makeTable(QStringLiteral("songs.dbf"), kFields,
                {row("Rock", "x"), row("Rock 67890123456789", "x"), row("Rock", "x")});
    EXPECT_THROW(searchAndReplace(f.session(), f.path(QStringLiteral("songs.dbf")),
                                  QStringLiteral("Rock"), QStringLiteral("Rocksteady")),
                 Error);
    EXPECT_EQ(f.rowsOf(QStringLiteral("songs.dbf")),
              (Rows{row("Rocksteady", "x"), row("Rock 67890123456789", "x"), row("Rock", "x")}));
}

} // namespace
} // namespace kelvo
