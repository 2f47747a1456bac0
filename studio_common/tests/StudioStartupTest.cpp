/*
 * Tests StudioStartup::activate, which for each studio program reads the suite paths file, looks
 * up the KELVODATA alias, checks the data folder's required files and opens the program's tables
 * in TMP3Data. SuiteFixture builds a temporary suite root with the paths file, aliases.ini and a
 * data folder of real tables. ScriptedDialogs is scripted beforehand with the one notice or error
 * each case expects and is verified after activation. The cases check the outcome, which cursors
 * are open, the folders read and the data folder's listing, and the helpers ReadPathsFile,
 * dataFolderFromAlias and CheckDataFolder are tested too.
 */
#include "studio_common/StudioStartup.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"
#include "studio_common/DataFolderCheck.h"
#include "studio_common/TMP3Data.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvo {
namespace {

using Outcome = StudioStartup::Outcome;

// One suite root with an alias store and a data folder of real tables.
class SuiteFixture
{
public:
    SuiteFixture()
        : m_root(m_dir.path()), m_data(m_dir.filePath(QStringLiteral("data"))),
          m_session(dbase::AliasStore::inSuiteRoot(m_dir.path()), m_clock)
    {
        QDir().mkpath(m_data);
    }

    const SuiteRoot& root() const { return m_root; }
    const QString& dataFolder() const { return m_data; }
    dbase::Session& session() { return m_session; }

