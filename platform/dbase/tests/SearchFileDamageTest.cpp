// A search column file damaged while a program holds it (in use, or being
// built anew), then rows deleted, edited and appended by another process:
// every answer equals what the rows say, read by a plain reader of the .dbf
// and filtered by the filter rule itself, before and after every program
// opens the table again.
#include "TestTables.h"
#include "platform/dbase/search/SearchColumnFile.h"
#include "platform/dbase/search/SearchColumns.h"
#include "platform/dbase/tests/mdxcheck/PlainDbf.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace kelvo::dbase {
namespace {

const FieldDefs kFields = {{"ARTIST", 'C', 20, 0}, {"TITLE", 'C', 20, 0}, {"TYPE", 'C', 10, 0}};
const SearchColumnFields kSearched = {{"TYPE", "ARTIST", "TITLE"}, {}};

// Rows from..to as raw records: "Artist <row % 1000>" (every seventh in
// small letters), "t<row>", "Music".
QByteArray rowBytes(std::uint32_t from, std::uint32_t to)
{
    QByteArray rows;
    rows.reserve(qsizetype(to - from + 1) * 51);
    for (std::uint32_t r = from; r <= to; ++r) {
        QByteArray row(51, ' ');
        const QByteArray artist =
            (r % 7 == 0 ? "artist " : "Artist ") + QByteArray::number(r % 1000);
        const QByteArray title = "t" + QByteArray::number(r);
        row.replace(1, artist.size(), artist);
        row.replace(21, title.size(), title);
        row.replace(41, 5, "Music");
        rows += row;
    }
    return rows;
}

// Written straight into the file, as an import by another program leaves it
// (appends are never noted in the search file: rows past its end are read).
void appendRaw(const QString& table, std::uint32_t rows)
{
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray header = file.read(12);
    const auto count = qFromLittleEndian<quint32>(header.constData() + 4);
    const auto headerLength = qFromLittleEndian<quint16>(header.constData() + 8);
    ASSERT_TRUE(file.seek(headerLength + qint64(count) * 51));
    file.write(rowBytes(count + 1, count + rows) + char(0x1A));
    char newCount[4];
    qToLittleEndian<quint32>(count + rows, newCount);
    ASSERT_TRUE(file.seek(4));
    ASSERT_EQ(file.write(newCount, 4), 4);
}

// One comparison of the filter rule: a constant ending in "*" matches every
// value that begins with the text before it, any other must equal the value
// (the field's trailing blanks are no part of it); with the case option,
// letter case is ignored.
struct Comparison
{
    const char* field;
    QByteArray constant;
};
struct Rule
{
    const char* name;
    std::vector<Comparison> anyOf;
    bool caseInsensitive;
};

const std::vector<Rule> kRules = {
    {"edited and appended", {{"ARTIST", "Zed*"}}, false},
    {"edited and appended, any case", {{"ARTIST", "zed*"}}, true},
    {"an edited row's old value", {{"ARTIST", "Artist 3"}}, false},
    {"deleted rows' values", {{"ARTIST", "Artist 1*"}, {"TITLE", "t2"}}, false},
    {"every type", {{"TYPE", "MUSIC"}}, true},
    {"small letters", {{"ARTIST", "artist 9*"}}, false},
};

std::vector<std::uint32_t> rowsByRule(const PlainDbf& dbf, const Rule& rule)
{
    const auto fold = [&](QByteArray text) { return rule.caseInsensitive ? text.toUpper() : text; };
    std::vector<std::uint32_t> rows;
    for (quint32 r = 1; r <= dbf.recordCount(); ++r) {
        if (dbf.isDeleted(r))
            continue;
        bool passes = false;
        for (const Comparison& c : rule.anyOf) {
            QByteArray value = dbf.value(r, *dbf.field(c.field));
            while (value.endsWith(' ') || value.endsWith('\0'))
                value.chop(1);
            const QByteArray constant = fold(c.constant);
            passes = passes || (constant.endsWith('*') ? fold(value).startsWith(constant.chopped(1))
                                                       : fold(value) == constant);
        }
        if (passes)
            rows.push_back(r);
    }
    return rows;
}

Filter filterOf(const Rule& rule)
{
    Filter filter;
    for (const Comparison& c : rule.anyOf) {
        const Filter one = Filter::group(
            Filter::compare(QString::fromLatin1(c.field), QString::fromLatin1(c.constant)));
        filter = filter.isEmpty() ? one : Filter::either(filter, one);
    }
    return filter;
}

void expectAnswersOfTheRows(Cursor& c, const QString& table, const char* when)
{
    SCOPED_TRACE(when);
    PlainDbf dbf;
    QString error;
    ASSERT_TRUE(dbf.load(table, error)) << error.toStdString();
    for (const Rule& rule : kRules) {
        SCOPED_TRACE(rule.name);
        c.setCaseInsensitive(rule.caseInsensitive);
        c.setFilter(filterOf(rule));
        c.setFiltered(true);
        const KeyOrder::Rows shown = c.visibleRows();
        EXPECT_EQ(*shown, rowsByRule(dbf, rule));
    }
}

// Another program that writes rows when told, each write answered.
class RowWriter
{
public:
    explicit RowWriter(const QString& table)
    {
        m_process.start(KELVO_DBASE_ROW_WRITER, {table});
        EXPECT_EQ(answer(), "open");
    }
    ~RowWriter()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }
    void write(const QByteArray& command)
    {
        m_process.write(command + '\n');
        EXPECT_EQ(answer(), "done") << command.toStdString();
    }

private:
    QByteArray answer()
    {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
};

struct Damage
{
    const char* name;
    std::function<void(const QString&)> apply;
};

std::function<void(const QString&)> cutTo(qint64 size)
{
    return [=](const QString& path) {
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
    };
}

const std::vector<Damage> kDamages = {
    {"cut to nothing", cutTo(0)},
    {"cut in its first page", cutTo(1000)},
    {"cut in its change ring", cutTo(searchfile::kRingAt + 2000)},
    {"cut in its rows", cutTo(searchfile::kSegmentsAt + 700)},
    {"first 768 bytes zeroed",
     [](const QString& path) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         ASSERT_EQ(file.write(QByteArray(768, '\0')), 768);
     }},
};

