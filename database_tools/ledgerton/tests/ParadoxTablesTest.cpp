/*
 * Tests Paradox tables written by pxlib as TableBrowser lists, opens, shows, edits, stores,
 * exports and imports them through the dbase::Cursor it exposes. Results are checked against
 * pxlib's own reading, python's dbfread and the raw file bytes. Each test builds a fresh fixture,
 * writes its tables, browses one, edits through setFieldText and post, and then calls storeEdits
 * to write the Paradox file. A store that is refused throws Error, leaves the file's bytes
 * unchanged and reloads the view from the file. Rows whose bytes the table's code page lacks are
 * reported when the table is opened and refuse edits.
 */
#include "database_tools/ledgerton/engine/ParadoxRows.h"
#include "database_tools/ledgerton/engine/TableImport.h"
#include "database_tools/ledgerton/tests/LedgertonFixture.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/paradox/PxLib.h"
#include "platform/paradox/tests/PxlibTables.h"
#include "testsupport/TestEnvironment.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using paradox::test::PxValue;

// Turns a calendar date into the day number passed as a pxfDate value, by shifting QDate's Julian
// day by a fixed constant.
long day(int y, int m, int d)
{
    return long(QDate(y, m, d).toJulianDay() - 1721425);
}

// A library table as another program wrote it with pxlib: unkeyed, a memo,
// a date, numbers and a time of day with milliseconds.
void makeSongs(const QString& path)
{
    // Row 1 fills every field, with a memo of 160 bytes; rows 2 and 3 leave some fields null so
    // empty values are exercised. The time value is milliseconds: 183250 is read back as
    // 00:03:03.250.
    paradox::test::makeTable(
        path,
        {{"ARTIST", pxfAlpha, 30},
         {"TITLE", pxfAlpha, 30},
         {"PLAYS", pxfShort, 2},
         {"RATING", pxfNumber, 8},
         {"ADDED", pxfDate, 4},
         {"LENGTH", pxfTime, 4},
         {"NOTES", pxfMemoBLOb, 20}},
        {{PxValue::text("Caf\xe9 Noir"), PxValue::text("Morning"), PxValue::number(3),
          PxValue::real(1.23456789), PxValue::number(day(2024, 3, 15)), PxValue::number(183250),
          PxValue::text(QByteArray("Long memo text. ").repeated(10))},
         {PxValue::text("Abba"),
          PxValue::text("Waterloo"),
          PxValue::number(-1),
          PxValue::real(0.5),
          {},
          {},
          {}},
         {PxValue::text("Eno"),
          PxValue::text("Music for Airports"),
          {},
          {},
          PxValue::number(day(1978, 1, 1)),
          PxValue::number(1000),
          PxValue::text("short")}});
}

// Raw file contents, used to prove that a refused store left a file byte for byte as it was.
QByteArray bytesOf(const QString& path)
{
    return readWholeFile(path);
}