    void writePathsFile(const QStringList& lines) const
    {
        linefile::write(m_root.file(QStringLiteral("Kelvo.ini")), lines);
    }
    // An alias with these parameter lines, "<data>" standing for the data folder.
    void writeAlias(const QStringList& parameters)
    {
        QStringList lines{QStringLiteral("[KELVODATA]")};
        for (const QString& p : parameters)
            lines.append(QString(p).replace(QStringLiteral("<data>"), m_data));
        linefile::write(m_root.file(QStringLiteral("aliases.ini")), lines);
    }
    // Tables get a small library layout; anything else is an empty file.
    void addDataFiles(const QStringList& names)
    {
        for (const QString& name : names) {
            const QString path = QDir(m_data).filePath(name);
            // Only names ending in .dbf, in any letter case, become real tables with 60-character
            // ARTIST and TITLE text columns; other names, such as an index file, are written
            // empty.
            if (name.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive)) {
                m_session.createTable(path, {{QStringLiteral("ARTIST"), 'C', 60, 0},
                                             {QStringLiteral("TITLE"), 'C', 60, 0}});
            } else {
                test::writeFile(path, {});
            }
        }
    }
    QStringList dataListing() const
    {
        QStringList listing;
        // Hidden entries are listed too, and each line holds name, size and modification time to
        // the millisecond, so a temporary file or a rewrite of any file changes the listing.
        for (const QFileInfo& info :
             QDir(m_data).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            listing.append(info.fileName() + QLatin1Char(' ') + QString::number(info.size()) +
                           QLatin1Char(' ') + info.lastModified().toString(Qt::ISODateWithMs));
        return listing;
    }

private:
    // Members are built in declaration order, so m_dir exists before m_root and m_data take its
    // path, and m_clock exists before m_session receives it.
    QTemporaryDir m_dir;
    SuiteRoot m_root;
    QString m_data;
    ManualClock m_clock;
    dbase::Session m_session;
};

// The playlist folder comes first, then the three audio folders, matching playlistFolder and
// audioFolders[0..2] in the checks.
const QStringList kPaths = {"/srv/kelvo/playlists", "/srv/audio1", "/srv/audio2", "/srv/audio3"};

// The cursors of the data module that are open, in a fixed order of names.
QStringList openTables(const TMP3Data& data)
{
    QStringList names;
    // The order here is the order of the returned names, which is why the play log's AnaTable is
    // prepended to the expected lists; a null cursor counts as closed.
    const std::pair<const char*, dbase::Cursor*> cursors[] = {
        {"AnaTable", data.AnaTable()},
        {"MPDATA", data.MPDATA()},
        {"CPlaylistTable", data.CPlaylistTable()},
        {"CPlaylistTableEd", data.CPlaylistTableEd()},
        {"NPlaylistTable", data.NPlaylistTable()}};
    for (const auto& [name, cursor] : cursors)
        if (cursor && cursor->isOpen())
            names.append(QString::fromLatin1(name));
    return names;
}

struct ProgramKind
{
    StudioProgram program;
    const char* name;
    QStringList tablesWhenReady; // without a play log in the data folder
};

// Each kind's tables when ready are listed in openTables order, and MPDATA appears for every
// program.
const std::vector<ProgramKind> kPrograms = {
    {StudioProgram::Tessaly, "Tessaly", {"MPDATA", "CPlaylistTable", "CPlaylistTableEd"}},
    {StudioProgram::Pomwall, "Pomwall", {"MPDATA"}},
    {StudioProgram::Runorder, "Runorder", {"MPDATA", "NPlaylistTable"}},
    {StudioProgram::Shelfmark, "Shelfmark", {"MPDATA"}},
    {StudioProgram::Quillon, "Quillon", {"MPDATA"}},
};

enum class Expect
{
    TablesOpen,
    ConnectionError,
    ErrorText
};

struct StartupCase
{
    QString name;
    bool pathsFile;
    std::optional<QStringList> aliasParameters; // nothing: no alias at all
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
    const QStringList pathAlias = {"PATH=<data>", "DEFAULT DRIVER=DBASE"};
    // A missing Kelvo.ini ends with the connection-error notice, while alias faults end with their
    // own error text. The "one notice" case scripts a single connection error although two things
    // are missing, so a second dialog would fail the test.
    std::vector<StartupCase> cases = {
        {"no Kelvo.ini", false, pathAlias, allFiles(), Expect::ConnectionError, {}},
        {"no alias", true, std::nullopt, allFiles(), Expect::ErrorText,
         "The database alias \"KELVODATA\" does not exist."},
        {"alias without parameters", true, QStringList{}, allFiles(), Expect::ErrorText,
         "The alias KELVODATA has no parameters"},
        {"names in other letter cases",
         true,
         pathAlias,
         {"LYODAT.DBF", "newplaylist.dbf", "CURRENTPLAYLIST.DBF", "EmptyPlayList.DBF",
          "lyodat.mdx"},
         Expect::TablesOpen,
         {}},
        {"all present", true, pathAlias, allFiles(), Expect::TablesOpen, {}},
        {"no Kelvo.ini and no LyoDat.dbf: one notice",
         false,
         pathAlias,
         allBut("LyoDat.dbf"),
         Expect::ConnectionError,
         {}},
    };
    // One case per required file leaves out just that file, and each ends with the
    // connection-error notice.
    for (const QString& file : requiredDataFiles())
        cases.push_back(
            {"missing " + file, true, pathAlias, allBut(file), Expect::ConnectionError, {}});
    return cases;
}

TEST(StudioStartup, TableOfStartupCasesPerProgramKind)
{
    for (const ProgramKind& kind : kPrograms) {
        for (const StartupCase& c : startupCases()) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name.toStdString());
            // A fresh suite per program and case keeps anything from one start-up from reaching
            // the next.
            SuiteFixture suite;
            if (c.pathsFile)
                suite.writePathsFile(kPaths);
            suite.addDataFiles(c.files);
            if (c.aliasParameters)
                suite.writeAlias(*c.aliasParameters);
            const QStringList before = suite.dataListing();

            test::ScriptedDialogs dialogs;
            // The dialogs are scripted before activation; TablesOpen scripts nothing, so any
            // notice in those cases fails the test.
            if (c.expect == Expect::ConnectionError)
                dialogs.expectConnectionError();
            else if (c.expect == Expect::ErrorText)
                dialogs.expectError(c.errorText);

            TMP3Data data(kind.program, suite.session());
            StudioStartup startup(kind.program, suite.root(), suite.session(), data, dialogs);
            const Outcome outcome = startup.activate();
            // Fails the test if a scripted notice was never shown.
            dialogs.verifyAllUsed();

            if (c.expect == Expect::TablesOpen) {
                EXPECT_EQ(outcome, Outcome::Ready);
                EXPECT_EQ(openTables(data), kind.tablesWhenReady);
                EXPECT_EQ(data.MPDATA()->indexName(), "ARTIST");
                EXPECT_EQ(startup.paths().playlistFolder, kPaths[0]);
                // audioFolders[2] is the third audio folder, which is the fourth line of kPaths.
                EXPECT_EQ(startup.paths().audioFolders[2], kPaths[3]);
                EXPECT_EQ(startup.dataFolder(), suite.dataFolder());
            } else {
                EXPECT_EQ(outcome, Outcome::EndProgram);
                EXPECT_EQ(openTables(data), QStringList{});
                EXPECT_FALSE(startup.started());
            }
            // This is compared in every case, ready ones included, so neither a failed nor a
            // passed start-up creates, rewrites or leaves a file in the data folder.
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
        // ANALYZER.DBF is added to the required files; every program reports it present, but only
        // Pomwall and Quillon open it, ahead of their other tables.
        suite.addDataFiles(allFiles() << "ANALYZER.DBF");
        suite.writeAlias({"PATH=<data>"});
        test::ScriptedDialogs dialogs;
        TMP3Data data(kind.program, suite.session());
        StudioStartup startup(kind.program, suite.root(), suite.session(), data, dialogs);

        ASSERT_EQ(startup.activate(), Outcome::Ready);
        EXPECT_TRUE(startup.playLogPresent());
        const bool keepsPlayLog =
            kind.program == StudioProgram::Pomwall || kind.program == StudioProgram::Quillon;
        QStringList expected = kind.tablesWhenReady;
        if (keepsPlayLog)
            expected.prepend("AnaTable");
        EXPECT_EQ(openTables(data), expected);
    }
}

