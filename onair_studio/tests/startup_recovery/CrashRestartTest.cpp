#include "onair_studio/tests/startup_recovery/SendrixOnBus.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/core/IniFile.h"
#include "platform/core/LineFile.h"
#include "studio_common/PlaylistTable.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/XDesktop.h"
#include "testsupport/peers/IcecastServer.h"
#include "testsupport/peers/Mp3SourceFeed.h"
#include "tools/demodata/DemoBroadcast.h"
#include "tools/demodata/DemoSuite.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>

namespace kelvo {
namespace {

using test::pollFor;

QString studioWindow()
{
    QString out;
    test::xdotool({"search", "--onlyvisible", "--name", "^Kelvo - On Air Radio Studio"}, &out);
    return out.trimmed().section('\n', 0, 0);
}

// The lines of Sendrix's log holding a text, from the given line on.
QStringList logged(const QString& log, const QString& text, int fromLine = 0)
{
    if (!QFileInfo::exists(log))
        return {};
    return linefile::read(log).mid(fromLine).filter(text);
}

// The songs Sendrix logged, from the given line of its log on.
QStringList songChanges(const QString& log, int fromLine = 0)
{
    return logged(log, "Song change: ", fromLine);
}

int logLines(const QString& log)
{
    return QFileInfo::exists(log) ? int(linefile::read(log).size()) : 0;
}

// Lets events run for a while, as a listener would wait.
void pause(int ms)
{
    pollFor([] { return false; }, ms);
}

// Runs one test below in a process of its own under a private X server.
class CrashRestart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto missing = test::missingDesktopTools())
            GTEST_SKIP() << missing->toStdString();
        if (QStandardPaths::findExecutable("icecast2").isEmpty())
            GTEST_SKIP() << "icecast2 is not installed (scripts/setup installs it)";
    }
};

TEST_F(CrashRestart, AStudioKilledAndStartedAgainIsOnAirAtItsItemAndTellsTheSameSendrix)
{
    test::runUnderXvfb("UnderXvfbAndOpenbox.PlaylistStartKillAndRestartResumesAtTheItemOnAir");
}

TEST_F(CrashRestart, ASendrixKilledWhileTheStudioPlaysIsBackOnTheMountAndStays)
{
    test::runUnderXvfb(
        "UnderXvfbAndOpenbox.SendrixKilledByHandStartedOrBusStartedComesBackAndStays");
}

TEST_F(CrashRestart, ATermSignalClosesTheStudioAsItsWindowDoes)
{
    test::runUnderXvfb("UnderXvfbAndOpenbox.TermSignalReleasesSendrixAndKeepsPlaceAndRecovery");
}

