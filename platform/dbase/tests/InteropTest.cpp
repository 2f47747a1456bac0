/*
 * Checks tables against outside dBase tools. A table this layer writes is read by the Python
 * dbfread package and by the dbfdump program, and tables written by the Python dbf package are
 * read and edited here, then read back by dbfread. The OurTable fixture builds one table with a
 * deleted second row. run and python start the tools and return their standard output, which each
 * test parses as JSON, as text lines or as a printed Python list.
 */
#include "TestTables.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Cp1252.h"
#include "platform/dbase/TableCopy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace kelvo::dbase {
namespace {

using test::DataFolder;

// Runs a program to completion, waiting up to 60 s; a timeout or a non-zero exit code fails the
// test and shows the program's standard error, and the standard output is returned either way.
QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

QByteArray python(const QString& script, const QStringList& args)
{
    // Passes the script with -c, so the extra arguments reach the script as sys.argv[1] onward.
    return run("/usr/bin/python3", QStringList{"-c", script} + args);
}

// A table written by this layer: every field type the suite writes, Windows-1252
// text, a deleted row and a memo.
class OurTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data.session.createTable(data.path("Ours.dbf"), {{"ARTIST", 'C', 30, 0},
                                                         {"COUNT", 'N', 6, 0},
                                                         {"WHEN", 'D', 8, 0},
                                                         {"OK", 'L', 1, 0},
                                                         {"NOTES", 'M', 10, 0}});
        Cursor c(data.session, "KELVODATA", "Ours.dbf");
        c.open();
        // Values are given in field order and set by index; the first row holds non-ASCII text
        // that Windows-1252 can store, euro sign included, and the third holds a quote and a CR LF
        // inside its memo.
        const std::vector<QStringList> rows = {
            {"Caf\u00e9 \u20ac Ren\u00e9e", "42", "20260105", "T", "first memo \u00e9"},
            {"Deleted row", "1", "20260106", "F", ""},
            {"it's", "-7", "20261231", "F", "third\r\nmemo"},
        };
        for (const auto& row : rows) {
            c.append();
            for (int i = 0; i < row.size(); ++i)
                c.setFieldText(i, row[i]);
            c.post();
        }
        // Bookmark 2 is the second row, which is then marked deleted.
        c.gotoBookmark(Bookmark{2});
        c.deleteRecord();
        c.close();
    }
    DataFolder data;
};

TEST_F(OurTable, DbfreadReadsFieldsValuesAndHidesDeletedRows)
{
    const QString script = R"(
import json, sys, dbfread
t = dbfread.DBF(sys.argv[1])
out = {"encoding": t.encoding,
       "fields": [[f.name, f.type, f.length] for f in t.fields],
       "rows": [[r["ARTIST"], r["COUNT"], r["WHEN"].isoformat(), r["OK"], r["NOTES"]] for r in t]}
print(json.dumps(out))
)";
    const QJsonObject out =
        QJsonDocument::fromJson(python(script, {data.path("Ours.dbf")})).object();
    // dbfread takes the encoding from the file's header, so this confirms that the header names
    // Windows-1252.
    EXPECT_EQ(out["encoding"].toString(), "cp1252");
    const QJsonArray fields = out["fields"].toArray();
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields[0].toArray(), QJsonArray({"ARTIST", "C", 30}));
    EXPECT_EQ(fields[1].toArray(), QJsonArray({"COUNT", "N", 6}));
    EXPECT_EQ(fields[4].toArray(), QJsonArray({"NOTES", "M", 10}));
    const QJsonArray rows = out["rows"].toArray();
    // Two rows, not three: dbfread skips the row marked deleted.
    ASSERT_EQ(rows.size(), 2);
    // COUNT comes back as a JSON number, OK as a boolean and WHEN as an ISO date, so the numeric,
    // logical and date bytes parse under dbfread's rules.
    EXPECT_EQ(rows[0].toArray(), QJsonArray({"Caf\u00e9 \u20ac Ren\u00e9e", 42, "2026-01-05", true,
                                             "first memo \u00e9"}));
    EXPECT_EQ(rows[1].toArray(), QJsonArray({"it's", -7, "2026-12-31", false, "third\r\nmemo"}));
}

