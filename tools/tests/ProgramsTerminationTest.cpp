#include "platform/core/IniFile.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/XDesktop.h"
#include "testsupport/peers/SessionManagerPeer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <csignal>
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
    const QString root = QDir(test::suiteRoot()).filePath("demo");
    QProcess demoData;
    demoData.start(KELVO_DEMO_DATA, {root});
    ASSERT_TRUE(demoData.waitForFinished(120000));
    ASSERT_EQ(demoData.exitCode(), 0) << demoData.readAll().toStdString();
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
    const QString root = QDir(test::suiteRoot()).filePath("session");
    QProcess demoData;
    demoData.start(KELVO_DEMO_DATA, {root});
    ASSERT_TRUE(demoData.waitForFinished(120000));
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