// Every row as python's dbfread reads the dBASE file, fields joined by "|".
QStringList dbfreadRows(const QString& path)
{
    // Runs an outside dBASE reader with the cp1252 encoding, so written files are checked by code
    // other than this program's. None prints as an empty field.
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys\nfrom dbfread import DBF\n"
                  "for r in DBF(sys.argv[1], encoding='cp1252'):\n"
                  "    print('|'.join('' if v is None else str(v) for v in r.values()))\n",
                  path});
    // Waits up to 30 seconds; a hang or a non-zero exit fails the test, and stderr is shown.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Empty lines are dropped, so a one-field row whose value is empty would not appear in the
    // list.
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(ParadoxTablesTest, APxlibTableIsListedOpenedAndBrowsedWithItsMemosAndDates)
{
    test::LedgertonFixture f;
    makeSongs(f.path("SONGS.DB"));
    // A dBASE table in the same database, so the listing must show both kinds of table.
    f.makeTable("lyodat.dbf", {{"ARTIST", 'C', 30, 0}}, {{"x"}});
    TableBrowser browser(f.session(), f.registry());
    std::vector<std::pair<qint64, qint64>> progress;
    // Records every progress callback; opening the three-row table must report once per row.
    browser.setProgress([&](qint64 done, qint64 total) { progress.emplace_back(done, total); });
    browser.setDatabase("KELVODATA");
    EXPECT_EQ(browser.tableNames(), (QStringList{"lyodat.dbf", "SONGS.DB"}));
    browser.openTable("SONGS.DB");
    EXPECT_EQ(progress, (std::vector<std::pair<qint64, qint64>>{{1, 3}, {2, 3}, {3, 3}}));
    dbase::Cursor& data = browser.table1();
    ASSERT_EQ(data.recordCount(), 3u);
    // A Paradox Number shows up in the working copy as a dBASE N field of width 20 with 4
    // decimals.
    EXPECT_EQ(data.fieldDefs()[3], (dbase::FieldDef{"RATING", 'N', 20, 4}));
    EXPECT_EQ(data.fieldText("ARTIST"), "Café Noir");
    // 1.23456789 is shown rounded to the 4 decimals of that field.
    EXPECT_EQ(data.fieldText("RATING"), "1.2346");
    EXPECT_EQ(data.fieldText("ADDED"), "20240315");
    // 183250 ms is shown as whole seconds; the 250 ms are not displayed.
    EXPECT_EQ(data.fieldText("LENGTH"), "00:03:03");
    // A memo longer than the field's stored size of 20 is read whole.
    EXPECT_EQ(data.fieldText("NOTES"), QString("Long memo text. ").repeated(10));
    data.last();
    EXPECT_EQ(data.fieldText("NOTES"), "short");
    EXPECT_EQ(browser.proposedExportName(), "SONGS.DB");
    // An empty reason means the table can be edited.
    EXPECT_TRUE(browser.readOnlyReason().isEmpty());
}

// A table in a DOS code page shows the letters Windows-1252 lacks: the
// working copy takes the table's code page.
TEST(ParadoxTablesTest, ATableInADosCodePageShowsItsOwnLetters)
{
    test::LedgertonFixture f;
    // The last argument is the table's code page, 852.
    paradox::test::makeTable(f.path("EAST.DB"), {{"ARTIST", pxfAlpha, 20}},
                             {{PxValue::text("\x9d\xa2\x64\xab")}}, 852);
    TableBrowser browser(f.session(), f.registry());
    browser.setDatabase("KELVODATA");
    browser.openTable("EAST.DB");
    // The same bytes read as Windows-1252 would not give these letters, so matching them shows the
    // table's own code page was used.
    EXPECT_EQ(browser.table1().fieldText("ARTIST"), QString::fromUtf8("\u0141\u00f3d\u017a"));
}

TEST(ParadoxTablesTest, APxlibTableExportedToDbaseAndBackKeepsItsRows)
{
    test::LedgertonFixture f;
    makeSongs(f.path("SONGS.DB"));
    auto browser = f.browse("SONGS.DB");
    browser->exportTo(f.path("songs.dbf"), ExportType::DBase, std::nullopt);
    // Dates come out in ISO form, the time as text, and nulls as empty fields; row 3 has no plays
    // or rating, so two fields are empty.
    EXPECT_EQ(dbfreadRows(f.path("songs.dbf")),
              (QStringList{"Café Noir|Morning|3|1.2346|2024-03-15|00:03:03|" +
                               QString("Long memo text. ").repeated(10),
                           "Abba|Waterloo|-1|0.5|||",
                           "Eno|Music for Airports||"
                           "|1978-01-01|00:00:01|short"}));

    auto back = f.browse("songs.dbf");
    back->exportTo(f.path("BACK.DB"), ExportType::Paradox, std::nullopt);
    const auto original = paradox::test::readWithPxlib(f.path("SONGS.DB"));
    const auto roundTrip = paradox::test::readWithPxlib(f.path("BACK.DB"));
    ASSERT_EQ(roundTrip.size(), 3u);
    for (std::size_t r = 0; r < 3; ++r) {
        // Artist, title and date come back as they were; the short integer
        // a long one, the time of day text.
        EXPECT_EQ(roundTrip[r].mid(0, 2), original[r].mid(0, 2));
        // Column 4 is the date.
        EXPECT_EQ(roundTrip[r][4], original[r][4]);
    }
    EXPECT_EQ(roundTrip[0][2], "3");
    EXPECT_EQ(roundTrip[1][3], "0.5");
    const paradox::ParadoxTable table(f.path("BACK.DB"));
    // The dBASE numeric field holding PLAYS comes back as a 4-byte Long, not the original Short.
    EXPECT_EQ(table.fields()[2], (paradox::Field{"PLAYS", paradox::FieldType::Long, 4, 0}));
    EXPECT_EQ(table.fields()[3], (paradox::Field{"RATING", paradox::FieldType::Number, 8, 0}));
    EXPECT_EQ(table.row(0)[6], QVariant(QString("Long memo text. ").repeated(10)));
    // The time of day returns as text, since the dBASE copy stored it as a string.
    EXPECT_EQ(table.row(0)[5], QVariant("00:03:03"));
}

