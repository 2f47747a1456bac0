/*
 * Tests a crash restart end to end: a plain test re-runs this binary under xvfb-run, filtered to
 * the UnderXvfbAndOpenbox fixture. There openbox is started, a demo suite with a four-item current
 * playlist is built, Sendrix is registered on a private session bus and the studio starts. START
 * is pressed through xdotool, the studio is killed during the second item and started again, and
 * the first song change logged after the restart must be that second item, the third must follow,
 * and the first must not air again. Results are read from the "Song change: " lines of Sendrix's
 * log.
 */
#include "onair_studio/tests/SendrixOnBus.h"
#include "onair_studio/tests/StudioFixture.h"
#include "platform/core/LineFile.h"
#include "studio_common/PlaylistTable.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/DemoSuite.h"
#include "tools/demodata/TableFixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Set only in the child's environment, so the fixture's test runs there and skips in a normal run.
constexpr char kUnderXvfb[] = "KELVO_UNDER_XVFB_OPENBOX";

// Polls without spinning: each look may start a program.
bool pollFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is looked at before the deadline, so one that already holds passes at once;
    // processEvents() lets queued Qt work run between looks.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(100);
    }
    return true;
}

QString xdotool(const QStringList& args)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable("xdotool"), args);
    // An xdotool that hangs past 10 s is killed and gives empty output, as no match would.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QString studioWindow()
{
    // The first matching window id, or empty when no studio window is visible.
    return xdotool({"search", "--onlyvisible", "--name", "^Kelvo - On Air Radio Studio"})
        .section('\n', 0, 0);
}

// The songs Sendrix logged, from the given line of its log on.
QStringList songChanges(const QString& log, int fromLine = 0)
{
    if (!QFileInfo::exists(log))
        return {};
    // mid(fromLine) leaves out lines logged before that point, e.g. those before the restart.
    return linefile::read(log).mid(fromLine).filter("Song change: ");
}

