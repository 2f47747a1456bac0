#include "database_tools/ledgerton/tests/LedgertonFixture.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"
#include "tools/demodata/DemoSuite.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Rows = std::vector<QStringList>;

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
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(KELVO_DBASE_APPENDER),
                        {table, QStringLiteral("x"), QStringLiteral("0"), QStringLiteral("hold")});
        EXPECT_TRUE(m_process.waitForReadyRead(30000));
        EXPECT_EQ(m_process.readLine().trimmed(), QByteArray("open"));
    }
    ~Holder()
    {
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
    browser->table1().deleteRecord();
    {
        Holder other(f.path(QStringLiteral("b.dbf")));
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
    EXPECT_EQ(browser.tableNames(),
              (QStringList{QStringLiteral("Analyzer.dbf"), QStringLiteral("CurrentPlaylist.dbf"),
                           QStringLiteral("EmptyPlaylist.dbf"), QStringLiteral("LyoDat.dbf"),
                           QStringLiteral("NewPlaylist.dbf")}));
    for (const QString& table : browser.tableNames()) {
        SCOPED_TRACE(table.toStdString());
        browser.openTable(table);
        EXPECT_TRUE(browser.damageReports().isEmpty());
        EXPECT_EQ(browser.table1().recordCount(), browser.table1().table()->liveRowCount());
        for (browser.table1().first(); !browser.table1().isEmpty() && !browser.table1().eof();
             browser.table1().next())
            browser.table1().fieldText(0);
    }
    browser.openTable(QStringLiteral("LyoDat.dbf"));
    EXPECT_EQ(browser.indexNames(),
              (QStringList{QStringLiteral("<Default>"), QStringLiteral("ARTIST")}));
    EXPECT_EQ(browser.table1().recordCount(), 30u);
}

TEST(LedgertonProgramTest, ExportedDbaseTableReadsTheSameInDbfread)
{
    test::LedgertonFixture f;
    f.makeTable(QStringLiteral("b.dbf"), kFields,
                {{QStringLiteral("Café"), QStringLiteral("one")},
                 {QStringLiteral("Beck"), QStringLiteral("two")}});
    auto browser = f.browse(QStringLiteral("b.dbf"));
    const QString out =
        browser->exportTo(f.path(QStringLiteral("out.dbf")), ExportType::DBase, std::nullopt);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys, dbfread\n"
                            "print(json.dumps([[r['ARTIST'], r['TITLE']] for r in "
                            "dbfread.DBF(sys.argv[1])]))\n"),
             out});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(p.readAllStandardOutput()).array(),
              QJsonArray({QJsonArray({QStringLiteral("Café"), QStringLiteral("one")}),
                          QJsonArray({QStringLiteral("Beck"), QStringLiteral("two")})}));
}

} // namespace
} // namespace kelvo