// Exported to Paradox, a Paradox table keeps its own field types: its long
// integers, money and times do not become numbers and text.
TEST(ParadoxTablesTest, AParadoxTableExportedToParadoxKeepsItsFieldTypes)
{
    test::LedgertonFixture f;
    paradox::test::makeTable(
        f.path("SALES.DB"),
        {{"ID", pxfAutoInc, 4},
         {"TOTAL", pxfLong, 4},
         {"PLAYS", pxfShort, 2},
         {"PRICE", pxfCurrency, 8},
         {"RATING", pxfNumber, 8},
         {"LENGTH", pxfTime, 4},
         {"NAME", pxfAlpha, 20}},
        {{PxValue::number(7), PxValue::number(2000000000), PxValue::number(-3), PxValue::real(12.5),
          PxValue::real(0.25), PxValue::number(183000), PxValue::text("Tape")},
         {PxValue::number(9), PxValue::number(-1000), {}, {}, {}, {}, {}}});
    auto browser = f.browse("SALES.DB");
    browser->exportTo(f.path("COPY.DB"), ExportType::Paradox, std::nullopt);
    // Copying Paradox to Paradox keeps every field definition, so AutoInc, Long, Short, Currency
    // and Time survive, as do the null values in row 2.
    EXPECT_EQ(paradox::ParadoxTable(f.path("COPY.DB")).fields(),
              paradox::ParadoxTable(f.path("SALES.DB")).fields());
    EXPECT_EQ(paradox::test::readWithPxlib(f.path("COPY.DB")),
              paradox::test::readWithPxlib(f.path("SALES.DB")));
}

TEST(ParadoxTablesTest, AnEditIsStoredInTheParadoxFileAndValuesNobodyChangedStayExact)
{
    test::LedgertonFixture f;
    makeSongs(f.path("SONGS.DB"));
    auto browser = f.browse("SONGS.DB");
    dbase::Cursor& data = browser->table1();
    // Moves to row 2 (Abba) and renames its title.
    data.next();
    data.setFieldText("TITLE", "Mamma Mia");
    data.post();
    // The appended row fills only artist and plays; its other fields should stay null.
    data.append();
    data.setFieldText("ARTIST", "Cake");
    data.setFieldText("PLAYS", "12");
    data.post();
    data.first();
    // Deleting row 1 leaves Abba, Eno and Cake, in that order, in the stored file.
    data.deleteRecord();
    browser->storeEdits();

    const paradox::ParadoxTable table(f.path("SONGS.DB"));
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.row(0)[1], QVariant("Mamma Mia"));
    // Abba's rating of 0.5 is unchanged.
    EXPECT_EQ(table.row(0)[3], QVariant(0.5));
    // Eno's 1000 ms time reads back as one second.
    EXPECT_EQ(table.row(1)[5], QVariant(QTime(0, 0, 1)));
    EXPECT_EQ(table.row(2)[0], QVariant("Cake"));
    EXPECT_EQ(table.row(2)[2], QVariant(12));
    // Unset fields of the new row are stored as null, not zero.
    EXPECT_FALSE(table.row(2)[3].isValid());

    // The stored rows are the new starting point: an untouched value
    // keeps every decimal through the next store too.
    makeSongs(f.path("OTHER.DB"));
    auto other = f.browse("OTHER.DB");
    // The cursor starts on row 1; only the artist changes here.
    other->table1().setFieldText("ARTIST", "Café Blanc");
    other->table1().post();
    other->storeEdits();
    other->table1().next();
    other->table1().setFieldText("TITLE", "SOS");
    other->table1().post();
    // The second store starts from what the first store wrote, yet row 1's rating and time, which
    // are shown rounded, must still hold their exact file values.
    other->storeEdits();
    const paradox::ParadoxTable again(f.path("OTHER.DB"));
    EXPECT_EQ(again.row(0)[0], QVariant("Café Blanc"));
    // The 1.23456789 shown as 1.2346 was not rounded on either store.
    EXPECT_EQ(again.row(0)[3], QVariant(1.23456789));
    // The 250 ms that the display drops are kept.
    EXPECT_EQ(again.row(0)[5], QVariant(QTime(0, 3, 3, 250)));
    EXPECT_EQ(again.row(1)[1], QVariant("SOS"));
}

