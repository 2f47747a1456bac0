/*
 * Runs whole flows of the database utility against real tables: pack and reindex while another
 * process holds a table, opening every demo table, a text export edited and update-imported back,
 * and a dBASE export read by python's dbfread. Outside processes give an independent view: Holder
 * keeps a table open the way another program would, and dbfread shows what other tools read from
 * the files.
 */
#include "database_tools/ledgerton/tests/LedgertonFixture.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"
#include "tools/demodata/DemoSuite.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Rows = std::vector<QStringList>;

// Two 20-character text fields, and a character index tag named ARTIST over ARTIST.
const dbase::FieldDefs kFields = {{QStringLiteral("ARTIST"), 'C', 20, 0},
                                  {QStringLiteral("TITLE"), 'C', 20, 0}};
const dbase::IndexTags kArtistTag = {
    {QStringLiteral("ARTIST"), QStringLiteral("ARTIST"), MdxKeyType::Character, 20, false, false}};

// Another program holding the table open until its input closes.
class Holder
{
public:
    explicit Holder(const QString& table)
    {
        // The helper's errors reach the test's own output.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(KELVO_DBASE_APPENDER),
                        {table, QStringLiteral("x"), QStringLiteral("0"), QStringLiteral("hold")});
        // The constructor returns only after the helper reports open, so the table is held before
        // the test goes on.
        EXPECT_TRUE(m_process.waitForReadyRead(30000));
        EXPECT_EQ(m_process.readLine().trimmed(), QByteArray("open"));
    }
    ~Holder()
    {
        // Closing its input is what makes the helper let go and end.
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
    }

private:
    QProcess m_process;
};

TEST(LedgertonProgramTest, PackAndReindexRefuseATableAnotherProgramHoldsAndKeepItShown)
{
    test::LedgertonFixture f;
    f.makeTable(QStringLiteral("b.dbf"), kFields,
                {{QStringLiteral("Abba"), QStringLiteral("t")},
                 {QStringLiteral("Beck"), QStringLiteral("t")}},
                kArtistTag);
    auto browser = f.browse(QStringLiteral("b.dbf"));
    // One of the two rows is deleted, leaving one visible row and a deleted row for pack to
    // remove.
    browser->table1().deleteRecord();
    {
        Holder other(f.path(QStringLiteral("b.dbf")));
        // Both operations run against the same held table; each must throw TableInUse and leave
        // the table open with its one visible row.
        for (const auto& [name, operation] :
             std::vector<std::pair<const char*, std::function<void()>>>{
                 {"pack", [&] { browser->pack(); }}, {"reindex", [&] { browser->reindex(); }}}) {
            SCOPED_TRACE(name);
            try {
                operation();
                ADD_FAILURE() << "went ahead while another program holds the table";
            } catch (const TableInUse& e) {
                EXPECT_TRUE(e.text().startsWith(QStringLiteral("Table in use")));
            }
            EXPECT_TRUE(browser->table1().isOpen());
            EXPECT_EQ(browser->table1().recordCount(), 1u);
        }
    }
    // With the holder gone, pack succeeds and the table itself then holds only the one remaining
    // row.
    browser->pack();
    EXPECT_EQ(browser->table1().table()->recordCount(), 1u);
}

TEST(LedgertonProgramTest, EveryTableOfTheDemoDataFolderOpens)
{
    QTemporaryDir dir;
    ManualClock clock;
    demo::DemoSuite suite(dir.path(), clock);
    suite.build();
    dbase::Session session(dbase::AliasStore::inSuiteRoot(dir.path()), clock);
    CursorRegistry registry;
    TableBrowser browser(session, registry);
    browser.setDatabase(QStringLiteral("KELVODATA"));
    // Exactly these five names in this order, so an added or lost demo table fails here.
    EXPECT_EQ(browser.tableNames(),
              (QStringList{QStringLiteral("Analyzer.dbf"), QStringLiteral("CurrentPlaylist.dbf"),
                           QStringLiteral("EmptyPlaylist.dbf"), QStringLiteral("LyoDat.dbf"),
                           QStringLiteral("NewPlaylist.dbf")}));
    for (const QString& table : browser.tableNames()) {
        SCOPED_TRACE(table.toStdString());
        browser.openTable(table);
        EXPECT_TRUE(browser.damageReports().isEmpty());
        // The cursor's count must match the table's live rows.
        EXPECT_EQ(browser.table1().recordCount(), browser.table1().table()->liveRowCount());
        // Reading a field of every row makes each record be read at least once.
        for (browser.table1().first(); !browser.table1().isEmpty() && !browser.table1().eof();
             browser.table1().next())
            browser.table1().fieldText(0);
    }
    browser.openTable(QStringLiteral("LyoDat.dbf"));
    EXPECT_EQ(browser.indexNames(),
              (QStringList{QStringLiteral("<Default>"), QStringLiteral("ARTIST")}));
    EXPECT_EQ(browser.table1().recordCount(), 30u);
}

