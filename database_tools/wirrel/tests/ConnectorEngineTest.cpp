/*
 * Engine tests on a fixture folder holding the alias store, the data tables and the paths file.
 * They drive activation, the connection check, save and exit, and the integrity check directly,
 * then read back what ends up on disk. The fixture's dialogs supply the confirmation answers and
 * check the expected errors.
 */
#include "database_tools/wirrel/tests/ConnectorFixture.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/AliasStore.h"
#include "platform/dbase/Cursor.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::ConnectorFixture;

QStringList pathsFile(const ConnectorFixture& f)
{
    return linefile::read(f.root().file(QStringLiteral("Kelvo.ini")));
}

// The alias exists but no tables are written, so the check fails. The paths file is missing and is
// written from the four "none" defaults.
TEST(ConnectorEngineTest, FirstActivationWithoutThePathsFileWritesFourNoneLines)
{
    ConnectorFixture f;
    f.writeAlias({QStringLiteral("PATH=") + f.dataFolder()});
    f.engine().activate();
    EXPECT_EQ(pathsFile(f), QStringList(4, QStringLiteral("none")));
    EXPECT_EQ(f.engine().labelDataCheck(), QStringLiteral("Database Error"));
}

TEST(ConnectorEngineTest, WithoutTheAliasTheActivationStopsAtTheCheckAndWritesNothing)
{
    ConnectorFixture f;
    // With no alias, activate returns before the paths-file step, which is why no Kelvo.ini
    // appears.
    f.engine().activate();
    EXPECT_FALSE(QFile::exists(f.root().file(QStringLiteral("Kelvo.ini"))));
    EXPECT_EQ(f.engine().labelDataCheck(), QStringLiteral("Database Error"));
    EXPECT_FALSE(f.engine().integrityEnabled());
    EXPECT_EQ(f.engine().statusLine(),
              QStringLiteral("The database alias \"KELVODATA\" does not exist."));
    // The connector never creates the alias.
    EXPECT_FALSE(QFile::exists(f.root().file(QStringLiteral("aliases.ini"))));
}

TEST(ConnectorEngineTest, LaterActivationsKeepTheFoldersTheOperatorChose)
{
    ConnectorFixture f;
    f.writeAlias({QStringLiteral("PATH=") + f.dataFolder()});
    f.writeTables({ConnectorFixture::item(QStringLiteral("A"), QStringLiteral("a"))});
    linefile::write(f.root().file(QStringLiteral("Kelvo.ini")),
                    {QStringLiteral("/pl"), QStringLiteral("/a1"), QStringLiteral("/a2"),
                     QStringLiteral("/a3")});
    f.engine().activate();
    ASSERT_EQ(f.engine().labelDataCheck(), QStringLiteral("Passed"));

    // beforeDataFolderDialog sets the data label to "Not Checked". Because a data folder is then
    // chosen, the next activate skips the alias check, and the label stays as it is.
    f.engine().beforeDataFolderDialog();
    f.engine().setDataFolder(QStringLiteral("/new/data"));
    f.engine().setPlaylistFolder(QStringLiteral("/new/pl"));
    f.engine().setAudioFolder(1, QStringLiteral("/new/a2"));
    // Somebody else changes the file meanwhile: the untouched edits follow it.
    linefile::write(f.root().file(QStringLiteral("Kelvo.ini")),
                    {QStringLiteral("/other/pl"), QStringLiteral("/other/a1"),
                     QStringLiteral("/other/a2"), QStringLiteral("/other/a3")});
    f.engine().activate();
    EXPECT_EQ(f.engine().dataFolder(), QStringLiteral("/new/data"));
    EXPECT_EQ(f.engine().playlistFolder(), QStringLiteral("/new/pl"));
    // Only audio folder 1 was chosen, so folders 0 and 2 take the file's new values while folder 1
    // keeps the choice.
    EXPECT_EQ(f.engine().audioFolder(0), QStringLiteral("/other/a1"));
    EXPECT_EQ(f.engine().audioFolder(1), QStringLiteral("/new/a2"));
    EXPECT_EQ(f.engine().audioFolder(2), QStringLiteral("/other/a3"));
    // The chosen data folder is not checked yet: the alias's passing one is not shown as its
    // result.
    EXPECT_EQ(f.engine().labelDataCheck(), QStringLiteral("Not Checked"));
    EXPECT_FALSE(f.engine().integrityEnabled());

    f.dialogs().answerConfirm(true);
    // The save writes the paths file from the current edits and the alias PATH from the data
    // folder, then clears every chosen flag.
    EXPECT_TRUE(f.engine().saveAndExit());
    EXPECT_EQ(pathsFile(f), (QStringList{QStringLiteral("/new/pl"), QStringLiteral("/other/a1"),
                                         QStringLiteral("/new/a2"), QStringLiteral("/other/a3")}));
    EXPECT_EQ(dbase::AliasStore(f.root().file(QStringLiteral("aliases.ini")))
                  .folder(QStringLiteral("KELVODATA")),
              QStringLiteral("/new/data"));
    // Saved, the folders are the file's and the alias's again.
    linefile::write(f.root().file(QStringLiteral("Kelvo.ini")),
                    {QStringLiteral("/x/pl"), QStringLiteral("/x/a1"), QStringLiteral("/x/a2"),
                     QStringLiteral("/x/a3")});
    // After the save nothing is chosen, so the file fills the edits again. The alias's folder, now
    // "/new/data" with no tables, is checked and fails.
    f.engine().activate();
    EXPECT_EQ(f.engine().playlistFolder(), QStringLiteral("/x/pl"));
    EXPECT_EQ(f.engine().audioFolder(1), QStringLiteral("/x/a2"));
    EXPECT_EQ(f.engine().labelDataCheck(), QStringLiteral("Database Error"));
}