TEST(ParadoxTablesTest, AChangeThatCannotBeStoredIsRefusedAndTheFileStaysAsItWas)
{
    // Each case sets up the folder, makes one edit, and names the text the refusal must contain.
    struct Case
    {
        const char* what;
        std::function<void(test::LedgertonFixture&)> prepare;
        std::function<void(dbase::Cursor&)> edit;
        const char* message;
    };
    const Case cases[] = {
        {"a value out of the field's range", [](test::LedgertonFixture&) {},
         [](dbase::Cursor& c) { c.setFieldText("PLAYS", "40000"); },
         "does not fit the Short field PLAYS"},
        {"a table with an index file",
         [](test::LedgertonFixture& f) { kelvo::test::writeFile(f.path("SONGS.PX"), "index"); },
         [](dbase::Cursor& c) { c.setFieldText("TITLE", "Changed"); },
         "SONGS.DB has index or validity files"},
    };
    for (const Case& c : cases) {
        test::LedgertonFixture f;
        makeSongs(f.path("SONGS.DB"));
        c.prepare(f);
        // Taken before browsing, so any write made during the attempt would change it.
        const QByteArray before = bytesOf(f.path("SONGS.DB"));
        auto browser = f.browse("SONGS.DB");
        c.edit(browser->table1());
        browser->table1().post();
        try {
            browser->storeEdits();
            ADD_FAILURE() << c.what << ": stored";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().startsWith("The change was not stored: ")) << c.what;
            EXPECT_TRUE(e.text().contains(c.message)) << e.text().toStdString();
        }
        EXPECT_EQ(bytesOf(f.path("SONGS.DB")), before) << c.what;
        // The window shows the file as it is again.
        EXPECT_EQ(browser->table1().fieldText("TITLE"), "Morning") << c.what;
        EXPECT_EQ(browser->table1().fieldText("PLAYS"), "3") << c.what;
    }
}

TEST(ParadoxTablesTest, AFileAnotherProgramChangedIsNeverOverwritten)
{
    test::LedgertonFixture f;
    makeSongs(f.path("SONGS.DB"));
    auto browser = f.browse("SONGS.DB");
    browser->table1().setFieldText("TITLE", "Mine");
    browser->table1().post();
    // Replaces the file behind the browser's back with a table of different fields before the
    // store.
    paradox::test::makeTable(f.path("SONGS.DB"), {{"NAME", pxfAlpha, 10}},
                             {{PxValue::text("theirs")}});
    try {
        browser->storeEdits();
        ADD_FAILURE() << "stored over another program's table";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains("SONGS.DB was changed by another program"))
            << e.text().toStdString();
    }
    // The other program's table is left untouched.
    EXPECT_EQ(paradox::test::readWithPxlib(f.path("SONGS.DB")),
              (std::vector<QStringList>{{"theirs"}}));
    // The view is reloaded from the new file, now showing its NAME field.
    EXPECT_EQ(browser->table1().fieldText("NAME"), "theirs");
}