// Tessaly as staff run it: its own process on a screen with a window
// manager, real MP3 files on GStreamer, the real Sendrix streaming a tone
// to a private icecast2, and a listener on its mount.
class UnderXvfbAndOpenbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::underXvfb())
            GTEST_SKIP() << "runs under Xvfb, started by CrashRestart";
    }

    void TearDown() override
    {
        for (QProcess* process : {&tessaly, &handSendrix}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }

    // The suite with a current playlist of the demo's MP3 items (each
    // taken `rounds` times), Sendrix's settings streaming to icecast, and
    // Sendrix registered on a private bus.
    void prepare(int rounds)
    {
        windowManager.emplace();
        ASSERT_TRUE(windowManager->ready());
        SystemClock clock;
        demo::DemoSuite suite(root, clock);
        test::buildDemoSuite(suite);
        for (int round = 0; round < rounds; ++round)
            for (const char* title : {"Evening ID", "Sunrise", "Tide Song", "Backroads"})
                for (const AudioItem& item : suite.libraryItems())
                    if (item.title == title)
                        list.push_back(item);
        ASSERT_EQ(list.size(), 4u * unsigned(rounds));
        for (const AudioItem& item : list)
            ASSERT_TRUE(item.mpname.endsWith(".mp3")) << item.mpname.toStdString();
        demo::writeSavedPlaylist(QDir(suite.dataFolder()).filePath(playlist::kCurrentPlaylist),
                                 list, "Crash", "00:00:30", clock);
        QStringList plugins(21, "FALSE");
        plugins[18] = "TRUE";
        linefile::write(root + "/Plugins.ini", plugins);
        icecast.emplace();
        QTemporaryDir icecastFolder;
        demo::DemoBroadcast broadcast({root, icecastFolder.path(), icecast->port(),
                                       test::IcecastServer::kSourcePassword,
                                       test::IcecastServer::kAdminPassword, false});
        broadcast.build();

        QProcessEnvironment busEnvironment = test::activatedProgramEnvironment(root);
        busEnvironment.insert("KELVO_CAPTURE_PCM", "tone:440,660");
        bus.emplace(busEnvironment);
        QProcess reg;
        reg.setProcessEnvironment(bus->clientEnvironment());
        reg.start(KELVO_SENDRIX, {"/REGSERVER"});
        ASSERT_TRUE(reg.waitForFinished(20000));
        ASSERT_EQ(reg.exitCode(), 0);
        watcher = bus->connect("watcher");
        sendrix.emplace(watcher);

        environment = bus->clientEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
        environment.insert("KELVO_ROOT", root);
        environment.insert("XDG_RUNTIME_DIR", test::runtimeFolder());
        environment.insert("KELVO_AUDIO_SINK", "fakesink sync=true");
        environment.insert("KELVO_CAPTURE_PCM", "tone:440,660");
    }

    void startTessaly()
    {
        tessaly.setProcessEnvironment(environment);
        tessaly.setProcessChannelMode(QProcess::ForwardedChannels);
        tessaly.start(KELVO_TESSALY, {});
        ASSERT_TRUE(tessaly.waitForStarted(10000));
        ASSERT_TRUE(pollFor([] { return !studioWindow().isEmpty(); }, 30000))
            << "no Tessaly window on the screen";
    }

    // The operator presses START; a press before the studio is ready is pressed again.
    void pressStart()
    {
        for (int press = 0; press < 3 && announced(list[0]) == 0; ++press) {
            const QString window = studioWindow();
            test::xdotool({"windowactivate", "--sync", window, "mousemove", "--window", window,
                           "68", "364", "click", "1"});
            pollFor([&] { return announced(list[0]) > 0; }, 15000);
        }
        ASSERT_EQ(announced(list[0]), 1) << "Tessaly's first song never reached Sendrix";
    }

    int announced(const AudioItem& item, int fromLine = 0) const
    {
        return int(songChanges(log, fromLine).filter(item.artist + " - " + item.title).size());
    }

    // The process owning Sendrix's bus name; 0 for none.
    uint sendrixPid()
    {
        if (!sendrix->running())
            return 0;
        const QDBusReply<uint> pid = watcher.interface()->servicePid("org.kelvo.Sendrix");
        return pid.isValid() ? pid.value() : 0;
    }

    // A listener on the mount, once Sendrix streams to it. A mount that is
    // just going may still be listed: then the next try is taken.
    std::unique_ptr<test::StreamListener> listen()
    {
        std::unique_ptr<test::StreamListener> listener;
        const auto streams = [&] {
            return listener->statusLine().contains("200") &&
                   pollFor([&] { return listener->bytes() > 0; }, 5000);
        };
        const bool heard = pollFor(
            [&] {
                if (!icecast->stats().contains(demo::DemoBroadcast::kMount))
                    return false;
                listener = std::make_unique<test::StreamListener>(icecast->port(),
                                                                  demo::DemoBroadcast::kMount);
                return streams();
            },
            30000);
        return heard ? std::move(listener) : nullptr;
    }

    const QString root = test::suiteRoot();
    const QString log = root + "/sendrix.log";
    std::vector<AudioItem> list;
    std::optional<test::IcecastServer> icecast;
    std::optional<test::PrivateSessionBus> bus;
    QDBusConnection watcher{QString()};
    std::optional<test::SendrixOnBus> sendrix;
    QProcessEnvironment environment;
    std::optional<test::WindowManager> windowManager;
    QProcess tessaly;
    QProcess handSendrix;
};

