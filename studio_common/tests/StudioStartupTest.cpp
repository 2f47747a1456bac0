#include "studio_common/StudioStartup.h"

#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "platform/core/SuiteRoot.h"
#include "studio_common/DataFolderCheck.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/tests/FolderDatabase.h"
#include "testsupport/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Outcome = StudioStartup::Outcome;

// One suite root with a data folder; each case builds its own.
class SuiteFixture
{
public:
    SuiteFixture() : m_root(m_dir.path()), m_data(m_dir.filePath(QStringLiteral("data")))
    {
        QDir().mkpath(m_data);
    }

    const SuiteRoot& root() const { return m_root; }
    const QString& dataFolder() const { return m_data; }

    void writePathsFile(const QStringList& lines) const
    {
        linefile::write(m_root.file(QStringLiteral("Kelvo.ini")), lines);
    }
    void addDataFiles(const QStringList& names) const
    {
        for (const QString& name : names) {
            QFile file(QDir(m_data).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    QStringList dataListing() const
    {
        return QDir(m_data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir m_dir;
    SuiteRoot m_root;
    QString m_data;
};

const QStringList kPaths = {"/srv/kelvo/playlists", "/srv/audio1", "/srv/audio2", "/srv/audio3"};

struct ProgramKind
{
    StudioProgram program;
    const char* name;
    QStringList tablesWhenReady; // without a play log in the data folder
};

const std::vector<ProgramKind> kPrograms = {
    {StudioProgram::Tessaly, "Tessaly",
     {"LyoDat.dbf", "CurrentPlaylist.DBF", "CurrentPlaylist.DBF"}},
    {StudioProgram::Pomwall, "Pomwall", {"LyoDat.dbf"}},
    {StudioProgram::Runorder, "Runorder", {"LyoDat.dbf", "NewPlaylist.dbf"}},
    {StudioProgram::Shelfmark, "Shelfmark", {"LyoDat.dbf"}},
    {StudioProgram::Quillon, "Quillon", {"LyoDat.dbf"}},
};

enum class Expect { TablesOpen, ConnectionError, ErrorText };

struct StartupCase
{
    QString name;
    bool pathsFile;
    std::optional<QStringList> aliasParameters; // nothing: no alias at all; "PATH=" prepended
    QStringList files;
    Expect expect;
    QString errorText;
};

QStringList allFiles()
{
    return requiredDataFiles();
}

QStringList allBut(const QString& name)
{
    QStringList files = requiredDataFiles();
    files.removeAll(name);
    return files;
}

std::vector<StartupCase> startupCases()
{
    const QStringList pathAlias = {"<data>"};
    std::vector<StartupCase> cases = {
        {"no Kelvo.ini", false, pathAlias, allFiles(), Expect::ConnectionError, {}},
        {"no alias", true, std::nullopt, allFiles(), Expect::ErrorText,
         "Unknown database: KELVODATA"},
        {"alias without parameters", true, QStringList{}, allFiles(), Expect::ErrorText,
         "The alias KELVODATA has no parameters"},
        {"names in other letter cases", true, pathAlias,
         {"LYODAT.DBF", "newplaylist.dbf", "CURRENTPLAYLIST.DBF", "EmptyPlayList.DBF", "lyodat.mdx"},
         Expect::TablesOpen, {}},
        {"all present", true, pathAlias, allFiles(), Expect::TablesOpen, {}},
        {"no Kelvo.ini and no LyoDat.dbf: one notice", false, pathAlias, allBut("LyoDat.dbf"),
         Expect::ConnectionError, {}},
    };
    for (const QString& file : requiredDataFiles())
        cases.push_back({"missing " + file, true, pathAlias, allBut(file), Expect::ConnectionError, {}});
    return cases;
}

TEST(StudioStartup, TableOfStartupCasesPerProgramKind)
{
    for (const ProgramKind& kind : kPrograms) {
        for (const StartupCase& c : startupCases()) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name.toStdString());
            SuiteFixture suite;
            if (c.pathsFile)
                suite.writePathsFile(kPaths);
            suite.addDataFiles(c.files);
            test::FolderDatabase database;
            if (c.aliasParameters) {
                QStringList params;
                for (const QString& p : *c.aliasParameters)
                    params.append("PATH=" + QString(p).replace("<data>", suite.dataFolder()));
                database.aliases.insert(kDataAlias, params);
            }
            const QStringList before = suite.dataListing();

            test::ScriptedDialogs dialogs;
            if (c.expect == Expect::ConnectionError)
                dialogs.expectConnectionError();
            else if (c.expect == Expect::ErrorText)
                dialogs.expectError(c.errorText);

            TMP3Data data(kind.program, database);
            StudioStartup startup(kind.program, suite.root(), database, data, dialogs);
            const Outcome outcome = startup.activate();
            dialogs.verifyAllUsed();

            if (c.expect == Expect::TablesOpen) {
                EXPECT_EQ(outcome, Outcome::Ready);
                EXPECT_EQ(data.openedTables(), kind.tablesWhenReady);
                EXPECT_NE(data.MPDATA(), nullptr);
                EXPECT_EQ(startup.paths().playlistFolder, kPaths[0]);
                EXPECT_EQ(startup.paths().audioFolders[2], kPaths[3]);
                EXPECT_EQ(startup.dataFolder(), suite.dataFolder());
            } else {
                EXPECT_EQ(outcome, Outcome::EndProgram);
                EXPECT_FALSE(data.isOpen());
                EXPECT_TRUE(database.openCalls.isEmpty()) << "no table is even tried";
                EXPECT_FALSE(startup.started());
            }
            EXPECT_EQ(suite.dataListing(), before) << "start-up writes nothing into the folder";
        }
    }
}

TEST(StudioStartup, PlayLogOpensFirstForPomwallAndQuillonOnly)
{
    for (const ProgramKind& kind : kPrograms) {
        SCOPED_TRACE(kind.name);
        SuiteFixture suite;
        suite.writePathsFile(kPaths);
        suite.addDataFiles(allFiles() << "ANALYZER.DBF");
        test::FolderDatabase database;
        database.aliases.insert(kDataAlias, {"PATH=" + suite.dataFolder()});
        test::ScriptedDialogs dialogs;
        TMP3Data data(kind.program, database);
        StudioStartup startup(kind.program, suite.root(), database, data, dialogs);

        ASSERT_EQ(startup.activate(), Outcome::Ready);
        EXPECT_TRUE(startup.playLogPresent());
        const bool keepsPlayLog =
            kind.program == StudioProgram::Pomwall || kind.program == StudioProgram::Quillon;
        QStringList expected = kind.tablesWhenReady;
        if (keepsPlayLog)
            expected.prepend("Analyzer.DBF");
        EXPECT_EQ(data.openedTables(), expected);
        EXPECT_EQ(data.AnaTable() != nullptr, keepsPlayLog);
    }
}

TEST(StudioStartup, OnlyShelfmarkRepeatsTheStartupOnLaterActivations)
{
    for (const ProgramKind& kind : kPrograms) {
        SCOPED_TRACE(kind.name);
        SuiteFixture suite;
        suite.writePathsFile(kPaths);
        suite.addDataFiles(allFiles());
        test::FolderDatabase database;
        database.aliases.insert(kDataAlias, {"PATH=" + suite.dataFolder()});
        test::ScriptedDialogs dialogs;
        TMP3Data data(kind.program, database);
        StudioStartup startup(kind.program, suite.root(), database, data, dialogs);
        ASSERT_EQ(startup.activate(), Outcome::Ready);

        QFile::remove(QDir(suite.dataFolder()).filePath("EmptyPlaylist.dbf"));
        if (kind.program == StudioProgram::Shelfmark) {
            dialogs.expectConnectionError();
            EXPECT_EQ(startup.activate(), Outcome::EndProgram);
            EXPECT_FALSE(data.isOpen());
        } else {
            EXPECT_EQ(startup.activate(), Outcome::Skipped);
            EXPECT_TRUE(data.isOpen());
        }
    }
}

TEST(StudioStartup, TableThatFailsToOpenClosesTheOthersAndEndsWithItsText)
{
    SuiteFixture suite;
    suite.writePathsFile(kPaths);
    suite.addDataFiles(allFiles());
    test::FolderDatabase database;
    database.aliases.insert(kDataAlias, {"PATH=" + suite.dataFolder()});
    // CurrentPlaylist.dbf passes the check but vanishes before it is opened.
    class Vanishing final : public DatabaseAccess
    {
    public:
        explicit Vanishing(test::FolderDatabase& inner) : m_inner(inner) {}
        QStringList aliasParameters(const QString& alias) const override
        {
            return m_inner.aliasParameters(alias);
        }
        std::unique_ptr<StudioTable> openTable(const QString& alias, const QString& table,
                                               const QString& index) override
        {
            if (table.startsWith("CurrentPlaylist"))
                throw Error("Table is busy: " + table);
            return m_inner.openTable(alias, table, index);
        }

    private:
        test::FolderDatabase& m_inner;
    } vanishing(database);

    test::ScriptedDialogs dialogs;
    dialogs.expectError("Table is busy: CurrentPlaylist.DBF");
    TMP3Data data(StudioProgram::Tessaly, vanishing);
    StudioStartup startup(StudioProgram::Tessaly, suite.root(), vanishing, data, dialogs);
    EXPECT_EQ(startup.activate(), Outcome::EndProgram);
    EXPECT_FALSE(data.isOpen());
    EXPECT_EQ(data.MPDATA(), nullptr);
}

TEST(ReadPathsFile, ShortFileFillsTheRemainingFoldersWithEmptyTexts)
{
    SuiteFixture suite;
    EXPECT_FALSE(ReadPathsFile(suite.root()).has_value());

    QFile file(suite.root().file("Kelvo.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("C:\\Kelvo\\Playlists\r\n/srv/audio1\n");
    file.close();
    const auto paths = ReadPathsFile(suite.root());
    ASSERT_TRUE(paths.has_value());
    EXPECT_EQ(paths->playlistFolder, "C:\\Kelvo\\Playlists");
    EXPECT_EQ(paths->audioFolders[0], "/srv/audio1");
    EXPECT_EQ(paths->audioFolders[1], "");
    EXPECT_EQ(paths->audioFolders[2], "");
}

TEST(CheckDataFolder, FolderIsTheFirstParameterWithoutFiveCharactersAtMost255)
{
    EXPECT_EQ(dataFolderFromAlias({"PATH=/srv/data", "DEFAULT DRIVER=DBASE"}), "/srv/data");
    EXPECT_EQ(dataFolderFromAlias({"DIR=/srv/data"}), "srv/data") << "the first five always go";
    const QString longFolder = "/" + QString(300, 'd');
    EXPECT_EQ(dataFolderFromAlias({"PATH=" + longFolder}), longFolder.left(255));
}

TEST(CheckDataFolder, TestsEveryFileEvenAfterAMissingOne)
{
    SuiteFixture suite;
    suite.addDataFiles({"lyodat.dbf", "CurrentPlaylist.dbf", "LYODAT.MDX"});
    const DataFolderCheck check = CheckDataFolder({"PATH=" + suite.dataFolder()});
    EXPECT_FALSE(check.passed());
    EXPECT_EQ(check.missingFiles, (QStringList{"NewPlaylist.dbf", "EmptyPlaylist.dbf"}));
    EXPECT_FALSE(check.playLogPresent);
}

} // namespace
} // namespace kelvo