// Every row python's dbfread reads from a table, as JSON.
QJsonArray dbfreadRows(const QString& table)
{
    QProcess p;
    // default=str turns values JSON cannot hold, such as dates, into their text.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys, dbfread\n"
                            "print(json.dumps([r for r in dbfread.DBF(sys.argv[1])], "
                            "default=str))\n"),
             table});
    // EXPECT rather than ASSERT: on failure the test goes on with whatever was read, often an
    // empty array.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

TEST(LedgertonProgramTest, ExportEditOneRowAndUpdateImportChangesExactlyThatRow)
{
    QTemporaryDir dir;
    ManualClock clock;
    demo::DemoSuite suite(dir.path(), clock);
    suite.build();
    dbase::Session session(dbase::AliasStore::inSuiteRoot(dir.path()), clock);
    CursorRegistry registry;
    TableBrowser browser(session, registry);
    browser.setDatabase(QStringLiteral("KELVODATA"));
    browser.openTable(QStringLiteral("LyoDat.dbf"));
    const QString library = browser.table1().table()->path();
    const QJsonArray before = dbfreadRows(library);
    ASSERT_EQ(before.size(), 30);

    const QString text = browser
                             .exportTo(QDir(dir.path()).filePath(QStringLiteral("lyodat.txt")),
                                       ExportType::Ascii, std::nullopt)
                             .path;
    // The operator changes the titles of two songs in the text: one by an
    // artist of one song, one by an artist of several.
    const auto artistOf = [&](int row) {
        return before.at(row).toObject().value(QStringLiteral("ARTIST")).toString();
    };
    const auto songsBy = [&](const QString& artist) {
        int n = 0;
        for (int row = 0; row < before.size(); ++row)
            n += artistOf(row) == artist ? 1 : 0;
        return n;
    };
    // These become the first row whose artist has one song and the first whose artist has several.
    int unique = -1;
    int shared = -1;
    for (int row = 0; row < before.size(); ++row) {
        if (songsBy(artistOf(row)) == 1 && unique < 0)
            unique = row;
        if (songsBy(artistOf(row)) > 1 && shared < 0)
            shared = row;
    }
    ASSERT_GE(unique, 0);
    ASSERT_GE(shared, 0);
    QStringList lines = linefile::read(text);
    for (const int row : {unique, shared}) {
        const QJsonObject song = before.at(row).toObject();
        // The match text pins both the artist and the title and must be found in exactly one line,
        // so each edit touches one row.
        const QString start =
            QStringLiteral("\"%1\",\"%2\",")
                .arg(artistOf(row), song.value(QStringLiteral("TITLE")).toString());
        ASSERT_EQ(lines.filter(start).size(), 1) << start.toStdString();
        for (QString& line : lines)
            if (line.startsWith(start))
                line.replace(start, QStringLiteral("\"%1\",\"Edited Title\",").arg(artistOf(row)));
    }
    linefile::write(text, lines);

    // Matched on the library's ARTIST index.
    const ImportResult result = browser.importFrom(text, ImportMode::Update, 0, {});
    // Of 30 rows read, the unique artist's row is updated, the shared artist's row is rejected
    // because its key matches several rows, and the other 28 are unchanged.
    EXPECT_EQ(result.read, 30);
    EXPECT_EQ(result.updated, 1);
    EXPECT_EQ(result.unchanged, 28);
    EXPECT_EQ(result.rejected, 1);
    // Row numbers in problems count from 1, hence shared + 1.
    EXPECT_EQ(result.problems,
              QStringList{QStringLiteral("Row %1: the key ARTIST \"%2\" matches %3 rows of "
                                         "LyoDat.dbf, so the row to update is not known; nothing "
                                         "was changed.")
                              .arg(shared + 1)
                              .arg(artistOf(shared))
                              .arg(songsBy(artistOf(shared)))});
    // Only the unique row's title differs afterwards; the rejected row keeps its old title.
    QJsonArray expected = before;
    QJsonObject edited = before.at(unique).toObject();
    edited.insert(QStringLiteral("TITLE"), QStringLiteral("Edited Title"));
    expected.replace(unique, edited);
    EXPECT_EQ(dbfreadRows(library), expected);
}

TEST(LedgertonProgramTest, ExportedDbaseTableReadsTheSameInDbfread)
{
    test::LedgertonFixture f;
    // Café has a non-ASCII letter, so dbfread reading it back checks the code page the exported
    // table names.
    f.makeTable(QStringLiteral("b.dbf"), kFields,
                {{QStringLiteral("Café"), QStringLiteral("one")},
                 {QStringLiteral("Beck"), QStringLiteral("two")}});
    auto browser = f.browse(QStringLiteral("b.dbf"));
    const QString out =
        browser->exportTo(f.path(QStringLiteral("out.dbf")), ExportType::DBase, std::nullopt).path;
    QJsonArray pairs;
    for (const QJsonValue& row : dbfreadRows(out))
        pairs.append(QJsonArray({row[QStringLiteral("ARTIST")], row[QStringLiteral("TITLE")]}));
    EXPECT_EQ(pairs, QJsonArray({QJsonArray({QStringLiteral("Café"), QStringLiteral("one")}),
                                 QJsonArray({QStringLiteral("Beck"), QStringLiteral("two")})}));
}

} // namespace
} // namespace kelvo
