#include "platform/core/IniFile.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/XDesktop.h"
#include "testsupport/peers/SessionManagerPeer.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace kelvo {
namespace {

// What a program's close keeps, as a key of the file it writes it to.
struct ProgramClose
{
    const char* program;
    const char* windowTitle;
    const char* file;
    const char* section;
    const char* key;
};

// Tessaly's own tests end it with SIGTERM while it is linked to Sendrix.
const ProgramClose kPrograms[] = {
    {KELVO_RUNORDER, "^Kelvo - Playlist Editor$", "PosSettings.ini", "Dialog_Positions",
     "Playlist2111280x1024Left"},
    {KELVO_SHELFMARK, "^Kelvo - Audio Manager Version", "PosSettings.ini", "Dialog_Positions",
     "AudioManager2111280x1024Left"},
    {KELVO_POMWALL, "^Kelvo - Pomwall Machine Version", "PosSettings.ini", "Dialog_Positions",
     "Pomwall2111280x1024Left"},
    {KELVO_QUILLON, "^Kelvo - On Air DJ Studio Version", "PosSettings.ini", "Dialog_Positions",
     "OnAirDJS2111280x1024Left"},
    {KELVO_WIRREL, "^Kelvo - Database Connector Version", "PosSettings.ini", "Dialog_Positions",
     "DatabaseConnector2111280x1024Left"},
    {KELVO_LEDGERTON, "^Kelvo Database Utility", "ledgerton.ini", "MainForm", "Geometry"},
};

// True once the program ended; one that goes on is killed, and the test fails.
bool endsWithin(QProcess& program, int timeoutMs, const char* after)
{
    if (program.waitForFinished(timeoutMs))
        return true;
    ADD_FAILURE() << "still running after " << after;
    program.kill();
    program.waitForFinished(5000);
    return false;
}

// The demo's suite in a folder of its own; empty when it could not be made.
QString demoSuite(const char* name)
{
    const QString root = QDir(test::suiteRoot()).filePath(name);
    QProcess demoData;
    demoData.start(KELVO_DEMO_DATA, {root});
    const bool made = demoData.waitForFinished(120000) && demoData.exitCode() == 0;
    EXPECT_TRUE(made) << demoData.readAll().toStdString();
    return made ? root : QString();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ProgramsTermination, EachProgramClosesOnSigtermOrTheSessionsEndAsItsWindowDoes)
{
    if (const auto missing = test::missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    test::runUnderXvfb("UnderXvfbAndOpenbox.*");
}

// Each program as staff run it, on the demo's suite, ended by SIGTERM (a
// logout, a service stop): it ends normally and its close saved what it
// always saves.
TEST(UnderXvfbAndOpenbox, SigtermRunsTheWindowsClose)
{
    if (!test::underXvfb())
        GTEST_SKIP() << "runs under Xvfb, started by ProgramsTermination";
    const test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready());
    const QString root = demoSuite("demo");
    ASSERT_FALSE(root.isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KELVO_ROOT", root);
    environment.insert("KELVO_AUDIO_SINK", "fakesink sync=true");

    for (const ProgramClose& c : kPrograms) {
        SCOPED_TRACE(c.program);
        QFile::remove(root + "/" + c.file);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(c.program, {});
        ASSERT_TRUE(program.waitForStarted(10000));
        QString window;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                test::xdotool({"search", "--onlyvisible", "--name", c.windowTitle}, &window);
                return !window.trimmed().isEmpty();
            },
            test::kWindowManagerWaitMs))
            << "no window";
        ::kill(pid_t(program.processId()), SIGTERM);
        if (!endsWithin(program, 15000, "SIGTERM"))
            continue;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const IniFile saved(root + "/" + c.file);
        EXPECT_NE(saved.readString(c.section, c.key, QString()), QString())
            << "the close did not save " << c.key;
    }
}

// Where Ledgerton's main window shows a cell of the grid's first row and
// the navigator's "+".
constexpr QPoint kGridCell(273, 132);
constexpr QPoint kInsertButton(145, 33);