TEST(ParadoxTablesTest, SearchReplaceImportAndPackWorkOnAParadoxTable)
{
    test::LedgertonFixture f;
    makeSongs(f.path("SONGS.DB"));
    f.makeTable("new.dbf", {{"ARTIST", 'C', 30, 0}, {"TITLE", 'C', 30, 0}},
                {{"Dido", "Thank You"}});
    auto browser = f.browse("SONGS.DB");
    // Replaces a substring in every field: "Waterloo" becomes "Fireloo".
    browser->searchAndReplace("Water", "Fire");
    EXPECT_EQ(browser->importFrom(f.path("new.dbf"), ImportMode::Append, 0, {}).appended, 1);
    browser->table1().first();
    browser->table1().deleteRecord();
    // Packing drops the deleted first row for good, leaving Abba, Eno and Dido, with the imported
    // row last.
    browser->pack();
    const auto rows = paradox::test::readWithPxlib(f.path("SONGS.DB"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].mid(0, 2), (QStringList{"Abba", "Fireloo"}));
    EXPECT_EQ(rows[2].mid(0, 2), (QStringList{"Dido", "Thank You"}));
    EXPECT_EQ(browser->table1().recordCount(), 3u);

    // A Paradox source goes into a dBASE table by field names.
    f.makeTable("plain.dbf", {{"TITLE", 'C', 30, 0}, {"ARTIST", 'C', 30, 0}}, {});
    auto plain = f.browse("plain.dbf");
    // plain.dbf lists TITLE before ARTIST, so the values land by field name, not by position,
    // giving {"Fireloo", "Abba"}.
    EXPECT_EQ(plain
                  ->importFrom(f.path("SONGS.DB"), ImportMode::Append, 0,
                               {"TITLE=TITLE", "ARTIST=ARTIST"})
                  .appended,
              3);
    EXPECT_EQ(f.rowsOf("plain.dbf").front(), (QStringList{"Fireloo", "Abba"}));
}

// A Paradox table another program wrote with a byte Windows-1252 leaves
// undefined is shown, but the byte reaches no table written here: the import
// rejects its row and names it, exports to dBASE and Paradox write nothing.
TEST(ParadoxTablesTest, ABytesWindows1252LeavesUndefinedIsShownButWrittenToNoTable)
{
    test::LedgertonFixture f;
    paradox::test::makeTable(f.path("ODD.DB"), {{"ARTIST", pxfAlpha, 20}},
                             {{PxValue::text("Plain")}, {PxValue::text("Odd \x81")}});
    f.makeTable("dst.dbf", {{"ARTIST", 'C', 20, 0}}, {});
    const ImportResult result =
        f.browse("dst.dbf")->importFrom(f.path("ODD.DB"), ImportMode::Append, 0, {});
    // The plain row goes in; the row holding the odd byte is left out and reported, not written
    // with a replaced byte.
    EXPECT_EQ(result.appended, 1);
    ASSERT_EQ(result.problems.size(), 1);
    EXPECT_TRUE(result.problems[0].startsWith("Row 2: ")) << result.problems[0].toStdString();
    EXPECT_EQ(dbfreadRows(f.path("dst.dbf")), QStringList{"Plain"});

    auto odd = f.browse("ODD.DB");
    // Both rows are still shown when the table is browsed.
    EXPECT_EQ(odd->table1().recordCount(), 2u);
    for (const auto& [type, name] :
         {std::pair{ExportType::DBase, "odd.dbf"}, std::pair{ExportType::Paradox, "COPY.DB"}}) {
        SCOPED_TRACE(name);
        try {
            odd->exportTo(f.path(name), type, std::nullopt);
            ADD_FAILURE() << "exported";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().startsWith("Row 2: ")) << e.text().toStdString();
        }
        // A refused export leaves no partial file behind.
        EXPECT_FALSE(QFile::exists(f.path(name)));
    }
}