// Runs the test below in a process of its own under a private X server.
TEST(CrashRestart, AStudioKilledAndStartedAgainIsOnAirAtItsItemAndTellsSendrix)
{
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    // Any missing tool skips the test instead of failing it.
    for (const char* program : {"xvfb-run", "xdotool", "openbox"})
        if (QStandardPaths::findExecutable(program).isEmpty())
            GTEST_SKIP() << program << " is not installed (scripts/setup installs it)";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kUnderXvfb, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // "-a" lets xvfb-run pick a free display; the child is this same binary, running only the
    // fixture's test.
    child.start(xvfbRun,
                {"-a", "-s", "-screen 0 1280x1024x24", QCoreApplication::applicationFilePath(),
                 "--gtest_filter=UnderXvfbAndOpenbox.*"});
    // Five minutes for the whole child run; one that overruns is terminated and fails.
    if (!child.waitForFinished(300000)) {
        child.terminate();
        child.waitForFinished(5000);
        FAIL() << "the run under Xvfb did not end: " << child.readAll().toStdString();
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A child whose test skipped also exits 0, but prints "0 tests" as passed, so the output check
    // fails it.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Tessaly as staff run it: its own process on a screen with a window
// manager, real MP3 files on GStreamer, the real Sendrix started by the bus.
class UnderXvfbAndOpenbox : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Whatever a failed assertion left running is killed, so no studio or window manager
        // outlives the test.
        for (QProcess* process : {&tessaly, &openbox}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }

    void startTessaly(const QProcessEnvironment& environment)
    {
        tessaly.setProcessEnvironment(environment);
        tessaly.setProcessChannelMode(QProcess::ForwardedChannels);
        tessaly.start(KELVO_TESSALY, {});
        ASSERT_TRUE(tessaly.waitForStarted(10000));
        // A started process is not enough: the test waits up to 30 s for its window to be visible.
        ASSERT_TRUE(pollFor([] { return !studioWindow().isEmpty(); }, 30000))
            << "no Tessaly window on the screen";
    }

    QProcess openbox;
    QProcess tessaly;
};

TEST_F(UnderXvfbAndOpenbox, PlaylistStartKillAndRestartResumesAtTheItemOnAir)
{
    // Outside the child run there is no X server for it.
    if (qgetenv(kUnderXvfb) != "1")
        GTEST_SKIP() << "runs under Xvfb, started by CrashRestart";
    // --sm-disable keeps openbox from looking for a session manager.
    openbox.start(QStandardPaths::findExecutable("openbox"), {"--sm-disable"});
    ASSERT_TRUE(openbox.waitForStarted(10000));

    const QString root = test::suiteRoot();
    SystemClock clock;
    demo::DemoSuite suite(root, clock);
    test::buildDemoSuite(suite);
    std::vector<AudioItem> list;
    // Picks library items by title; the size check below asserts exactly four matches.
    for (const char* title : {"Evening ID", "Sunrise", "Tide Song", "Backroads"})
        for (const AudioItem& item : suite.libraryItems())
            if (item.title == title)
                list.push_back(item);
    ASSERT_EQ(list.size(), 4u);
    for (const AudioItem& item : list)
        ASSERT_TRUE(item.mpname.endsWith(".mp3")) << item.mpname.toStdString();
    demo::writeSavedPlaylist(QDir(suite.dataFolder()).filePath(playlist::kCurrentPlaylist), list,
                             "Crash", "00:00:30", clock);
    // Plugins.ini gets 21 lines, all "FALSE" but one.
    QStringList plugins(21, "FALSE");
    plugins[18] = "TRUE";
    linefile::write(root + "/Plugins.ini", plugins);

    test::PrivateSessionBus bus(test::activatedProgramEnvironment(root));
    QProcess reg;
    reg.setProcessEnvironment(bus.clientEnvironment());
    // Sendrix registers itself and must exit 0 before the watcher connects to it.
    reg.start(KELVO_SENDRIX, {"/REGSERVER"});
    ASSERT_TRUE(reg.waitForFinished(20000));
    ASSERT_EQ(reg.exitCode(), 0);
    test::SendrixOnBus sendrix(bus.connect("watcher"));

    QProcessEnvironment environment = bus.clientEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
    environment.insert("KELVO_ROOT", root);
    environment.insert("XDG_RUNTIME_DIR", test::runtimeFolder());
    // GStreamer's fakesink with sync=true swallows the audio at playing speed, so items last their
    // real length without a sound device.
    environment.insert("KELVO_AUDIO_SINK", "fakesink sync=true");
    startTessaly(environment);

    // The operator presses START; a press before the studio is ready is pressed again.
    const QString log = root + "/sendrix.log";
    const auto announced = [&](const AudioItem& item, int fromLine = 0) {
        // Counts log lines holding "artist - title" of the item, from fromLine on.
        return songChanges(log, fromLine).filter(item.artist + " - " + item.title).size();
    };
    // Up to three presses, each followed by up to 15 s waiting for the first song change.
    for (int press = 0; press < 3 && announced(list[0]) == 0; ++press) {
        const QString window = studioWindow();
        // Clicks at a fixed position relative to the studio window, after raising it.
        xdotool({"windowactivate", "--sync", window, "mousemove", "--window", window, "68", "364",
                 "click", "1"});
        pollFor([&] { return announced(list[0]) > 0; }, 15000);
    }
    // Exactly one announcement: a second press after the studio was ready must not start the item
    // again.
    ASSERT_EQ(announced(list[0]), 1) << "Tessaly's first song never reached Sendrix";
    ASSERT_TRUE(pollFor([&] { return announced(list[1]) == 1; }, 30000));
    // The pause puts the kill well into the second item rather than at its start.
    QThread::msleep(2000);
    ASSERT_TRUE(QFileInfo::exists(root + "/SafeRecovery.ini")) << "START left no recovery file";
    // Playlist recovery on, shuffle off: the flags a playlist START leaves.
    EXPECT_EQ(linefile::read(root + "/SafeRecovery.ini"), (QStringList{"YES", "TRUE", "FALSE"}));

    // The studio dies mid-song, as a crash kills it.
    tessaly.kill();
    ASSERT_TRUE(tessaly.waitForFinished(10000));
    // Its reference gone, the Sendrix the bus started ends: the new studio starts it again.
    sendrix.waitUntilGone(20000);
    // The log's length now marks where the restarted studio's lines begin.
    const int linesBefore = int(linefile::read(log).size());

    startTessaly(environment);
    ASSERT_TRUE(pollFor([&] { return !songChanges(log, linesBefore).isEmpty(); }, 60000))
        << "nothing reached Sendrix after the restart";
    const QStringList resumed = songChanges(log, linesBefore);
    // The first song change after the restart must be the item that was on air at the kill.
    EXPECT_TRUE(resumed.at(0).contains(list[1].artist + " - " + list[1].title))
        << "resumed with " << resumed.at(0).toStdString();
    // And playout goes on from there.
    EXPECT_TRUE(pollFor([&] { return announced(list[2], linesBefore) == 1; }, 30000))
        << songChanges(log, linesBefore).join('\n').toStdString();
    // The first item, aired before the crash, must not air again.
    EXPECT_EQ(announced(list[0], linesBefore), 0);
    EXPECT_FALSE(studioWindow().isEmpty());

    // Ended here as well as in TearDown(), so nothing keeps playing after the checks.
    tessaly.kill();
    tessaly.waitForFinished(10000);
}

} // namespace
} // namespace kelvo