// A row typed in Ledgerton into a table another program then replaced: the
// close a signal runs cannot store it. Nobody is there to answer a box: the
// program says on standard error what it did not store, and ends.
TEST(UnderXvfbAndOpenbox, LedgertonEndsOnASignalWhenItsCloseCannotStoreARow)
{
    if (!test::underXvfb())
        GTEST_SKIP() << "runs under Xvfb, started by ProgramsTermination";
    const test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready());
    const QString root = demoSuite("ledgerton");
    ASSERT_FALSE(root.isEmpty());
    // The database window opens on the first table: the working playlist.
    const QDir data(root + "/data");
    for (const QString& table : data.entryList({"*.dbf", "*.db"}, QDir::Files)) {
        if (table != "CurrentPlaylist.dbf") {
            ASSERT_TRUE(QFile::remove(data.filePath(table)));
        }
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KELVO_ROOT", root);
    QProcess ledgerton;
    ledgerton.setProcessEnvironment(environment);
    ledgerton.start(KELVO_LEDGERTON, {});
    ASSERT_TRUE(ledgerton.waitForStarted(10000));
    QString window;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            test::xdotool({"search", "--onlyvisible", "--name", "^Kelvo Database Utility"},
                          &window);
            return !(window = window.section('\n', 0, 0)).isEmpty();
        },
        test::kWindowManagerWaitMs));
    // A cell of the grid, "+", then the artist typed into the new row.
    const auto click = [&](int x, int y) {
        return test::xdotool({"windowactivate", "--sync", window, "mousemove", "--window", window,
                              QString::number(x), QString::number(y), "click", "1"});
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return click(kGridCell.x(), kGridCell.y()); },
                                test::kWindowManagerWaitMs));
    ASSERT_TRUE(click(kInsertButton.x(), kInsertButton.y()));
    ASSERT_TRUE(test::xdotool({"type", "--delay", "20", "Typed Artist"}));
    ASSERT_TRUE(test::xdotool({"key", "Tab"}));

    const QString playlist = data.filePath("CurrentPlaylist.dbf");
    const QString replacement = playlist + ".new";
    ASSERT_TRUE(QFile::copy(root + "/playlists/Morning Show.dbf", replacement));
    ASSERT_EQ(::rename(QFile::encodeName(replacement), QFile::encodeName(playlist)), 0);
    const QByteArray replaced = readAll(playlist);

    ::kill(pid_t(ledgerton.processId()), SIGTERM);
    ASSERT_TRUE(endsWithin(ledgerton, 5000, "SIGTERM"));
    EXPECT_EQ(ledgerton.exitCode(), 0);
    const QString told = QString::fromLocal8Bit(ledgerton.readAllStandardError());
    EXPECT_TRUE(told.contains("CurrentPlaylist.dbf") && told.contains("not stored"))
        << told.toStdString();
    EXPECT_EQ(readAll(playlist), replaced) << "written behind the other program";
}

// A logout with a session manager: it asks the programs to save, then tells
// them to die. Tessaly on air, whose close from the window system would ask
// "Are you sure?", closes without asking, saves its place and leaves the
// recovery file for the next start; a checkpoint (a save with no end)
// leaves it on air.
TEST(UnderXvfbAndOpenbox, TheSessionsEndClosesTessalyAndACheckpointLeavesItOnAir)
{
    if (!test::underXvfb())
        GTEST_SKIP() << "runs under Xvfb, started by ProgramsTermination";
    const test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready());
    test::SessionManagerPeer session;
    ASSERT_FALSE(session.address().isEmpty());
    const QString root = demoSuite("session");
    ASSERT_FALSE(root.isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KELVO_ROOT", root);
    environment.insert("KELVO_AUDIO_SINK", "fakesink sync=true");
    environment.insert("SESSION_MANAGER", session.address());
    QProcess tessaly;
    tessaly.setProcessEnvironment(environment);
    tessaly.setProcessChannelMode(QProcess::ForwardedChannels);
    tessaly.start(KELVO_TESSALY, {});
    ASSERT_TRUE(tessaly.waitForStarted(10000));
    QString window;
    const auto windowShown = [&window] {
        test::xdotool({"search", "--onlyvisible", "--name", "^Kelvo - On Air Radio Studio"},
                      &window);
        window = window.section('\n', 0, 0);
        return !window.isEmpty();
    };
    // The program waits for the manager's answer while it starts.
    ASSERT_TRUE(session.waitForClient(test::kWindowManagerWaitMs)) << "Tessaly did not register";
    ASSERT_TRUE(QTest::qWaitFor(windowShown, test::kWindowManagerWaitMs));
    // On air: START, as the operator presses it.
    const QString recovery = root + "/SafeRecovery.ini";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            test::xdotool({"windowactivate", "--sync", window, "mousemove", "--window", window,
                           "68", "364", "click", "1"});
            return QTest::qWaitFor([&] { return QFile::exists(recovery); }, 3000);
        },
        test::kWindowManagerWaitMs));
    const QByteArray onAir = readAll(recovery);
    ASSERT_TRUE(onAir.startsWith("YES")) << onAir.toStdString();

    EXPECT_TRUE(session.saveYourself(false, 15000));
    QThread::msleep(1000);
    EXPECT_EQ(tessaly.state(), QProcess::Running) << "a checkpoint ended the studio";
    EXPECT_TRUE(windowShown());

    EXPECT_TRUE(session.saveYourself(true, 15000));
    session.die();
    EXPECT_TRUE(session.waitForClose(15000));
    if (!endsWithin(tessaly, 15000, "the session's end"))
        return;
    EXPECT_EQ(tessaly.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tessaly.exitCode(), 0);
    const IniFile saved(root + "/PosSettings.ini");
    EXPECT_NE(saved.readString("Dialog_Positions", "OnAirS2111280x1024Left", QString()), QString());
    EXPECT_EQ(readAll(recovery), onAir) << "the next start would not resume";
}

} // namespace
} // namespace kelvo