// A table another program wrote with bytes its code page leaves undefined,
// in an alpha field and in a memo: opening it names those rows once, they
// refuse every change and go back byte for byte, the other rows are edited
// as ever.
TEST(ParadoxTablesTest, RowsHoldingBytesTheCodePageLacksAreNamedOnOpeningAndOnlyTheyRefuseEdits)
{
    test::LedgertonFixture f;
    // Row 2 has the odd byte in its alpha field and row 3 has it in its memo; rows 1 and 4 are
    // clean.
    paradox::test::makeTable(f.path("ODD.DB"),
                             {{"ARTIST", pxfAlpha, 20}, {"NOTES", pxfMemoBLOb, 11}},
                             {{PxValue::text("Plain"), {}},
                              {PxValue::text("Bad \x81 byte"), {}},
                              {PxValue::text("Fine"), PxValue::text("A memo long enough \x8f")},
                              {PxValue::text("Good"), {}}});
    auto browser = f.browse("ODD.DB");
    // One report names both rows, found when the table was opened.
    EXPECT_EQ(browser->damageReports(),
              QStringList{"Rows 2, 3 of ODD.DB hold bytes that its code page, Windows-1252, "
                          "lacks: these rows cannot be edited here."});
    // The table as a whole stays editable; only the named rows are locked.
    EXPECT_EQ(browser->readOnlyReason(), "");

    dbase::Cursor& data = browser->table1();
    data.setFieldText("ARTIST", "Changed");
    data.post();
    browser->storeEdits();
    // Editing row 1 and storing writes row 2's raw byte back unchanged, here read back by pxlib as
    // Latin-1.
    EXPECT_EQ(paradox::test::readWithPxlib(f.path("ODD.DB")),
              (std::vector<QStringList>{
                  {"Changed"}, {QString::fromLatin1("Bad \x81 byte")}, {"Fine"}, {"Good"}}));
    // Row 3's memo bytes survive the rewrite in the .MB file.
    EXPECT_TRUE(bytesOf(f.path("ODD.MB")).contains("A memo long enough \x8f"));

    const QByteArray before = bytesOf(f.path("ODD.DB"));
    // Row 3 refuses an edit to either field, because the refusal covers the whole row, not just
    // the field holding the byte.
    for (const char* field : {"ARTIST", "NOTES"}) {
        SCOPED_TRACE(field);
        // Each pass goes back to row 3; the previous refusal reloaded the table from the file.
        data.first();
        data.next();
        data.next();
        data.setFieldText(field, "Retyped");
        data.post();
        try {
            browser->storeEdits();
            ADD_FAILURE() << "stored";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), "The change was not stored: row 3: it holds bytes that the code "
                                "page of ODD.DB, Windows-1252, lacks, and cannot be edited "
                                "here.\nThe table is shown as it is in the file.");
        }
        EXPECT_EQ(bytesOf(f.path("ODD.DB")), before);
    }
}

// Paradox memos hold any byte: one holding 0x1A is shown whole, an edit of
// another row is stored with it byte for byte, and an edited memo may hold
// 0x1A too.
TEST(ParadoxTablesTest, AMemoHoldingAnEndOfFileByteIsShownWholeAndKeptByteForByte)
{
    test::LedgertonFixture f;
    // Split literal so the hex escape is not continued by the letters after it.
    const QByteArray memo("before\x1A"
                          "after");
    paradox::test::makeTable(f.path("MARKS.DB"),
                             {{"ARTIST", pxfAlpha, 20}, {"NOTES", pxfMemoBLOb, 11}},
                             {{PxValue::text("Marked"), PxValue::text(memo)},
                              {PxValue::text("Plain"), PxValue::text("A plain memo")}});
    auto browser = f.browse("MARKS.DB");
    // 0x1A is a valid memo byte here, so nothing is reported as damaged.
    EXPECT_EQ(browser->damageReports(), QStringList());
    dbase::Cursor& data = browser->table1();
    EXPECT_EQ(data.fieldText("NOTES"), QString::fromLatin1(memo));
    data.next();
    data.setFieldText("ARTIST", "Edited");
    data.post();
    browser->storeEdits();
    EXPECT_EQ(paradox::test::readWithPxlib(f.path("MARKS.DB")),
              (std::vector<QStringList>{{"Marked"}, {"Edited"}}));
    // Storing row 2 rewrote the files, but row 1's memo is still there with its 0x1A.
    EXPECT_TRUE(bytesOf(f.path("MARKS.MB")).contains(memo));
    EXPECT_EQ(paradox::ParadoxTable(f.path("MARKS.DB")).row(0)[1],
              QVariant(QString::fromLatin1(memo)));

    const QByteArray retyped("new\x1A"
                             "memo text");
    // The cursor is still on row 2, so this sets that row's memo.
    data.setFieldText("NOTES", QString::fromLatin1(retyped));
    data.post();
    browser->storeEdits();
    EXPECT_EQ(paradox::ParadoxTable(f.path("MARKS.DB")).row(1)[1],
              QVariant(QString::fromLatin1(retyped)));
    // Row 1's memo is still intact after its neighbour's memo was replaced.
    EXPECT_TRUE(bytesOf(f.path("MARKS.MB")).contains(memo));
}

