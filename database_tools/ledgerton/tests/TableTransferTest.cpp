/*
 * Checks the transfer of rows between tables. Export goes from a table window to dBASE, Paradox or
 * delimited text with a schema file. Import goes from such files into an open table by append,
 * update or append-and-update. Imports read the source row by row and map fields by position or by
 * a name mapping. A row holding a value the destination field cannot hold is rejected and named in
 * ImportResult.problems, while the other rows are stored.
 */
#include "database_tools/ledgerton/engine/TableTransfer.h"

#include "database_tools/ledgerton/engine/SourceTable.h"
#include "database_tools/ledgerton/engine/TableImport.h"
#include "database_tools/ledgerton/engine/TextTable.h"
#include "database_tools/ledgerton/tests/LedgertonFixture.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/files/MemoFile.h"
#include "testsupport/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Rows = std::vector<QStringList>;

// Tests that build their own fixture in a loop shadow this member and call the same check
// themselves, since TearDown checks only this one.
class TableTransferTest : public ::testing::Test
{
protected:
    // Whatever an import or export wrote, outside tools read as it is.
    void TearDown() override { f.expectEveryTableReadByDbfread(); }

    test::LedgertonFixture f;
};

// One field each of character, numeric, date and logical type.
const dbase::FieldDefs kTransferFields = {{QStringLiteral("ARTIST"), 'C', 20, 0},
                                          {QStringLiteral("PLAYS"), 'N', 5, 0},
                                          {QStringLiteral("ADDED"), 'D', 8, 0},
                                          {QStringLiteral("LIVE"), 'L', 1, 0}};