// The program with the search open: a cursor of its own session.
struct SearchingProgram
{
    explicit SearchingProgram(const QString& table)
        : session(AliasStore::inSuiteRoot(kelvo::test::suiteRoot()), clock),
          cursor(session, QString(), table)
    {
        cursor.setSearchColumns(kSearched);
        cursor.open();
    }
    SearchColumns& search() { return *cursor.table()->searchColumns(); }
    void pass()
    {
        cursor.setFilter(Filter::beginsWith("ARTIST", "Artist 4"));
        cursor.setFiltered(true);
        cursor.recordCount();
    }
    // A pass that finds no current file, and the build it started.
    void passAndBuild()
    {
        pass();
        search().waitForBuild();
    }

    SystemClock clock;
    Session session;
    Cursor cursor;
};

// A table of rows rows in data's folder, with no search file yet.
QString newLibrary(test::DataFolder& data, std::uint32_t rows)
{
    const QString table = data.path("LyoDat.dbf");
    QFile::remove(SearchColumns::pathFor(table));
    data.session.createTable(table, kFields);
    appendRaw(table, rows);
    return table;
}

// Deletes, edits and appends rows while the file is damaged, then asks.
void writeAndAsk(RowWriter& writer, SearchingProgram& program, const QString& table)
{
    for (const char* command :
         {"edit 3 Zed", "delete 1", "delete 2", "edit 5 Zedd", "append Zed", "append zed"})
        writer.write(command);
    program.cursor.refresh();
    expectAnswersOfTheRows(program.cursor, table, "at once");
    program.search().waitForBuild();
    program.cursor.refresh();
    expectAnswersOfTheRows(program.cursor, table, "once the file is built");
}

void expectAnswersAfterReopening(const QString& table)
{
    SearchingProgram later(table);
    expectAnswersOfTheRows(later.cursor, table, "opened again");
    later.search().waitForBuild();
    expectAnswersOfTheRows(later.cursor, table, "opened again, the file built");
}

TEST(SearchFileDamageTest, DamagedWhileInUseThenWrittenByAnotherProcess)
{
    for (std::size_t i = 0; i < kDamages.size(); ++i) {
        SCOPED_TRACE(kDamages[i].name);
        test::DataFolder data(QStringLiteral("inuse%1").arg(i));
        const QString table = newLibrary(data, 20000);
        {
            SearchingProgram program(table);
            program.passAndBuild();
            program.pass();
            ASSERT_EQ(program.search().builds(), 1u);
            RowWriter writer(table);
            kDamages[i].apply(SearchColumns::pathFor(table));
            writeAndAsk(writer, program, table);
        }
        expectAnswersAfterReopening(table);
    }
}

// The program builds the file anew (another program appended many rows)
// when the damage comes: the changes a writer could not note in it never
// reach the file that build makes.
TEST(SearchFileDamageTest, DamagedWhileBeingBuiltThenWrittenByAnotherProcess)
{
    for (std::size_t i = 0; i < kDamages.size(); ++i) {
        SCOPED_TRACE(kDamages[i].name);
        // A machine busy elsewhere may end the build before the writes; then again.
        bool duringTheBuild = false;
        for (int attempt = 0; attempt < 5 && !duringTheBuild; ++attempt) {
            test::DataFolder data(QStringLiteral("building%1_%2").arg(i).arg(attempt));
            const QString table = newLibrary(data, 1000);
            {
                SearchingProgram program(table);
                program.passAndBuild();
                appendRaw(table, 150000);
                RowWriter writer(table);
                program.cursor.refresh();
                program.pass();
                while (program.search().buildProgress() == 0.0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                kDamages[i].apply(SearchColumns::pathFor(table));
                writer.write("edit 3 Zed");
                duringTheBuild =
                    program.search().buildProgress().has_value() && !program.search().pollBuild();
                writeAndAsk(writer, program, table);
            }
            expectAnswersAfterReopening(table);
        }
        EXPECT_TRUE(duringTheBuild) << "the writes never came while the file was built";
    }
}

} // namespace
} // namespace kelvo::dbase