TEST_F(UnderXvfbAndOpenbox, PlaylistStartKillAndRestartResumesAtTheItemOnAir)
{
    ASSERT_NO_FATAL_FAILURE(prepare(1));
    ASSERT_NO_FATAL_FAILURE(startTessaly());
    ASSERT_NO_FATAL_FAILURE(pressStart());
    ASSERT_TRUE(pollFor([&] { return announced(list[1]) == 1; }, 30000));
    const std::unique_ptr<test::StreamListener> listener = listen();
    ASSERT_TRUE(listener) << "no stream on the mount";
    const uint pid = sendrixPid();
    ASSERT_NE(pid, 0u);
    QThread::msleep(1000);
    ASSERT_TRUE(QFileInfo::exists(root + "/SafeRecovery.ini")) << "START left no recovery file";
    EXPECT_EQ(linefile::read(root + "/SafeRecovery.ini"), (QStringList{"YES", "TRUE", "FALSE"}));

    // The studio dies mid-song, as a crash kills it: the stream stays on the air.
    const int linesBefore = logLines(log);
    tessaly.kill();
    ASSERT_TRUE(tessaly.waitForFinished(10000));
    const qint64 atKill = listener->bytes();
    pause(5000);
    EXPECT_FALSE(listener->ended()) << "the listener lost the stream";
    // (A steady tone makes a small Ogg stream: a few kB a second.)
    EXPECT_GT(listener->bytes() - atKill, 5000) << "the listener got next to nothing";
    EXPECT_EQ(sendrixPid(), pid) << "the same Sendrix goes on";
    EXPECT_TRUE(logged(log, "Shutting down", linesBefore).isEmpty());
    EXPECT_EQ(logged(log, "ended without releasing Sendrix", linesBefore).size(), 1);

    // Started again, the studio resumes at its item and announces it to that Sendrix.
    ASSERT_NO_FATAL_FAILURE(startTessaly());
    ASSERT_TRUE(pollFor([&] { return !songChanges(log, linesBefore).isEmpty(); }, 60000))
        << "nothing reached Sendrix after the restart";
    const QStringList resumed = songChanges(log, linesBefore);
    EXPECT_TRUE(resumed.at(0).contains(list[1].artist + " - " + list[1].title))
        << "resumed with " << resumed.at(0).toStdString();
    EXPECT_EQ(sendrixPid(), pid);
    // And playout goes on from there.
    EXPECT_TRUE(pollFor([&] { return announced(list[2], linesBefore) == 1; }, 30000))
        << songChanges(log, linesBefore).join('\n').toStdString();
    EXPECT_EQ(announced(list[0], linesBefore), 0);
    EXPECT_FALSE(studioWindow().isEmpty());
    EXPECT_FALSE(listener->ended());
    EXPECT_TRUE(logged(log, "Sendrix initialized", linesBefore).isEmpty());

    tessaly.kill();
    tessaly.waitForFinished(10000);
}

