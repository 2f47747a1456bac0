/*
 * Tests the demo data. The first test builds a suite root and checks its config files, library
 * index, cart set and current playlist through the same session and cursor classes the programs
 * use, then builds again over it. The second test runs the command-line tool with help, bad
 * options and no argument, and checks its exit code, its usage text and that it creates nothing.
 */
#include "tools/demodata/DemoSuite.h"

#include "platform/core/LineFile.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/tests/mdxcheck/MdxChecker.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlaylistTable.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace kelvo::demo {
namespace {

TEST(DemoSuiteTest, BuildsACompleteSuiteRoot)
{
    ManualClock clock;
    const QString root = QDir(kelvo::test::suiteRoot()).filePath("demo");
    DemoSuite suite(root, clock);
    const QStringList report = suite.build();
    EXPECT_TRUE(report.join('\n').contains("LYODAT.mdx (tag ARTIST)"));

    const QStringList paths = linefile::read(root + "/Kelvo.ini");
    // Kelvo.ini lists the playlist folder first, then each audio folder.
    EXPECT_EQ(paths, QStringList{suite.playlistFolder()} + suite.audioFolders());
    const QStringList plugins = linefile::read(root + "/Plugins.ini");
    EXPECT_GE(plugins.size(), 21);
    EXPECT_EQ(plugins.filter("FALSE").size(), plugins.size());
    for (const char* name : {"LyoDat.dbf", "NewPlaylist.dbf", "CurrentPlaylist.dbf",
                             "EmptyPlaylist.dbf", "Analyzer.dbf", "Types.ini"})
        EXPECT_TRUE(QFileInfo::exists(suite.dataFolder() + "/" + name)) << name;
    const MdxCheckReport index =
        checkMdx(suite.dataFolder() + "/LYODAT.mdx", suite.dataFolder() + "/LyoDat.dbf");
    EXPECT_TRUE(index.ok()) << index.text().toStdString();
    ASSERT_NE(index.tagNamed("ARTIST"), nullptr);
    // The ARTIST tag holds one key per library row, so its key count equals the rows DemoSuite
    // reports.
    EXPECT_EQ(index.tagNamed("ARTIST")->keyCount, qint64(suite.libraryItems().size()));
    EXPECT_TRUE(QFileInfo::exists(suite.playlistFolder() + "/Morning Show.dbf"));
    const QStringList carts = linefile::read(suite.playlistFolder() + "/Station Carts.dat");
    // 30 cart slots of 7 lines each; the first slot shows the layout, starting with title and
    // time, then the title, then the time.
    ASSERT_EQ(carts.size(), 210);
    EXPECT_EQ(carts.mid(0, 7),
              (QStringList{"Top of the Hour 00:00:03", "Top of the Hour", "00:00:03", "Station",
                           "Jingle", "Demo tone", "Jingles\\Top of the Hour.wav"}));
    // Index 77 is the first line of slot 12, and index 203 is the first line of slot 30, the last
    // slot.
    EXPECT_EQ(carts[7 * 11], "Forecast (Dynamic)");
    EXPECT_EQ(carts[7 * 29], "Cart Slot 30 Empty");

    dbase::Session session(dbase::AliasStore::inSuiteRoot(root), clock);
    dbase::Cursor lib(session, "KELVODATA", "LyoDat.dbf");
    lib.setIndexName("ARTIST");
    lib.open();
    EXPECT_GE(lib.recordCount(), 24u);
    QSet<QString> types;
    for (lib.first(); !lib.eof(); lib.next()) {
        types.insert(lib.fieldText("TYPE"));
        // Every MPNAME must resolve to a tone under one of the audio folders, and each tone must
        // stay under 2 MiB.
        const QString file = resolveAudioFile(suite.audioFolders(), lib.fieldText("MPNAME"));
        EXPECT_FALSE(file.isEmpty()) << lib.fieldText("MPNAME").toStdString();
        EXPECT_LT(QFileInfo(file).size(), 2 * 1024 * 1024);
    }
    EXPECT_GE(types.size(), 5);

    dbase::Cursor current(session, "KELVODATA", "CurrentPlaylist.dbf");
    current.open();
    // The last two rows of a saved playlist are the end marker and then the created marker, so
    // they are checked backwards from the end.
    current.last();
    EXPECT_EQ(playlistRowKind(current.fieldText("ARTIST")), PlaylistRowKind::CreatedMarker);
    current.prior();
    EXPECT_EQ(playlistRowKind(current.fieldText("ARTIST")), PlaylistRowKind::EndMarker);

    // A second run replaces what the first wrote.
    EXPECT_NO_THROW(DemoSuite(root, clock).build());
}

// Asked for help or given an option where the root belongs, the tool answers
// with its usage and makes no suite root of that name.
TEST(DemoDataTool, HelpAndOptionsAreNoSuiteRoots)
{
    // The tool runs in this folder, so a suite root made from an argument such as -x would show up
    // here.
    const QString folder = QDir(kelvo::test::suiteRoot()).filePath("tool");
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct
    {
        QStringList arguments;
        int exitCode;
    } cases[] = {{{"--help"}, 0}, {{"-h"}, 0}, {{"--broadcast", "x"}, 2}, {{"-x"}, 2}, {{}, 2}};
    for (const auto& c : cases) {
        QProcess tool;
        tool.setWorkingDirectory(folder);
        tool.start(QStringLiteral(KELVO_DEMO_DATA), c.arguments);
        ASSERT_TRUE(tool.waitForFinished(30000));
        const QString answer =
            QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        EXPECT_EQ(tool.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(answer.startsWith("usage: kelvo-demo-data <suite root>"))
            << answer.toStdString();
        EXPECT_TRUE(QDir(folder).isEmpty()) << c.arguments.join(' ').toStdString();
    }
}

} // namespace
} // namespace kelvo::demo