// The file has only two lines, so the remaining folders read as empty strings. Saving writes all
// four lines back, the last two empty.
TEST(ConnectorEngineTest, ShortPathsFileIsReadAndWrittenBackWhole)
{
    ConnectorFixture f;
    f.writeAlias({QStringLiteral("PATH=") + f.dataFolder()});
    linefile::write(f.root().file(QStringLiteral("Kelvo.ini")),
                    {QStringLiteral("/pl"), QStringLiteral("/a1")});
    f.engine().activate();
    EXPECT_EQ(f.engine().playlistFolder(), QStringLiteral("/pl"));
    EXPECT_EQ(f.engine().audioFolder(0), QStringLiteral("/a1"));
    EXPECT_EQ(f.engine().audioFolder(1), QString());
    f.dialogs().answerConfirm(true);
    ASSERT_TRUE(f.engine().saveAndExit());
    EXPECT_EQ(pathsFile(f),
              (QStringList{QStringLiteral("/pl"), QStringLiteral("/a1"), QString(), QString()}));
}

TEST(ConnectorEngineTest, EveryMissingTableOfTheFiveFailsTheCheck)
{
    // Each missing file gets a fresh fixture. First an integrity walk runs that stops at the item:
    // no audio files are written, so its file is missing and removal is enabled. Then the file is
    // deleted, and the next activation must fail the check, close the cursor and disable removal.
    for (const char* missing : {"LyoDat.dbf", "NewPlaylist.dbf", "CurrentPlaylist.dbf",
                                "EmptyPlaylist.dbf", "LYODAT.mdx"}) {
        SCOPED_TRACE(missing);
        ConnectorFixture f;
        f.writeAlias({QStringLiteral("PATH=") + f.dataFolder()});
        f.writeTables({ConnectorFixture::item(QStringLiteral("A"), QStringLiteral("a"))});
        f.writeAudioFiles({});
        f.writePathsFile();
        f.engine().activate();
        f.engine().checkIntegrity();
        ASSERT_TRUE(f.engine().removeEnabled());
        QFile::remove(QDir(f.dataFolder()).filePath(QString::fromLatin1(missing)));
        f.engine().activate();
        EXPECT_FALSE(f.engine().removeEnabled());
        EXPECT_EQ(f.engine().labelDataCheck(), QStringLiteral("Database Error"));
        EXPECT_FALSE(f.engine().integrityEnabled());
        EXPECT_FALSE(f.engine().audioData().isOpen());
        // tick reports "Passed" only when the data label and the audio label both read "Passed".
        f.engine().tick();
        EXPECT_EQ(f.engine().labelStatus(), QStringLiteral("Not Passed"));
    }
}

