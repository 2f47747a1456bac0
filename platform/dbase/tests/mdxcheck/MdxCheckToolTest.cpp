/*
 * Runs the built checker tool as a separate process on a hand-written one-tag index and table. It
 * expects exit status 0 when the pair matches, 1 when the table gains a record without a key, and
 * 2 when an argument is missing.
 */
#include "platform/dbase/tests/mdxcheck/HandBuiltFiles.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

struct ToolRun
{
    int exitCode = -1;
    QString output;
};

ToolRun runTool(const QStringList& args)
{
    QProcess tool;
    // The tool's path comes from a build definition. A run that does not finish within 30 seconds
    // fails the expectation, and the test then reads whatever exit code QProcess reports.
    tool.start(QStringLiteral(KELVO_MDX_CHECK_TOOL), args);
    EXPECT_TRUE(tool.waitForFinished(30000));
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput())};
}

TEST(MdxCheckTool, PrintsTagsAndProblemsWithMatchingExitStatus)
{
    const QDir root(test::suiteRoot());
    const QString mdxPath = root.filePath("LYODAT.mdx");
    const QString dbfPath = root.filePath("LyoDat.dbf");
    test::HandMdx mdx("LYODAT");
    const quint32 tag = mdx.addTag({"ARTIST", "ARTIST", 'C', 10});
    // A single leaf is the root. Its keys are in ascending order, Abba (record 2) before Zappa
    // (record 1), which matches the table written below.
    mdx.setRoot(tag,
                mdx.addLeaf({{2, test::charKey("Abba", 10)}, {1, test::charKey("Zappa", 10)}}));
    test::writeFile(mdxPath, mdx.bytes());
    const QList<test::HandField> fields = {{"ARTIST", 'C', 10, 0, true}};

    test::writeFile(dbfPath, test::handDbf(fields, {{{"Zappa"}}, {{"Abba"}}}));
    const ToolRun good = runTool({mdxPath, dbfPath});
    EXPECT_EQ(good.exitCode, 0) << good.output.toStdString();
    EXPECT_TRUE(good.output.contains("ARTIST")) << good.output.toStdString();
    EXPECT_TRUE(good.output.contains("2 keys")) << good.output.toStdString();

    // Only the table changes: record 3, "Cream", has no key in the unchanged index, so the tool
    // reports it and exits with 1.
    test::writeFile(dbfPath, test::handDbf(fields, {{{"Zappa"}}, {{"Abba"}}, {{"Cream"}}}));
    const ToolRun missing = runTool({mdxPath, dbfPath});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.output.contains("live record 3 has no key"))
        << missing.output.toStdString();

    EXPECT_EQ(runTool({mdxPath}).exitCode, 2);
}

} // namespace
} // namespace kelvo