TEST(StudioStartup, OnlyShelfmarkRepeatsTheStartupOnLaterActivations)
{
    for (const ProgramKind& kind : kPrograms) {
        SCOPED_TRACE(kind.name);
        SuiteFixture suite;
        suite.writePathsFile(kPaths);
        suite.addDataFiles(allFiles());
        suite.writeAlias({"PATH=<data>"});
        test::ScriptedDialogs dialogs;
        TMP3Data data(kind.program, suite.session());
        StudioStartup startup(kind.program, suite.root(), suite.session(), data, dialogs);
        ASSERT_EQ(startup.activate(), Outcome::Ready);

        // With a required file removed after the first start, only Shelfmark runs the check again,
        // fails it and closes the data module; the others skip and keep their tables open.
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

TEST(StudioStartup, ATableCutShortIsReportedOnceAndTheStartUpGoesOn)
{
    for (const ProgramKind& kind : kPrograms) {
        SCOPED_TRACE(kind.name);
        SuiteFixture suite;
        suite.writePathsFile(kPaths);
        suite.addDataFiles(allFiles());
        suite.writeAlias({"PATH=<data>"});
        const QString library = QDir(suite.dataFolder()).filePath("LyoDat.dbf");
        {
            ManualClock clock;
            dbase::Session writer(dbase::AliasStore::inSuiteRoot(suite.root().folder()), clock);
            dbase::Cursor rows(writer, QString(), library);
            rows.open();
            for (const char* artist : {"one", "two", "three"}) {
                rows.append();
                rows.setFieldText("ARTIST", artist);
                rows.post();
            }
        }
        QByteArray bytes = readWholeFile(library);
        // A row is one deletion-flag byte plus the 60-character ARTIST and TITLE fields, 121
        // bytes. Dropping the end mark and 50 more bytes leaves the third row 71 bytes long, so
        // the header's 3 rows meet only 2 whole ones.
        bytes.chop(1 + 50); // the end mark and part of the last row
        writeFileAtomically(library, bytes);

        test::ScriptedDialogs dialogs;
        dialogs.expectNotice("The table LyoDat.dbf is damaged: its header counts 3 rows but the "
                             "file holds only 2 whole rows. The table was opened with those 2 "
                             "rows.");
        TMP3Data data(kind.program, suite.session());
        StudioStartup startup(kind.program, suite.root(), suite.session(), data, dialogs);
        // The damage is only a notice: the start-up still reports Ready with the two whole rows.
        EXPECT_EQ(startup.activate(), Outcome::Ready);
        dialogs.verifyAllUsed();
        EXPECT_EQ(data.MPDATA()->recordCount(), 2u);
        EXPECT_EQ(openTables(data), kind.tablesWhenReady);
    }
}

TEST(StudioStartup, TableThatFailsToOpenClosesTheOthersAndEndsWithItsText)
{
    SuiteFixture suite;
    suite.writePathsFile(kPaths);
    suite.addDataFiles(allBut("CurrentPlaylist.dbf"));
    suite.writeAlias({"PATH=<data>"});
    const QString broken = QDir(suite.dataFolder()).filePath("CurrentPlaylist.dbf");
    test::writeFile(broken, "not a table");
    QString expected;
    // The expected text comes from opening the broken file directly, so the test matches whatever
    // error the cursor raises; the assert below makes sure it did raise.
    try {
        dbase::Cursor probe(suite.session(), QString(), broken);
        probe.open();
    } catch (const Error& e) {
        expected = e.text();
    }
    ASSERT_FALSE(expected.isEmpty());

    test::ScriptedDialogs dialogs;
    dialogs.expectError(expected);
    TMP3Data data(StudioProgram::Tessaly, suite.session());
    StudioStartup startup(StudioProgram::Tessaly, suite.root(), suite.session(), data, dialogs);
    EXPECT_EQ(startup.activate(), Outcome::EndProgram);
    EXPECT_EQ(openTables(data), QStringList{}) << "the library opened first is closed again";
}

// A binary file saved over the paths file: every program is told once, even
// Shelfmark that starts up on every activation, and none takes its bytes
// as folders.
TEST(StudioStartup, ABinaryPathsFileIsToldOnceAndGivesNoFolders)
{
    for (const ProgramKind& kind : kPrograms) {
        SCOPED_TRACE(kind.name);
        SuiteFixture suite;
        const QString pathsFile = suite.root().file("Kelvo.ini");
        // Binary bytes come first, followed by lines that look like folders; the empty folders
        // checked below show that none of those lines is used.
        test::writeFile(pathsFile, QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") +
                                       "/srv/audio1\r\n/srv/audio2\r\n");
        suite.addDataFiles(allFiles());
        suite.writeAlias({"PATH=<data>"});
        test::ScriptedDialogs dialogs;
        dialogs.expectNotice(
            QStringLiteral("The suite paths file %1 cannot be read: it holds binary data, not "
                           "the playlist and audio folders. No audio file can be found until the "
                           "folders are saved again with the Kelvo Database Connector.")
                .arg(pathsFile));
        TMP3Data data(kind.program, suite.session());
        StudioStartup startup(kind.program, suite.root(), suite.session(), data, dialogs);
        EXPECT_EQ(startup.activate(), Outcome::Ready);
        // Either Skipped or a repeated Ready passes here; with one notice scripted, a second
        // showing would fail at verifyAllUsed.
        EXPECT_NE(startup.activate(), Outcome::EndProgram);
        dialogs.verifyAllUsed();
        EXPECT_EQ(startup.paths().playlistFolder, "");
        for (const QString& folder : startup.paths().audioFolders)
            EXPECT_EQ(folder, "");
        EXPECT_EQ(openTables(data), kind.tablesWhenReady);
    }
}

// A studio killed while it rewrote a settings file of the data folder left
// the file it wrote: the next studio to start removes it, whichever program
// it is, but never the file another studio is writing right now.
TEST(StudioStartup, AKilledWritersTemporaryFileInTheDataFolderGoesALiveOneStays)
{
    for (const ProgramKind& kind : kPrograms) {
        SCOPED_TRACE(kind.name);
        SuiteFixture suite;
        suite.writePathsFile(kPaths);
        suite.addDataFiles(allFiles());
        suite.writeAlias({"PATH=<data>"});
        const QString rotation = QDir(suite.dataFolder()).filePath("rotation.dat");
        // The child process writes through an AtomicFile and kills itself before any commit,
        // leaving its temporary file behind as a crashed studio would.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFile file(rotation);
            file.write(QByteArray(1000, '\1'));
            ::raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // WIFSIGNALED confirms the child died by the signal rather than exiting normally, so it
        // never reached a commit.
        ASSERT_TRUE(WIFSIGNALED(status));
        // This writer stays alive in the test process, so its temporary file is the second of the
        // two counted below.
        AtomicFile live(QDir(suite.dataFolder()).filePath("defaultsh.ini"));
        const auto temps = [&] {
            return QDir(suite.dataFolder()).entryList({"*.tmp-*"}, QDir::Files);
        };
        ASSERT_EQ(temps().size(), 2);

        test::ScriptedDialogs dialogs;
        TMP3Data data(kind.program, suite.session());
        StudioStartup startup(kind.program, suite.root(), suite.session(), data, dialogs);
        ASSERT_EQ(startup.activate(), Outcome::Ready);
        // Only the dead writer's temporary file is removed; the live one remains for its owner.
        ASSERT_EQ(temps().size(), 1);
        EXPECT_TRUE(temps().front().startsWith("defaultsh.ini.tmp-"));
        live.write("3\r\n");
        // Committing the live file clears its temporary, and rotation.dat never appears because
        // its writer died before committing.
        live.commit();
        EXPECT_EQ(temps(), QStringList());
        EXPECT_FALSE(QFile::exists(rotation));
    }
}

TEST(ReadPathsFile, ShortFileFillsTheRemainingFoldersWithEmptyTexts)
{
    SuiteFixture suite;
    // Without a paths file the result is empty, not a set of empty folders.
    EXPECT_FALSE(ReadPathsFile(suite.root()).has_value());

    // CRLF and LF line ends are both accepted, and the Windows-style path is kept as written.
    test::writeFile(suite.root().file("Kelvo.ini"), "C:\\Kelvo\\Playlists\r\n/srv/audio1\n");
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
    // The first five characters are dropped whatever the key, so "DIR=/" loses the leading slash
    // too; the result is capped at 255 characters.
    EXPECT_EQ(dataFolderFromAlias({"DIR=/srv/data"}), "srv/data") << "the first five always go";
    const QString longFolder = "/" + QString(300, 'd');
    EXPECT_EQ(dataFolderFromAlias({"PATH=" + longFolder}), longFolder.left(255));
}

TEST(CheckDataFolder, TestsEveryFileEvenAfterAMissingOne)
{
    SuiteFixture suite;
    suite.addDataFiles({"lyodat.dbf", "CurrentPlaylist.dbf", "LYODAT.MDX"});
    // Every missing file is listed, not just the first. Names in lower and upper case still count
    // as present, and without ANALYZER.DBF no play log is reported.
    const DataFolderCheck check = CheckDataFolder({"PATH=" + suite.dataFolder()});
    EXPECT_FALSE(check.passed());
    EXPECT_EQ(check.missingFiles, (QStringList{"NewPlaylist.dbf", "EmptyPlaylist.dbf"}));
    EXPECT_FALSE(check.playLogPresent);
}

} // namespace
} // namespace kelvo