// In another code page the undefined bytes did not survive the reading:
// such a table is named the same way and shown, but changes nothing.
TEST(ParadoxTablesTest, ATableOfAnotherCodePageHoldingBytesItLacksIsShownButNotChanged)
{
    test::LedgertonFixture f;
    // A Windows-1251 table holding a byte that the test's comment calls lacking in that page.
    paradox::test::makeTable(f.path("EAST.DB"), {{"ARTIST", pxfAlpha, 20}},
                             {{PxValue::text("Odd \x98")}, {PxValue::text("Plain")}}, 1251);
    auto browser = f.browse("EAST.DB");
    EXPECT_EQ(browser->damageReports(),
              QStringList{"Row 1 of EAST.DB holds bytes that its code page, Windows-1251, lacks: "
                          "this row cannot be edited here."});
    // Unlike the Windows-1252 case, the whole table is read-only, not just the named row.
    EXPECT_EQ(browser->readOnlyReason(),
              "EAST.DB holds bytes that its code page, Windows-1251, lacks, which cannot be "
              "written back here: it is shown but not changed.");
}

TEST(ParadoxTablesTest, StoredTextIsReadByTheParadoxTypeOrRefusedByName)
{
    using paradox::FieldType;
    // Every field is named F with size 8 and no decimals, so the error text can be matched by
    // name.
    const auto field = [](FieldType type) { return paradox::Field{"F", type, 8, 0}; };
    // Accepted text: dates as yyyymmdd, Long with surrounding spaces trimmed to a 64-bit integer,
    // Number as double, T as true, and an empty string as a null value.
    const std::pair<QVariant, QVariant> read[] = {
        {paradoxrows::paradoxValue("20240229", field(FieldType::Date)), QDate(2024, 2, 29)},
        {paradoxrows::paradoxValue(" -12 ", field(FieldType::Long)), -12LL},
        {paradoxrows::paradoxValue("12.5000", field(FieldType::Number)), 12.5},
        {paradoxrows::paradoxValue("T", field(FieldType::Logical)), true},
        {paradoxrows::paradoxValue("23:59:58", field(FieldType::Time)), QTime(23, 59, 58)},
        {paradoxrows::paradoxValue("", field(FieldType::Number)), QVariant()},
    };
    for (const auto& [value, expected] : read)
        EXPECT_EQ(value, expected);
    // Refused text: non-numbers, a value beyond double range, a 16-digit integer for Number, a
    // decimal for Long, a bad or impossible date (month 13), an unknown logical letter, and hour
    // 25.
    const std::pair<const char*, FieldType> refused[] = {
        {"abc", FieldType::Number},
        {"1e400", FieldType::Number},
        {"1234567890123456", FieldType::Number},
        {"12.5", FieldType::Long},
        {"notadate", FieldType::Date},
        {"20241340", FieldType::Date},
        {"m", FieldType::Logical},
        {"25:00:00", FieldType::Time},
    };
    for (const auto& [text, type] : refused) {
        try {
            paradoxrows::paradoxValue(QString::fromLatin1(text), field(type));
            ADD_FAILURE() << text << " was read";
        } catch (const Error& e) {
            // The error names both the field type that rejects the text and the field.
            EXPECT_TRUE(e.text().contains("does not fit the")) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("field F")) << e.text().toStdString();
        }
    }
}

TEST(ParadoxTablesTest, ATableWithFieldsTheWriterCannotMakeExportsToParadoxNever)
{
    test::LedgertonFixture f;
    // A 'B' field holds binary data, which the Paradox export cannot write.
    f.makeTable("covers.dbf", {{"NAME", 'C', 10, 0}, {"COVER", 'B', 10, 0}}, {{"a", ""}});
    auto browser = f.browse("covers.dbf");
    try {
        browser->exportTo(f.path("COVERS.DB"), ExportType::Paradox, std::nullopt);
        ADD_FAILURE() << "exported binary data to Paradox";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains("The field COVER holds binary data"))
            << e.text().toStdString();
    }
    // The refusal comes before any file is created.
    EXPECT_FALSE(QFile::exists(f.path("COVERS.DB")));
}

} // namespace
} // namespace kelvo