TEST(ConnectorEngineTest, CheckConnectionRewritesOnlyPathAndSavesEvenWhenTablesAreMissing)
{
    ConnectorFixture f;
    f.writeAlias({QStringLiteral("PATH=/old"), QStringLiteral("DEFAULT DRIVER=DBASE"),
                  QStringLiteral("ENABLE BCD=FALSE")});
    f.writeTables({ConnectorFixture::item(QStringLiteral("A"), QStringLiteral("a"))});
    // The alias's "/old" holds no tables, so the first check fails while the data folder edit
    // shows "/old".
    f.engine().activate();
    EXPECT_EQ(f.engine().dataFolder(), QStringLiteral("/old"));
    EXPECT_EQ(f.engine().labelDataCheck(), QStringLiteral("Database Error"));

    f.engine().setDataFolder(f.dataFolder());
    // checkConnection rewrites the alias before it checks. Only PATH changes, and the other two
    // lines stay in place and in order.
    f.engine().checkConnection();
    const dbase::AliasStore stored(f.root().file(QStringLiteral("aliases.ini")));
    EXPECT_EQ(
        stored.parameterLines(QStringLiteral("KELVODATA")),
        (QStringList{QStringLiteral("PATH=") + f.dataFolder(),
                     QStringLiteral("DEFAULT DRIVER=DBASE"), QStringLiteral("ENABLE BCD=FALSE")}));
    EXPECT_EQ(f.engine().labelDataCheck(), QStringLiteral("Passed"));
    EXPECT_TRUE(f.engine().integrityEnabled());

    f.engine().setDataFolder(QStringLiteral("/nowhere"));
    // A folder without tables is still written to the alias; only the check that follows fails.
    f.engine().checkConnection();
    EXPECT_EQ(dbase::AliasStore(f.root().file(QStringLiteral("aliases.ini")))
                  .folder(QStringLiteral("KELVODATA")),
              QStringLiteral("/nowhere"));
    EXPECT_EQ(f.engine().labelDataCheck(), QStringLiteral("Database Error"));
}

TEST(ConnectorEngineTest, SaveAndExitCancelledWritesNothing)
{
    ConnectorFixture f;
    f.writeAlias({QStringLiteral("PATH=/old")});
    f.engine().setDataFolder(QStringLiteral("/new"));
    // A refused confirmation returns before any write, so neither file changes.
    f.dialogs().answerConfirm(false);
    EXPECT_FALSE(f.engine().saveAndExit());
    EXPECT_FALSE(QFile::exists(f.root().file(QStringLiteral("Kelvo.ini"))));
    EXPECT_EQ(dbase::AliasStore(f.root().file(QStringLiteral("aliases.ini")))
                  .folder(QStringLiteral("KELVODATA")),
              QStringLiteral("/old"));
}

// The paths file is written before the alias rewrite throws. The error reaches the notifier once,
// and saveAndExit returns false, so the window stays open.
TEST(ConnectorEngineTest, SaveAndExitWithoutTheAliasWritesThePathsFileAndStaysOpen)
{
    ConnectorFixture f;
    f.dialogs().answerConfirm(true).expectError(
        QStringLiteral("The database alias \"KELVODATA\" does not exist."));
    EXPECT_FALSE(f.engine().saveAndExit());
    EXPECT_TRUE(QFile::exists(f.root().file(QStringLiteral("Kelvo.ini"))));
    EXPECT_FALSE(QFile::exists(f.root().file(QStringLiteral("aliases.ini"))));
}

TEST(ConnectorEngineTest, ChoosingANewDataFolderResetsTheCheck)
{
    ConnectorFixture f;
    f.writeAlias({QStringLiteral("PATH=") + f.dataFolder()});
    f.writeTables({ConnectorFixture::item(QStringLiteral("A"), QStringLiteral("a"))});
    f.engine().activate();
    ASSERT_TRUE(f.engine().integrityEnabled());
    // Just before the folder dialog, both labels reset to "Not Checked", the integrity button is
    // disabled and the status line shows "none".
    f.engine().beforeDataFolderDialog();
    EXPECT_EQ(f.engine().labelDataCheck(), QStringLiteral("Not Checked"));
    EXPECT_EQ(f.engine().labelAudioBase(), QStringLiteral("Not Checked"));
    EXPECT_FALSE(f.engine().integrityEnabled());
    EXPECT_EQ(f.engine().statusLine(), QStringLiteral("none"));
}

} // namespace
} // namespace kelvo
