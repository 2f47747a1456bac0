#include "database_tools/ledgerton/engine/TableTransfer.h"

#include "database_tools/ledgerton/engine/TextTable.h"
#include "database_tools/ledgerton/tests/LedgertonFixture.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/Cursor.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Rows = std::vector<QStringList>;

const dbase::FieldDefs kFields = {{QStringLiteral("ARTIST"), 'C', 20, 0},
                                  {QStringLiteral("PLAYS"), 'N', 5, 0},
                                  {QStringLiteral("ADDED"), 'D', 8, 0},
                                  {QStringLiteral("LIVE"), 'L', 1, 0}};

Rows numberedRows(int count)
{
    Rows rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({QStringLiteral("Artist %1").arg(i), QString::number(i),
                        QStringLiteral("202603%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                        i % 2 ? QStringLiteral("T") : QStringLiteral("F")});
    return rows;
}

TEST(TableTransferTest, TextExportWithItsSchemaImportsBackToTheSameRows)
{
    test::LedgertonFixture f;
    Rows rows = numberedRows(3);
    rows[1][0] = QStringLiteral("Say \"hi\", Café");
    f.makeTable(QStringLiteral("songs.dbf"), kFields, rows);
    f.makeTable(QStringLiteral("copy.dbf"), kFields, {});
    auto browser = f.browse(QStringLiteral("songs.dbf"));

    const QString written =
        browser->exportTo(f.path(QStringLiteral("out.SCH")), ExportType::Ascii, std::nullopt);
    EXPECT_EQ(written, f.path(QStringLiteral("out.TXT")));
    EXPECT_EQ(
        linefile::read(f.path(QStringLiteral("out.SCH"))),
        (QStringList{QStringLiteral("[OUT]"), QStringLiteral("Filetype=VARYING"),
                     QStringLiteral("CharSet=ascii"), QStringLiteral("Delimiter=\""),
                     QStringLiteral("Separator=,"), QStringLiteral("Field1=ARTIST,CHAR,20,0,0"),
                     QStringLiteral("Field2=PLAYS,FLOAT,5,0,0"),
                     QStringLiteral("Field3=ADDED,DATE,8,0,0"),
                     QStringLiteral("Field4=LIVE,BOOL,1,0,0")}));
    EXPECT_EQ(linefile::read(written).at(1),
              QStringLiteral("\"Say \"\"hi\"\", Café\",2,20260303,F"));

    auto copy = f.browse(QStringLiteral("copy.dbf"));
    EXPECT_EQ(copy->importFrom(written, ImportMode::Append, 0, {}), 3);
    EXPECT_EQ(f.rowsOf(QStringLiteral("copy.dbf")), rows);
}

TEST(TableTransferTest, ExportOfTheFirstCountStartsAtTheCurrentRow)
{
    test::LedgertonFixture f;
    f.makeTable(QStringLiteral("songs.dbf"), kFields, numberedRows(20));
    auto browser = f.browse(QStringLiteral("songs.dbf"));
    browser->table1().moveBy(4); // record 5
    browser->exportTo(f.path(QStringLiteral("part.dbf")), ExportType::DBase, 10);
    const Rows all = numberedRows(20);
    EXPECT_EQ(f.rowsOf(QStringLiteral("part.dbf")), Rows(all.begin() + 4, all.begin() + 14));
    EXPECT_EQ(browser->table1().recNo(), 5u);
}

TEST(TableTransferTest, MemoAndBinaryFieldsTravelToDbaseButNotToText)
{
    test::LedgertonFixture f;
    const dbase::FieldDefs fields = {{QStringLiteral("NAME"), 'C', 10, 0},
                                     {QStringLiteral("NOTES"), 'M', 10, 0},
                                     {QStringLiteral("DATA"), 'B', 10, 0}};
    f.makeTable(QStringLiteral("blobs.dbf"), fields, {});
    {
        dbase::Cursor c(f.session(), QString(), f.path(QStringLiteral("blobs.dbf")));
        c.open();
        c.append();
        c.setFieldText(0, QStringLiteral("one"));
        c.setFieldText(1, QStringLiteral("line 1\r\nline 2"));
        c.setBlobBytes(QStringLiteral("DATA"), QByteArray("\x00\x01\x1A\xFF", 4));
        c.post();
    }
    auto browser = f.browse(QStringLiteral("blobs.dbf"));
    browser->exportTo(f.path(QStringLiteral("copy.dbf")), ExportType::DBase, std::nullopt);
    dbase::Cursor copy(f.session(), QString(), f.path(QStringLiteral("copy.dbf")));
    copy.open();
    EXPECT_EQ(copy.fieldText(1), QStringLiteral("line 1\r\nline 2"));
    EXPECT_EQ(copy.blobBytes(QStringLiteral("DATA")), QByteArray("\x00\x01\x1A\xFF", 4));

    browser->exportTo(f.path(QStringLiteral("text")), ExportType::Ascii, std::nullopt);
    EXPECT_EQ(linefile::read(f.path(QStringLiteral("text.TXT"))),
              QStringList{QStringLiteral("\"one\"")});
}

TEST(TableTransferTest, ImportMatchesByPositionWithoutMappingAndByNameWithIt)
{
    test::LedgertonFixture f;
    const dbase::FieldDefs source = {{QStringLiteral("TITLE"), 'C', 20, 0},
                                     {QStringLiteral("ARTIST"), 'C', 20, 0},
                                     {QStringLiteral("EXTRA"), 'C', 5, 0}};
    const dbase::FieldDefs destination = {{QStringLiteral("ARTIST"), 'C', 20, 0},
                                          {QStringLiteral("TITLE"), 'C', 20, 0}};
    f.makeTable(QStringLiteral("src.dbf"), source,
                {{QStringLiteral("Song"), QStringLiteral("Singer"), QStringLiteral("x")}});
    f.makeTable(QStringLiteral("dst.dbf"), destination, {});
    auto browser = f.browse(QStringLiteral("dst.dbf"));

    browser->importFrom(f.path(QStringLiteral("src.dbf")), ImportMode::Append, 0, {});
    const auto mapping = transfer::buildMapping(
        {QStringLiteral("TITLE"), QStringLiteral("ARTIST"), QStringLiteral("EXTRA")},
        browser->fieldNames());
    EXPECT_EQ(mapping.back().destination, QString());
    EXPECT_EQ(transfer::mappingList(mapping),
              (QStringList{QStringLiteral("TITLE=TITLE"), QStringLiteral("ARTIST=ARTIST")}));
    browser->importFrom(f.path(QStringLiteral("src.dbf")), ImportMode::Append, 0,
                        transfer::mappingList(mapping));
    EXPECT_EQ(f.rowsOf(QStringLiteral("dst.dbf")),
              (Rows{{QStringLiteral("Song"), QStringLiteral("Singer")},
                    {QStringLiteral("Singer"), QStringLiteral("Song")}}));
}

TEST(TableTransferTest, UpdateModesMatchOnTheDestinationsIndex)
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
    for (const auto& c : cases) {
        test::LedgertonFixture f;
        f.makeTable(QStringLiteral("src.dbf"), fields, source);
        f.makeTable(QStringLiteral("dst.dbf"), fields,
                    {{QStringLiteral("Abba"), QStringLiteral("old")},
                     {QStringLiteral("Beck"), QStringLiteral("old")}},
                    tags);
        auto browser = f.browse(QStringLiteral("dst.dbf"));
        browser->importFrom(f.path(QStringLiteral("src.dbf")), c.mode, 0, {});
        EXPECT_EQ(f.rowsOf(QStringLiteral("dst.dbf")), c.expected);
    }

    test::LedgertonFixture f;
    f.makeTable(QStringLiteral("src.dbf"), fields, source);
    f.makeTable(QStringLiteral("plain.dbf"), fields, {});
    auto browser = f.browse(QStringLiteral("plain.dbf"));
    EXPECT_THROW(browser->importFrom(f.path(QStringLiteral("src.dbf")), ImportMode::Update, 0, {}),
                 Error);
}

TEST(TableTransferTest, AMissingSourceIsRefusedClearly)
{
    test::LedgertonFixture f;
    f.makeTable(QStringLiteral("songs.dbf"), kFields, numberedRows(2));
    auto browser = f.browse(QStringLiteral("songs.dbf"));
    try {
        browser->importFrom(f.path(QStringLiteral("gone.dbf")), ImportMode::Append, 0, {});
        ADD_FAILURE() << "a missing source was read";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(),
                  QStringLiteral("File %1 does not exist").arg(f.path(QStringLiteral("gone.dbf"))));
    }
}

TEST(TableTransferTest, FileNamesFollowTheChosenType)
{
    EXPECT_EQ(transfer::withExtension(QStringLiteral("/x/LyoDat.DB"), ExportType::Ascii),
              QStringLiteral("/x/LyoDat.TXT"));
    EXPECT_EQ(transfer::withExtension(QStringLiteral("/x/LyoDat.dbf"), ExportType::Paradox),
              QStringLiteral("/x/LyoDat.DB"));
    EXPECT_EQ(transfer::withExtension(QStringLiteral("/x/plain"), ExportType::DBase),
              QStringLiteral("/x/plain.DBF"));
    EXPECT_EQ(transfer::typeOfFile(QStringLiteral("a.txt")), ExportType::Ascii);
    EXPECT_EQ(transfer::typeOfFile(QStringLiteral("a.Dbf")), ExportType::DBase);
    EXPECT_EQ(transfer::typeOfFile(QStringLiteral("a.csv")), std::nullopt);
    EXPECT_EQ(texttable::textPathFor(QStringLiteral("/x/a.sch")), QStringLiteral("/x/a.TXT"));
}

} // namespace
} // namespace kelvo