// The rows marked deleted go only while no other program has the table
// open: dbfread reads the same live rows, memos included, before and after.
TEST_F(OurTable, ReclaimedRowsLeaveTheSameLiveRowsForEveryReader)
{
    const QString script = R"(
import json, sys, dbfread
t = dbfread.DBF(sys.argv[1])
print(json.dumps({"records": t.header.numrecords,
                  "rows": [[r["ARTIST"], r["COUNT"], r["NOTES"]] for r in t]}))
)";
    // Reads the header's record count, which still includes deleted rows, together with the live
    // rows.
    const auto read = [&] {
        return QJsonDocument::fromJson(python(script, {data.path("Ours.dbf")})).object();
    };
    const QJsonObject before = read();
    ASSERT_EQ(before["records"].toInt(), 3);
    Cursor own(data.session, "KELVODATA", "Ours.dbf");
    own.open();
    {
        // A second Session with its own aliases opens the table as another program would; while it
        // is open, reclaiming returns an empty list and the file stays as dbfread read it.
        Session other(DataFolder::makeAliases(data.folder), data.clock);
        Cursor reader(other, "KELVODATA", "Ours.dbf");
        reader.open();
        EXPECT_TRUE(reclaimDeletedRows(*own.table()).empty()) << "open in another program";
        EXPECT_EQ(read(), before);
    }

    // The result maps each old record number, in order, to its new one, with 0 for a removed row:
    // row 1 stays 1, deleted row 2 goes, and row 3 becomes 2.
    EXPECT_EQ(reclaimDeletedRows(*own.table()), std::vector<std::uint32_t>({1, 0, 2}));

    const QJsonObject after = read();
    EXPECT_EQ(after["records"].toInt(), 2);
    EXPECT_EQ(after["rows"], before["rows"]);
    // The answer was for the file the table had: a replaced one is left alone.
    EXPECT_TRUE(reclaimDeletedRows(*own.table()).empty());
    own.reopen();
    EXPECT_EQ(test::visitForward(own, "NOTES"),
              QStringList({"first memo \u00e9", "third\r\nmemo"}));
}

// A table with an index is not rewritten without it.
TEST(Reclaim, LeavesAnIndexedTableAsItWas)
{
    DataFolder data;
    data.session.createTable(data.path("Indexed.dbf"), {{"ARTIST", 'C', 30, 0}},
                             {{"ARTIST", "ARTIST", MdxKeyType::Character, 30, false, false}});
    Cursor indexed(data.session, "KELVODATA", "Indexed.dbf");
    indexed.open();
    for (const char* artist : {"A", "B"}) {
        indexed.append();
        indexed.setFieldText("ARTIST", artist);
        indexed.post();
    }
    indexed.deleteRecord();
    const QByteArray before = readWholeFile(data.path("Indexed.dbf"));
    EXPECT_THROW(reclaimDeletedRows(*indexed.table()), Error);
    EXPECT_EQ(readWholeFile(data.path("Indexed.dbf")), before);
}

// A list bigger than one slice of the copy: every live row, in order, and
// the numbers follow.
TEST(Reclaim, KeepsEveryLiveRowOfALongList)
{
    DataFolder data;
    // Three 254-byte fields make each row 763 bytes with its deletion flag, so 1500 rows take over
    // a megabyte.
    const FieldDefs wide = {{"ARTIST", 'C', 254, 0}, {"TITLE", 'C', 254, 0}, {"NOTE", 'C', 254, 0}};
    std::vector<QStringList> rows;
    for (int n = 1; n <= 1500; ++n)
        rows.push_back({QString::number(n), "t", "n"});
    data.makeTable("Long.dbf", rows, wide);
    Cursor own(data.session, "KELVODATA", "Long.dbf");
    own.open();
    QStringList expected;
    // Every third record is marked deleted, 500 in all; the other 1000 record numbers are what
    // visitForward must return afterwards, in order.
    for (std::uint32_t recno = 1; recno <= 1500; ++recno) {
        own.gotoBookmark({recno});
        if (recno % 3 == 0)
            own.deleteRecord();
        else
            expected << QString::number(recno);
    }
    const std::vector<std::uint32_t> numbers = reclaimDeletedRows(*own.table());
    // One entry per old row: record 1 stays 1, records 3 and 1500 are removed, and record 1499
    // becomes 1000, because 499 of the 1498 rows before it were removed.
    ASSERT_EQ(numbers.size(), 1500u);
    EXPECT_EQ(numbers[0], 1u);
    EXPECT_EQ(numbers[2], 0u);
    EXPECT_EQ(numbers[1499], 0u);
    EXPECT_EQ(numbers[1498], 1000u);
    own.reopen();
    EXPECT_EQ(own.table()->recordCount(), 1000u);
    EXPECT_EQ(test::visitForward(own), expected);
}

TEST_F(OurTable, DbfdumpShowsTheSameValuesAndMarksDeletedRows)
{
    const QStringList lines =
        cp1252::decode(run("dbfdump", {"-m", "-r", data.path("Ours.dbf")})).split('\n');
    // Each "Record:" line starts a new record, and the trimmed non-empty lines after it are joined
    // with a trailing |, so a record reads "FIELD: value|FIELD: value|"; the last record is added
    // after the loop.
    QStringList records;
    QString current;
    for (const QString& line : lines) {
        if (line.startsWith("Record:")) {
            if (!current.isEmpty())
                records << current;
            current.clear();
        } else if (!line.trimmed().isEmpty()) {
            current += line.trimmed() + "|";
        }
    }
    records << current;
    // Unlike dbfread, dbfdump lists the deleted row, so there are three records and the second
    // ends with its (DELETED) mark.
    ASSERT_EQ(records.size(), 3);
    EXPECT_TRUE(records[0].startsWith(
        "ARTIST: Caf\u00e9 \u20ac Ren\u00e9e|COUNT: 42|WHEN: 20260105|OK: T|"))
        << records[0].toStdString();
    EXPECT_TRUE(records[1].startsWith("ARTIST: Deleted row|"));
    EXPECT_TRUE(records[1].endsWith("(DELETED)|"));
    EXPECT_FALSE(records[0].contains("DELETED"));
    EXPECT_TRUE(records[2].startsWith("ARTIST: it's|COUNT: -7|WHEN: 20261231|OK: F|"));
}