// A logout or a service stop ends the studio with SIGTERM: it closes as its
// window's close does, so the Sendrix its bus started is released (no grace
// period) and ends, the window's place is kept, and the recovery file stays
// as it was, so the next start resumes, as after a power cut.
TEST_F(UnderXvfbAndOpenbox, TermSignalReleasesSendrixAndKeepsPlaceAndRecovery)
{
    ASSERT_NO_FATAL_FAILURE(prepare(1));
    ASSERT_NO_FATAL_FAILURE(startTessaly());
    ASSERT_NO_FATAL_FAILURE(pressStart());
    ASSERT_NE(sendrixPid(), 0u);
    const QString window = studioWindow();
    ASSERT_TRUE(test::xdotool({"windowmove", "--sync", window, "130", "90"}));
    QString geometry;
    ASSERT_TRUE(pollFor(
        [&] {
            test::xdotool({"getwindowgeometry", window}, &geometry);
            return geometry.contains("Position: 130,90");
        },
        10000))
        << geometry.toStdString();
    pause(500);
    const int linesBefore = logLines(log);

    ::kill(pid_t(tessaly.processId()), SIGTERM);
    ASSERT_TRUE(tessaly.waitForFinished(15000));
    EXPECT_EQ(tessaly.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tessaly.exitCode(), 0);
    EXPECT_TRUE(sendrix->waitUntilGone(30000)) << "the released Sendrix stays";
    const QStringList after = linefile::read(log).mid(linesBefore);
    EXPECT_TRUE(after.filter("ended without releasing").isEmpty())
        << after.join('\n').toStdString();
    EXPECT_FALSE(after.filter("Shutting down").isEmpty()) << after.join('\n').toStdString();
    const IniFile positions(root + "/PosSettings.ini");
    EXPECT_EQ(positions.readInteger("Dialog_Positions", "OnAirS2111280x1024Left", -1), 130);
    EXPECT_EQ(positions.readInteger("Dialog_Positions", "OnAirS2111280x1024Top", -1), 90);
    EXPECT_EQ(linefile::read(root + "/SafeRecovery.ini"), (QStringList{"YES", "TRUE", "FALSE"}));
}

// Sendrix killed while Tessaly plays: first one started by hand, then the
// one the bus started in its place. Each time a Sendrix is back on the
// mount at once and stays for the songs that follow.
TEST_F(UnderXvfbAndOpenbox, SendrixKilledByHandStartedOrBusStartedComesBackAndStays)
{
    ASSERT_NO_FATAL_FAILURE(prepare(4));
    handSendrix.setProcessEnvironment(environment);
    handSendrix.start(KELVO_SENDRIX, {});
    ASSERT_TRUE(handSendrix.waitForStarted(10000));
    ASSERT_TRUE(pollFor([&] { return sendrixPid() == uint(handSendrix.processId()); }, 30000));
    ASSERT_NO_FATAL_FAILURE(startTessaly());
    ASSERT_NO_FATAL_FAILURE(pressStart());

    for (const char* which : {"started by hand", "started by the bus"}) {
        SCOPED_TRACE(which);
        ASSERT_TRUE(listen()) << "no stream on the mount";
        const uint pid = sendrixPid();
        ASSERT_NE(pid, 0u);
        const int linesBefore = logLines(log);
        ::kill(pid_t(pid), SIGKILL);
        if (handSendrix.processId() == qint64(pid))
            handSendrix.waitForFinished(10000);

        // Back on the mount before the song after next starts.
        uint back = 0;
        ASSERT_TRUE(pollFor(
            [&] {
                back = sendrixPid();
                return back != 0 && back != pid;
            },
            20000))
            << "no Sendrix came back";
        const std::unique_ptr<test::StreamListener> listener = listen();
        ASSERT_TRUE(listener) << "the new Sendrix does not stream:\n"
                              << linefile::read(log).mid(linesBefore).join('\n').toStdString()
                              << icecast->errorLog().right(3000).toStdString();
        EXPECT_FALSE(songChanges(log, linesBefore).isEmpty()) << "it has the song on air";

        // And it stays: the next two songs reach the same Sendrix.
        const int songsBack = int(songChanges(log, linesBefore).size());
        EXPECT_TRUE(pollFor(
            [&] { return int(songChanges(log, linesBefore).size()) >= songsBack + 2; }, 40000))
            << songChanges(log, linesBefore).join('\n').toStdString();
        EXPECT_EQ(sendrixPid(), back);
        EXPECT_EQ(logged(log, "Sendrix initialized", linesBefore).size(), 1)
            << "one Sendrix started, not a start-and-end loop";
        EXPECT_TRUE(logged(log, "Shutting down", linesBefore).isEmpty());
        EXPECT_FALSE(listener->ended());
        EXPECT_EQ(tessaly.state(), QProcess::Running);
    }
    tessaly.kill();
    tessaly.waitForFinished(10000);
}

} // namespace
} // namespace kelvo