// Row i holds Artist i, plays i, a day of i mod 28 plus 1 written with two digits, and LIVE true
// for odd i. Row 2 gives day 03 and F, as the exported line below shows.
Rows numberedRows(int count)
{
    Rows rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({QStringLiteral("Artist %1").arg(i), QString::number(i),
                        QStringLiteral("202603%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                        i % 2 ? QStringLiteral("T") : QStringLiteral("F")});
    return rows;
}

TEST_F(TableTransferTest, TextExportWithItsSchemaImportsBackToTheSameRows)
{
    Rows rows = numberedRows(3);
    rows[1][0] = QStringLiteral("Say \"hi\", Café");
    f.makeTable(QStringLiteral("songs.dbf"), kTransferFields, rows);
    f.makeTable(QStringLiteral("copy.dbf"), kTransferFields, {});
    auto browser = f.browse(QStringLiteral("songs.dbf"));

    // Asked to write out.SCH, the export writes the schema there and the rows beside it as
    // out.TXT, whose path it returns.
    const QString written =
        browser->exportTo(f.path(QStringLiteral("out.SCH")), ExportType::Ascii, std::nullopt).path;
    EXPECT_EQ(written, f.path(QStringLiteral("out.TXT")));
    // The text is Windows-1252, which the engine's ANSI INTL driver names.
    EXPECT_EQ(
        linefile::read(f.path(QStringLiteral("out.SCH"))),
        (QStringList{QStringLiteral("[OUT]"), QStringLiteral("CharSet=ANSIINTL"),
                     QStringLiteral("Filetype=VARYING"), QStringLiteral("Delimiter=\""),
                     QStringLiteral("Separator=,"), QStringLiteral("Field1=ARTIST,CHAR,20,0,0"),
                     QStringLiteral("Field2=PLAYS,FLOAT,5,0,0"),
                     QStringLiteral("Field3=ADDED,DATE,8,0,0"),
                     QStringLiteral("Field4=LIVE,BOOL,1,0,0")}));
    EXPECT_EQ(linefile::read(written).at(1),
              QStringLiteral("\"Say \"\"hi\"\", Café\",2,20260303,F"));

    auto copy = f.browse(QStringLiteral("copy.dbf"));
    // Importing the .TXT finds its .SCH and gets back exactly the rows exported, including the
    // doubled quotes and the accent.
    EXPECT_EQ(copy->importFrom(written, ImportMode::Append, 0, {}).appended, 3);
    EXPECT_EQ(f.rowsOf(QStringLiteral("copy.dbf")), rows);
}

TEST_F(TableTransferTest, TextTablesReadInTheCodePageTheirSchemaNames)
{
    const dbase::FieldDefs fields = {{QStringLiteral("ARTIST"), 'C', 20, 0}};
    // The same byte is read under each schema's CharSet: ascii decodes through the DOS code page,
    // ANSIINTL through Windows-1252.
    for (const auto& [charSet, expected] :
         {std::pair{"ascii", "Caf\u00e9"}, std::pair{"ANSIINTL", "Caf\u201a"}}) {
        SCOPED_TRACE(charSet);
        test::LedgertonFixture f;
        f.makeTable(QStringLiteral("dst.dbf"), fields, {});
        linefile::write(f.path(QStringLiteral("in.SCH")),
                        {QStringLiteral("[IN]"), QStringLiteral("CharSet=") + charSet,
                         QStringLiteral("Filetype=VARYING"), QStringLiteral("Delimiter=\""),
                         QStringLiteral("Separator=,"),
                         QStringLiteral("Field1=ARTIST,CHAR,20,0,0")});
        // 0x82: "é" in the DOS code page, a low quotation mark in Windows-1252.
        test::writeFile(f.path(QStringLiteral("in.TXT")), "\"Caf\x82\"\r\n");
        auto browser = f.browse(QStringLiteral("dst.dbf"));
        browser->importFrom(f.path(QStringLiteral("in.TXT")), ImportMode::Append, 0, {});
        EXPECT_EQ(f.rowsOf(QStringLiteral("dst.dbf")), Rows{{QString::fromUtf8(expected)}});
        // The loop's own fixture hides the member, so its tables are checked here.
        f.expectEveryTableReadByDbfread();
    }
}

TEST_F(TableTransferTest, ExportOfTheFirstCountStartsAtTheCurrentRow)
{
    f.makeTable(QStringLiteral("songs.dbf"), kTransferFields, numberedRows(20));
    auto browser = f.browse(QStringLiteral("songs.dbf"));
    // Moving by 4 from record 1 lands on record 5. A count of 10 then exports records 5 to 14,
    // which are all[4] to all[13], and the window is left on record 5.
    browser->table1().moveBy(4); // record 5
    browser->exportTo(f.path(QStringLiteral("part.dbf")), ExportType::DBase, 10);
    const Rows all = numberedRows(20);
    EXPECT_EQ(f.rowsOf(QStringLiteral("part.dbf")), Rows(all.begin() + 4, all.begin() + 14));
    EXPECT_EQ(browser->table1().recNo(), 5u);
}

TEST_F(TableTransferTest, MemoAndBinaryFieldsTravelToDbaseButNotToText)
{
    const dbase::FieldDefs fields = {{QStringLiteral("NAME"), 'C', 10, 0},
                                     {QStringLiteral("NOTES"), 'M', 10, 0},
                                     {QStringLiteral("DATA"), 'B', 10, 0}};
    f.makeTable(QStringLiteral("blobs.dbf"), fields, {});
    {
        // A cursor with no database name opens the table by its full path.
        dbase::Cursor c(f.session(), QString(), f.path(QStringLiteral("blobs.dbf")));
        c.open();
        c.append();
        c.setFieldText(0, QStringLiteral("one"));
        c.setFieldText(1, QStringLiteral("line 1\r\nline 2"));
        // The binary value includes a zero byte and 0x1A, and both must survive the copy.
        c.setBlobBytes(QStringLiteral("DATA"), QByteArray("\x00\x01\x1A\xFF", 4));
        c.post();
    }
    auto browser = f.browse(QStringLiteral("blobs.dbf"));
    browser->exportTo(f.path(QStringLiteral("copy.dbf")), ExportType::DBase, std::nullopt);
    dbase::Cursor copy(f.session(), QString(), f.path(QStringLiteral("copy.dbf")));
    copy.open();
    EXPECT_EQ(copy.fieldText(1), QStringLiteral("line 1\r\nline 2"));
    EXPECT_EQ(copy.blobBytes(QStringLiteral("DATA")), QByteArray("\x00\x01\x1A\xFF", 4));

    // The text export carries only NAME: memo and binary fields get no column.
    browser->exportTo(f.path(QStringLiteral("text")), ExportType::Ascii, std::nullopt);
    EXPECT_EQ(linefile::read(f.path(QStringLiteral("text.TXT"))),
              QStringList{QStringLiteral("\"one\"")});
}

TEST_F(TableTransferTest, ImportMatchesByPositionWithoutMappingAndByNameWithIt)
{
    const dbase::FieldDefs source = {{QStringLiteral("TITLE"), 'C', 20, 0},
                                     {QStringLiteral("ARTIST"), 'C', 20, 0},
                                     {QStringLiteral("EXTRA"), 'C', 5, 0}};
    const dbase::FieldDefs destination = {{QStringLiteral("ARTIST"), 'C', 20, 0},
                                          {QStringLiteral("TITLE"), 'C', 20, 0}};
    f.makeTable(QStringLiteral("src.dbf"), source,
                {{QStringLiteral("Song"), QStringLiteral("Singer"), QStringLiteral("x")}});
    f.makeTable(QStringLiteral("dst.dbf"), destination, {});
    auto browser = f.browse(QStringLiteral("dst.dbf"));

    // With no mapping, fields pair by position. Source TITLE lands in ARTIST and source ARTIST in
    // TITLE, and the third field, EXTRA, has no third field to go to.
    browser->importFrom(f.path(QStringLiteral("src.dbf")), ImportMode::Append, 0, {});
    // buildMapping pairs fields by name. EXTRA, absent from the destination, gets an empty
    // destination, and mappingList leaves it out.
    const auto mapping = transfer::buildMapping(
        {QStringLiteral("TITLE"), QStringLiteral("ARTIST"), QStringLiteral("EXTRA")},
        browser->fieldNames());
    EXPECT_EQ(mapping.back().destination, QString());
    EXPECT_EQ(transfer::mappingList(mapping),
              (QStringList{QStringLiteral("TITLE=TITLE"), QStringLiteral("ARTIST=ARTIST")}));
    // The mapped import puts each value under its own name, which gives the second, unswapped row.
    browser->importFrom(f.path(QStringLiteral("src.dbf")), ImportMode::Append, 0,
                        transfer::mappingList(mapping));
    EXPECT_EQ(f.rowsOf(QStringLiteral("dst.dbf")),
              (Rows{{QStringLiteral("Song"), QStringLiteral("Singer")},
                    {QStringLiteral("Singer"), QStringLiteral("Song")}}));
}

TEST_F(TableTransferTest, UpdateModesMatchOnTheDestinationsIndex)
{
    const dbase::FieldDefs fields = {{QStringLiteral("ARTIST"), 'C', 20, 0},
                                     {QStringLiteral("TITLE"), 'C', 20, 0}};
    const dbase::IndexTags tags = {{QStringLiteral("ARTIST"), QStringLiteral("ARTIST"),
                                    MdxKeyType::Character, 20, false, false}};
    const Rows source = {{QStringLiteral("Abba"), QStringLiteral("new")},
                         {QStringLiteral("Zappa"), QStringLiteral("added")}};
    const struct
    {
        ImportMode mode;
        Rows expected;
    } cases[] = {
        {ImportMode::Update,
         {{QStringLiteral("Abba"), QStringLiteral("new")},
          {QStringLiteral("Beck"), QStringLiteral("old")}}},
        {ImportMode::AppendUpdate,
         {{QStringLiteral("Abba"), QStringLiteral("new")},
          {QStringLiteral("Beck"), QStringLiteral("old")},
          {QStringLiteral("Zappa"), QStringLiteral("added")}}},
    };
    // Each mode gets a fresh fixture, with the destination indexed on ARTIST and the source
    // holding one key the destination has and one it lacks.
    for (const auto& c : cases) {
        test::LedgertonFixture f;
        f.makeTable(QStringLiteral("src.dbf"), fields, source);
        f.makeTable(QStringLiteral("dst.dbf"), fields,
                    {{QStringLiteral("Abba"), QStringLiteral("old")},
                     {QStringLiteral("Beck"), QStringLiteral("old")}},
                    tags);
        auto browser = f.browse(QStringLiteral("dst.dbf"));
        const ImportResult result =
            browser->importFrom(f.path(QStringLiteral("src.dbf")), c.mode, 0, {});
        EXPECT_EQ(f.rowsOf(QStringLiteral("dst.dbf")), c.expected);
        EXPECT_EQ(result.updated, 1);
        // The key the destination lacks is appended under AppendUpdate and counted as unmatched
        // under Update.
        EXPECT_EQ(result.appended + result.unmatched, 1);
        f.expectEveryTableReadByDbfread();
    }

    // A destination with no index has nothing to match on, so Update throws.
    f.makeTable(QStringLiteral("src.dbf"), fields, source);
    f.makeTable(QStringLiteral("plain.dbf"), fields, {});
    auto browser = f.browse(QStringLiteral("plain.dbf"));
    EXPECT_THROW(browser->importFrom(f.path(QStringLiteral("src.dbf")), ImportMode::Update, 0, {}),
                 Error);
}

TEST_F(TableTransferTest, AKeyThatIsNotUniqueChangesNoRowItCannotTellApart)
{
    const dbase::FieldDefs fields = {{QStringLiteral("ARTIST"), 'C', 20, 0},
                                     {QStringLiteral("TITLE"), 'C', 20, 0}};
    const dbase::IndexTags tags = {{QStringLiteral("ARTIST"), QStringLiteral("ARTIST"),
                                    MdxKeyType::Character, 20, false, false}};
    const Rows before = {{QStringLiteral("Abba"), QStringLiteral("Waterloo")},
                         {QStringLiteral("Beck"), QStringLiteral("Loser")},
                         {QStringLiteral("Abba"), QStringLiteral("Fernando")}};
    const Rows source = {{QStringLiteral("Abba"), QStringLiteral("Fernando")},
                         {QStringLiteral("Abba"), QStringLiteral("Chiquitita")},
                         {QStringLiteral("Beck"), QStringLiteral("Devils Haircut")},
                         {QStringLiteral("Cake"), QStringLiteral("Comfort Eagle")}};
    for (const ImportMode mode : {ImportMode::Update, ImportMode::AppendUpdate}) {
        SCOPED_TRACE(int(mode));
        test::LedgertonFixture f;
        f.makeTable(QStringLiteral("src.dbf"), fields, source);
        f.makeTable(QStringLiteral("dst.dbf"), fields, before, tags);
        auto browser = f.browse(QStringLiteral("dst.dbf"));
        const ImportResult result =
            browser->importFrom(f.path(QStringLiteral("src.dbf")), mode, 0, {});
        // Source row 1 equals a destination row and is left unchanged. Row 2's key matches two
        // rows and is rejected. Row 3's key matches one row, which is updated. Row 4's key is
        // absent, so it is appended or counted as unmatched.
        Rows expected = {
            before[0], {QStringLiteral("Beck"), QStringLiteral("Devils Haircut")}, before[2]};
        if (mode == ImportMode::AppendUpdate)
            expected.push_back(source[3]);
        EXPECT_EQ(f.rowsOf(QStringLiteral("dst.dbf")), expected);
        EXPECT_EQ(result.read, 4);
        EXPECT_EQ(result.unchanged, 1); // a row already holding it is enough
        EXPECT_EQ(result.updated, 1);
        EXPECT_EQ(result.rejected, 1);
        EXPECT_EQ(result.appended, mode == ImportMode::AppendUpdate ? 1 : 0);
        EXPECT_EQ(result.unmatched, mode == ImportMode::Update ? 1 : 0);
        EXPECT_EQ(result.problems,
                  QStringList{QStringLiteral("Row 2: the key ARTIST \"Abba\" matches 2 rows of "
                                             "dst.dbf, so the row to update is not known; "
                                             "nothing was changed.")});
        f.expectEveryTableReadByDbfread();
    }
}

TEST_F(TableTransferTest, ValuesThatDoNotFitAreRejectedRowByRowAndNamed)
{
    const dbase::FieldDefs destination = {{QStringLiteral("ARTIST"), 'C', 30, 0},
                                          {QStringLiteral("QTY"), 'N', 5, 0},
                                          {QStringLiteral("PRICE"), 'N', 8, 2},
                                          {QStringLiteral("ADDED"), 'D', 8, 0},
                                          {QStringLiteral("LIVE"), 'L', 1, 0}};
    f.makeTable(QStringLiteral("stock.dbf"), destination, {});
    // The schema reads every column as CHAR, so each value reaches its destination field as text
    // and that field decides whether it fits.
    linefile::write(
        f.path(QStringLiteral("in.SCH")),
        {QStringLiteral("[IN]"), QStringLiteral("CharSet=ANSIINTL"),
         QStringLiteral("Filetype=VARYING"), QStringLiteral("Delimiter=\""),
         QStringLiteral("Separator=,"), QStringLiteral("Field1=ARTIST,CHAR,250,0,0"),
         QStringLiteral("Field2=QTY,CHAR,10,0,0"), QStringLiteral("Field3=PRICE,CHAR,10,0,0"),
         QStringLiteral("Field4=ADDED,CHAR,10,0,0"), QStringLiteral("Field5=LIVE,CHAR,1,0,0")});
    const QString longArtist(200, QLatin1Char('a'));
    // Rows are numbered from the first data line. Row 2 has a 200-character ARTIST for a
    // 30-character field, and row 3 has a QTY that is no number. Row 4 has a PRICE beyond what a
    // double can hold, row 5 has no date, and row 6 has a LIVE letter the logical field does not
    // take.
    linefile::write(f.path(QStringLiteral("in.TXT")),
                    {QStringLiteral("\"Good\",\"3\",\"2.5\",\"20260301\",\"T\""),
                     QStringLiteral("\"%1\",\"1\",\"1\",\"20260301\",\"T\"").arg(longArtist),
                     QStringLiteral("\"Qty\",\"abc\",\"1\",\"20260301\",\"T\""),
                     QStringLiteral("\"Price\",\"1\",\"1e400\",\"20260301\",\"T\""),
                     QStringLiteral("\"Date\",\"1\",\"1\",\"notadate\",\"T\""),
                     QStringLiteral("\"Live\",\"1\",\"1\",\"20260301\",\"m\""),
                     QStringLiteral("\"Also good\",\"12\",\"\",\"\",\"n\"")});
    auto browser = f.browse(QStringLiteral("stock.dbf"));
    const ImportResult result =
        browser->importFrom(f.path(QStringLiteral("in.TXT")), ImportMode::Append, 0, {});
    // The last line shows that empty number and date values are stored empty and that a lower-case
    // n is stored as N.
    EXPECT_EQ(result.read, 7);
    EXPECT_EQ(result.appended, 2);
    EXPECT_EQ(result.rejected, 5);
    ASSERT_EQ(result.problems.size(), 5);
    const char* named[] = {"Row 2: ", "Row 3: ", "Row 4: ", "Row 5: ", "Row 6: "};
    const char* fields[] = {"ARTIST", "QTY", "PRICE", "ADDED", "LIVE"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(result.problems[i].startsWith(QString::fromLatin1(named[i])))
            << result.problems[i].toStdString();
        EXPECT_TRUE(result.problems[i].contains(
            QStringLiteral(" the field %1 of stock.dbf").arg(QString::fromLatin1(fields[i]))))
            << result.problems[i].toStdString();
    }
    // 2.5 is stored as 2.50, padded to PRICE's two decimals.
    EXPECT_EQ(f.rowsOf(QStringLiteral("stock.dbf")),
              (Rows{{QStringLiteral("Good"), QStringLiteral("3"), QStringLiteral("2.50"),
                     QStringLiteral("20260301"), QStringLiteral("T")},
                    {QStringLiteral("Also good"), QStringLiteral("12"), QString(), QString(),
                     QStringLiteral("N")}}));
    // The report opens with the counts, then a blank line, then the problems.
    EXPECT_TRUE(result.report(QStringLiteral("stock.dbf"))
                    .startsWith(QStringLiteral("Import into stock.dbf: 7 rows read, 2 appended, 0 "
                                               "updated, 0 unchanged, 5 rejected.\n\nRow 2: ")));
}

// Writes a one-column schema for in.TXT under the given CharSet.
void writeTextSchema(test::LedgertonFixture& f, const QString& charSet)
{
    linefile::write(f.path(QStringLiteral("in.SCH")),
                    {QStringLiteral("[IN]"), QStringLiteral("CharSet=") + charSet,
                     QStringLiteral("Filetype=VARYING"), QStringLiteral("Delimiter=\""),
                     QStringLiteral("Separator=,"), QStringLiteral("Field1=ARTIST,CHAR,30,0,0")});
}

// Text the destination's code page lacks is refused by row, naming field and
// character, and nothing of it is stored: a character of another code page,
// and a byte Windows-1252 leaves undefined (a UTF-8 text read as ANSIINTL).
TEST_F(TableTransferTest, TextTheDestinationsCodePageLacksIsRejectedAndNamed)
{
    const dbase::FieldDefs fields = {{QStringLiteral("ARTIST"), 'C', 30, 0}};
    // The destination already holds a row, so the byte comparison shows that a rejected import
    // leaves an existing file as it was.
    f.makeTable(QStringLiteral("dst.dbf"), fields, {{QStringLiteral("Kept")}});
    // A Central European table (language driver 0x64, code page 852).
    f.makeTable(QStringLiteral("east.dbf"), fields, {});
    {
        // Byte 29 of a dBASE header is the language driver; writing it straight into the file
        // makes the engine read east.dbf in that code page.
        QFile file(f.path(QStringLiteral("east.dbf")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(29);
        file.write("\x64");
    }
    dbase::Cursor east(f.session(), QString(), f.path(QStringLiteral("east.dbf")));
    east.open();
    east.append();
    east.setFieldText(0, QString::fromUtf8("\u0141\u00f3d\u017a"));
    east.post();
    east.close();
    const struct
    {
        const char* charSet;
        QByteArray bytes;
        const char* named;
    } cases[] = {
        // 0xCE is a box-drawing character in code page 437.
        {"ascii", "\"Caf\xce\"\r\n", "\"\u256c\" (U+256C)."},
        // "\u0141" is C5 81 in UTF-8.
        {"ANSIINTL",
         QByteArray("\"") + QString::fromUtf8("\u0141\u00f3d\u017a \u6771\u4eac").toUtf8() +
             "\"\r\n",
         "\"\u0081\" (U+0081)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charSet);
        // Each case rewrites the schema and data beside the same dst.dbf and compares its bytes
        // before and after.
        writeTextSchema(f, QString::fromLatin1(c.charSet));
        test::writeFile(f.path(QStringLiteral("in.TXT")), c.bytes);
        const QByteArray before = readWholeFile(f.path(QStringLiteral("dst.dbf")));
        auto browser = f.browse(QStringLiteral("dst.dbf"));
        const ImportResult result =
            browser->importFrom(f.path(QStringLiteral("in.TXT")), ImportMode::Append, 0, {});
        ASSERT_EQ(result.rejected, 1);
        EXPECT_TRUE(result.problems[0].contains(
            QStringLiteral("the field ARTIST of dst.dbf: its code page, Windows-1252, has no "
                           "character ") +
            QString::fromUtf8(c.named)))
            << result.problems[0].toStdString();
        EXPECT_EQ(readWholeFile(f.path(QStringLiteral("dst.dbf"))), before);
    }
    // A dBASE source in code page 852 gives a letter Windows-1252 lacks, and that row is rejected
    // the same way.
    const QByteArray before = readWholeFile(f.path(QStringLiteral("dst.dbf")));
    auto browser = f.browse(QStringLiteral("dst.dbf"));
    const ImportResult result =
        browser->importFrom(f.path(QStringLiteral("east.dbf")), ImportMode::Append, 0, {});
    ASSERT_EQ(result.rejected, 1);
    EXPECT_TRUE(result.problems[0].contains(
        QString::fromUtf8("the field ARTIST of dst.dbf: its code page, Windows-1252, has no "
                          "character \"\u0141\" (U+0141).")))
        << result.problems[0].toStdString();
    EXPECT_EQ(readWholeFile(f.path(QStringLiteral("dst.dbf"))), before);
}

// A UTF-8 file under an ANSIINTL schema, and a row for each byte 0x80-0x9F:
// exactly the rows holding one of the five bytes Windows-1252 leaves
// undefined are rejected, each named; the others are imported, and python's
// codec (the fixture's dbfread check) reads them as stored here.
TEST_F(TableTransferTest, ExactlyTheRowsHoldingBytesWindows1252LeavesUndefinedAreRejected)
{
    f.makeTable(QStringLiteral("dst.dbf"), {{QStringLiteral("ARTIST"), 'C', 30, 0}}, {});
    writeTextSchema(f, QStringLiteral("ANSIINTL"));
    // The code chart's empty places.
    const QByteArray undefined("\x81\x8d\x8f\x90\x9d");
    // The first two lines are UTF-8 text that holds undefined bytes; the next two do not. After
    // them comes one line for each byte from 0x80 to 0x9F.
    QList<QByteArray> lines = {QString::fromUtf8("\u0141\u00f3d\u017a \u6771\u4eac").toUtf8(),
                               QString::fromUtf8("\u6771\u4eac").toUtf8(), "Plain",
                               QString::fromUtf8("Caf\u00e9").toUtf8()};
    for (int b = 0x80; b <= 0x9F; ++b)
        lines << QByteArray("Byte ") + char(b);
    QByteArray text;
    QStringList rejectedRows;
    // Row numbers are i + 1, and a line is expected to be rejected when any of its bytes is in
    // undefined.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        text += '"' + lines[i] + "\"\r\n";
        if (std::any_of(lines[i].begin(), lines[i].end(),
                        [&](char c) { return undefined.contains(c); }))
            rejectedRows << QStringLiteral("Row %1: ").arg(i + 1);
    }
    test::writeFile(f.path(QStringLiteral("in.TXT")), text);
    auto browser = f.browse(QStringLiteral("dst.dbf"));
    const ImportResult result =
        browser->importFrom(f.path(QStringLiteral("in.TXT")), ImportMode::Append, 0, {});
    EXPECT_EQ(result.read, lines.size());
    // Two UTF-8 lines plus the five undefined bytes give seven rejected rows.
    EXPECT_EQ(rejectedRows.size(), 2 + 5);
    EXPECT_EQ(result.rejected, rejectedRows.size());
    EXPECT_EQ(result.appended, lines.size() - rejectedRows.size());
    QStringList named;
    for (const QString& problem : result.problems)
        named << problem.left(problem.indexOf(QLatin1Char(':')) + 2);
    EXPECT_EQ(named, rejectedRows);
    EXPECT_EQ(f.rowsOf(QStringLiteral("dst.dbf")).size(), std::size_t(result.appended));
}

// A table that holds a byte Windows-1252 leaves undefined (another program
// wrote it) passes it to no table: an export names the row and writes nothing.
TEST_F(TableTransferTest, AnExportRefusesARowHoldingAByteWindows1252LeavesUndefined)
{
    f.makeTable(QStringLiteral("odd.dbf"), {{QStringLiteral("ARTIST"), 'C', 10, 0}},
                {{QStringLiteral("Plain")}, {QStringLiteral("x")}});
    {
        dbase::Cursor c(f.session(), QString(), f.path(QStringLiteral("odd.dbf")));
        c.open();
        c.last();
        c.edit();
        // setFieldBytes stores the raw bytes with no code-page conversion, so record 2 now holds a
        // byte Windows-1252 leaves undefined.
        c.setFieldBytes(QStringLiteral("ARTIST"), "Odd \x9d");
        c.post();
    }
    auto browser = f.browse(QStringLiteral("odd.dbf"));
    for (const auto& [type, name] :
         {std::pair{ExportType::DBase, "out.dbf"}, std::pair{ExportType::Paradox, "OUT.DB"}}) {
        SCOPED_TRACE(name);
        try {
            browser->exportTo(f.path(QString::fromLatin1(name)), type, std::nullopt);
            ADD_FAILURE() << "exported";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Row 2: "))) << e.text().toStdString();
            EXPECT_TRUE(e.text().endsWith(QStringLiteral(" Nothing was written.")))
                << e.text().toStdString();
        }
        // The refusal comes before any file is made, for both target types.
        EXPECT_FALSE(QFile::exists(f.path(QString::fromLatin1(name))));
    }
    // Made unreadable to outside tools on purpose: not one of the tables checked.
    browser.reset();
    QFile::remove(f.path(QStringLiteral("odd.dbf")));
}

// A dBASE IV memo keeps a 0x1A whole, but the dBASE III memo file of the
// table an export makes would end the memo there: that row is left out and
// named, the others are exported.
TEST_F(TableTransferTest, ADbaseExportLeavesOutAndNamesARowWhoseMemoItsTableWouldCut)
{
    const dbase::FieldDefs fields = {{QStringLiteral("NAME"), 'C', 10, 0},
                                     {QStringLiteral("NOTES"), 'M', 10, 0}};
    f.makeTable(QStringLiteral("four.dbf"), fields, {});
    QByteArray header = readWholeFile(f.path(QStringLiteral("four.dbf")));
    // Byte 0 of the header is the version byte. Setting it makes the table a dBASE IV table with
    // memo, and four.dbt gives it its memo file.
    header[0] = char(dbase::kVersionDbase4Memo);
    writeFileAtomically(f.path(QStringLiteral("four.dbf")), header);
    dbase::MemoFile::create(f.path(QStringLiteral("four.dbt")), true);
    // The literal is split so that the hex escape ends at 1A; written as one piece, the following
    // letters would be read as more hex digits.
    const QString cut = QStringLiteral("before\x1A"
                                       "after");
    const Rows rows = {{QStringLiteral("one"), QStringLiteral("first memo")},
                       {QStringLiteral("two"), cut},
                       {QStringLiteral("three"), QStringLiteral("third memo")}};
    {
        dbase::Cursor c(f.session(), QString(), f.path(QStringLiteral("four.dbf")));
        c.open();
        for (const QStringList& row : rows) {
            c.append();
            c.setFieldText(0, row[0]);
            c.setFieldText(1, row[1]);
            c.post();
        }
    }
    ASSERT_EQ(f.rowsOf(QStringLiteral("four.dbf")), rows) << "the dBASE IV memo is kept whole";

    auto browser = f.browse(QStringLiteral("four.dbf"));
    const ExportResult result =
        browser->exportTo(f.path(QStringLiteral("out.dbf")), ExportType::DBase, std::nullopt);
    // before is six bytes, so the 0x1A is byte 7 of the memo, counting from 1.
    EXPECT_EQ(result.leftOut,
              QStringList{QStringLiteral(
                  "Row 2: The memo of the field NOTES in out.dbf was not stored: a dBASE III "
                  "memo ends at the byte 0x1A (the character U+001A), which it holds at byte 7.")});
    // Rows 1 and 3 are exported, and the report counts the one left out and quotes it.
    EXPECT_EQ(f.rowsOf(QStringLiteral("out.dbf")), (Rows{rows[0], rows[2]}));
    EXPECT_EQ(result.report(), QStringLiteral("Table %1 created without 1 of the rows, which it "
                                              "cannot hold whole:\n\n%2")
                                   .arg(f.path(QStringLiteral("out.dbf")), result.leftOut.at(0)));
    // The source keeps all three rows.
    EXPECT_EQ(f.rowsOf(QStringLiteral("four.dbf")), rows);
}

// An export to dBASE keeps the source's code page, so its letters stay.
TEST_F(TableTransferTest, ADbaseExportKeepsTheSourcesCodePage)
{
    f.makeTable(QStringLiteral("east.dbf"), {{QStringLiteral("ARTIST"), 'C', 10, 0}}, {});
    {
        QFile file(f.path(QStringLiteral("east.dbf")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(29);
        file.write("\x64");
    }
    auto browser = f.browse(QStringLiteral("east.dbf"));
    // The row is added through the window after the header change, so it is stored in code page
    // 852.
    browser->table1().append();
    browser->table1().setFieldText(0, QString::fromUtf8("\u0141\u00f3d\u017a"));
    browser->table1().post();
    const QString written =
        browser->exportTo(f.path(QStringLiteral("out.dbf")), ExportType::DBase, std::nullopt).path;
    const QByteArray bytes = readWholeFile(written);
    EXPECT_EQ(bytes.at(29), '\x64');
    // Code page 852 bytes, from Python's codecs.
    EXPECT_EQ(bytes.mid(32 + 32 + 1 + 1, 4).toHex(), "9da264ab");
}

// A source that notes, each time a row is asked for, how many rows the
// destination already holds.
class WatchedSource final : public SourceTable
{
public:
    WatchedSource(test::LedgertonFixture& f, int rows) : m_fixture(f), m_rows(rows) {}
    const dbase::FieldDefs& fields() const override { return m_fields; }
    bool next(std::vector<QVariant>& row) override
    {
        // The count is taken before the end check, so the call that finds no more rows is recorded
        // too.
        seen.push_back(int(m_fixture.rowsOf(QStringLiteral("dst.dbf")).size()));
        if (m_given == m_rows)
            return false;
        row = {QStringLiteral("Row %1").arg(++m_given)};
        return true;
    }
    qint64 done() const override { return m_given; }
    qint64 total() const override { return m_rows; }
    std::vector<int> seen;

private:
    test::LedgertonFixture& m_fixture;
    const dbase::FieldDefs m_fields{{QStringLiteral("ARTIST"), 'C', 20, 0}};
    int m_rows;
    int m_given = 0;
};

TEST_F(TableTransferTest, TheSourceIsReadAsTheRowsAreWrittenAndNoFurtherThanTheCount)
{
    f.makeTable(QStringLiteral("dst.dbf"), {{QStringLiteral("ARTIST"), 'C', 20, 0}}, {});
    using Steps = std::vector<std::pair<qint64, qint64>>;
    Steps steps;
    const Progress progress = [&](qint64 done, qint64 total) { steps.emplace_back(done, total); };
    WatchedSource source(f, 4);
    const ImportResult all =
        transfer::importRows(f.session(), f.path(QStringLiteral("dst.dbf")), QString(), source,
                             ImportMode::Append, {}, 0, progress);
    EXPECT_EQ(all.appended, 4);
    // Five calls for four rows, each finding every earlier row already stored: rows are written
    // one by one as they are read, not gathered first.
    EXPECT_EQ(source.seen, (std::vector<int>{0, 1, 2, 3, 4}));
    // Progress is reported after each row, with the source's total.
    EXPECT_EQ(steps, (Steps{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    // With a count below the source's rows the count is the whole.
    steps.clear();
    WatchedSource firstTwo(f, 4);
    EXPECT_EQ(transfer::importRows(f.session(), f.path(QStringLiteral("dst.dbf")), QString(),
                                   firstTwo, ImportMode::Append, {}, 2, progress)
                  .appended,
              2);
    // A count of 2 asks for two rows only, never the third call that would end the walk, and
    // progress reports 2 as the total.
    EXPECT_EQ(firstTwo.seen.size(), 2u);
    EXPECT_EQ(steps, (Steps{{1, 2}, {2, 2}}));
}

TEST_F(TableTransferTest, AMissingSourceIsRefusedClearly)
{
    f.makeTable(QStringLiteral("songs.dbf"), kTransferFields, numberedRows(2));
    auto browser = f.browse(QStringLiteral("songs.dbf"));
    try {
        browser->importFrom(f.path(QStringLiteral("gone.dbf")), ImportMode::Append, 0, {});
        ADD_FAILURE() << "a missing source was read";
    } catch (const Error& e) {
        // The error names the full path of the missing source.
        EXPECT_EQ(e.text(),
                  QStringLiteral("File %1 does not exist").arg(f.path(QStringLiteral("gone.dbf"))));
    }
}

TEST_F(TableTransferTest, FileNamesFollowTheChosenType)
{
    // withExtension replaces the extension with the type's, in capitals, or adds one when there is
    // none.
    EXPECT_EQ(transfer::withExtension(QStringLiteral("/x/LyoDat.DB"), ExportType::Ascii),
              QStringLiteral("/x/LyoDat.TXT"));
    EXPECT_EQ(transfer::withExtension(QStringLiteral("/x/LyoDat.dbf"), ExportType::Paradox),
              QStringLiteral("/x/LyoDat.DB"));
    EXPECT_EQ(transfer::withExtension(QStringLiteral("/x/plain"), ExportType::DBase),
              QStringLiteral("/x/plain.DBF"));
    // typeOfFile ignores case and gives nullopt for an extension that matches no type, such as
    // .csv.
    EXPECT_EQ(transfer::typeOfFile(QStringLiteral("a.txt")), ExportType::Ascii);
    EXPECT_EQ(transfer::typeOfFile(QStringLiteral("a.Dbf")), ExportType::DBase);
    EXPECT_EQ(transfer::typeOfFile(QStringLiteral("a.csv")), std::nullopt);
    // textPathFor gives the data file beside a schema, with a capital .TXT.
    EXPECT_EQ(texttable::textPathFor(QStringLiteral("/x/a.sch")), QStringLiteral("/x/a.TXT"));
}

} // namespace
} // namespace kelvo