TEST(TheirTable, TablesWrittenByPythonDbfAreReadCorrectly)
{
    DataFolder data;
    // The Python dbf package writes a dBase III table with a multi-line memo, a second row that it
    // then deletes, and a 1500-character memo.
    const QString script = R"(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], 'ARTIST C(30); COUNT N(5,0); NOTES M; WHEN D; OK L',
              codepage='cp1252', dbf_type='db3')
t.open(mode=dbf.READ_WRITE)
t.append(('Caf\u00e9 \u20ac', 42, 'memo \u00e9\u20ac\r\nsecond line', datetime.date(2026, 1, 5), True))
t.append(('Gone', 1, '', datetime.date(2026, 1, 6), False))
t.append(('Third', 3, 'x' * 1500, datetime.date(2026, 1, 7), False))
dbf.delete(t[1])
t.close()
)";
    python(script, {data.path("Python.dbf")});

    // The name differs in case from the Python.dbf written above; the open is expected to find the
    // file anyway.
    Cursor c(data.session, "KELVODATA", "PYTHON.DBF");
    c.open();
    // The deleted Gone row is neither counted nor visited, so next moves from the first row
    // straight to Third.
    EXPECT_EQ(c.recordCount(), 2u);
    EXPECT_EQ(c.fieldText("ARTIST"), "Caf\u00e9 \u20ac");
    EXPECT_EQ(c.fieldText("COUNT"), "42");
    EXPECT_EQ(c.fieldText("NOTES"), "memo \u00e9\u20ac\r\nsecond line");
    EXPECT_EQ(c.fieldText("WHEN"), "20260105");
    EXPECT_EQ(c.fieldText("OK"), "T");
    c.next();
    EXPECT_EQ(c.fieldText("ARTIST"), "Third");
    EXPECT_EQ(c.fieldText("NOTES"), QString(1500, 'x')) << "a memo over several blocks";

    // And our edits stay readable for the tool that wrote the table.
    c.setFieldText("NOTES", "edited memo");
    c.post();
    c.close();
    // Python prints the list with repr, so the memo's CR LF appears as the escapes \r\n, which are
    // written with doubled backslashes in the C++ literal.
    const QByteArray back =
        python("import sys, dbfread\nprint([r['NOTES'] for r in dbfread.DBF(sys.argv[1])])",
               {data.path("Python.dbf")});
    EXPECT_EQ(back.trimmed(), "['memo \u00e9\u20ac\\r\\nsecond line', 'edited memo']");
}

TEST(TheirTable, TheLanguageDriverChoosesTheCodePage)
{
    DataFolder data;
    // Written with code page 850; the open has to pick that code page from the table's header
    // instead of assuming Windows-1252.
    const QString script = R"(
import sys, dbf
t = dbf.Table(sys.argv[1], 'ARTIST C(20)', codepage='cp850', dbf_type='db3')
t.open(mode=dbf.READ_WRITE)
t.append(('M\u00fcller',))
t.append(('Other',))
t.close()
)";
    python(script, {data.path("Dos.dbf")});

    Cursor c(data.session, "KELVODATA", "Dos.dbf");
    c.open();
    EXPECT_EQ(c.table()->codePage().number(), 850);
    EXPECT_EQ(c.fieldText("ARTIST"), "M\u00fcller");
    // The case-insensitive filter matches MÜLLER against the stored Müller, so case folding works
    // on text decoded from code page 850.
    c.setCaseInsensitive(true);
    c.setFilter(Filter::compare("ARTIST", "M\u00dcLLER"));
    c.setFiltered(true);
    EXPECT_EQ(c.recordCount(), 1u);
    // The new row with ß is encoded in code page 850 when posted, and dbfread decodes all three
    // rows back the same way.
    c.append();
    c.setFieldText("ARTIST", "Stra\u00dfe");
    c.post();
    c.close();
    const QByteArray back =
        python("import sys, dbfread\nprint([r['ARTIST'] for r in dbfread.DBF(sys.argv[1])])",
               {data.path("Dos.dbf")});
    EXPECT_EQ(QString::fromUtf8(back.trimmed()), "['M\u00fcller', 'Other', 'Stra\u00dfe']");
}

} // namespace
} // namespace kelvo::dbase
