// The real sendrix with eight encoders on a server that took their logins
// and stopped reading: a termination signal and the end of the session bus
// each end it within one time-out for all of them together.
#include "broadcaster/plugins/BuiltinEncoderRecords.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/ThreadTimes.h"
#include "testsupport/peers/StallingSources.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

constexpr int kEncoders = 8;
constexpr int kPatienceMs = 60000;
// What the program's thread may sleep from the end's cause to its exit: it
// waits for the stalled servers once, not once for each.
constexpr qint64 kMostAsleepMs = 1500;
// The same in wall time, with room for a busy machine to run the rest.
constexpr qint64 kMostWallMs = 5000;

void writeStreamer(IConfigDoc& streamer, int port, const QString& mount)
{
    streamer.WriteInteger(QStringLiteral("version"), 1); // Icecast 2
    streamer.WriteString(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    streamer.WriteString(QStringLiteral("port"), QString::number(port));
    streamer.WriteString(QStringLiteral("password"), QStringLiteral("hackme"));
    streamer.WriteString(QStringLiteral("mount"), mount);
}

// Capture at the start and four Ogg and four MP3 encoders that start by
// themselves a second later.
void writeSettings(const QString& root, int port)
{
    TConfigDoc_XML settings(root + QStringLiteral("/sendrix.xml"));
    const ConfigDocPtr qor = settings.GetSection(QStringLiteral("Qor"));
    qor->WriteBool(QStringLiteral("AutoStart"), true);
    const ConfigDocPtr encoders = qor->GetSection(QStringLiteral("Encoders"));
    encoders->WriteInteger(QStringLiteral("Count"), kEncoders);
    for (int n = 0; n < kEncoders; ++n) {
        const bool ogg = n % 2 == 0;
        const ConfigDocPtr encoder = encoders->GetSection(QStringLiteral("Encoder%1").arg(n));
        encoder->WriteString(QStringLiteral("PluginGUID"),
                             QLatin1String((ogg ? oggEncoderInfo() : mp3EncoderInfo())->GUID));
        encoder->WriteBool(QStringLiteral("AutoStart"), true);
        encoder->WriteInteger(QStringLiteral("AutoStartTime"), 1);
        const QString mount = QStringLiteral("/stop%1").arg(n);
        if (ogg) {
            writeStreamer(*encoder->GetSection(QStringLiteral("Streamer")), port, mount);
            continue;
        }
        encoder->WriteInteger(QStringLiteral("ServerType"), 2); // Icecast
        const ConfigDocPtr converter = encoder->GetSection(QStringLiteral("Converter"));
        converter->WriteInteger(QStringLiteral("SampleRate"), 44100);
        converter->WriteInteger(QStringLiteral("BitRate"), 128000);
        writeStreamer(*encoder->GetSection(QStringLiteral("Streamer2")), port, mount);
    }
    settings.Save();
}

class SendrixStopTest : public ::testing::Test
{
protected:
    SendrixStopTest()
    {
        QDir().mkpath(root);
        writeSettings(root, server.port());
    }

    ~SendrixStopTest() override
    {
        if (sendrix.state() != QProcess::NotRunning) {
            sendrix.kill();
            sendrix.waitForFinished(10000);
        }
    }

    // Starts the program on the bus and waits until every encoder streams
    // to the server that no longer reads.
    ::testing::AssertionResult startStreaming(const QStringList& arguments)
    {
        QProcessEnvironment environment = bus.clientEnvironment();
        environment.insert(QStringLiteral("KELVO_ROOT"), root);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KELVO_CAPTURE_PCM"), QStringLiteral("tone:440,660"));
        sendrix.setProcessEnvironment(environment);
        sendrix.setProcessChannelMode(QProcess::ForwardedChannels);
        sendrix.start(QStringLiteral(KELVO_SENDRIX), arguments);
        if (!sendrix.waitForStarted(30000))
            return ::testing::AssertionFailure() << "sendrix did not start";
        QElapsedTimer waited;
        waited.start();
        while (server.loggedIn() < kEncoders && waited.elapsed() < kPatienceMs)
            QThread::msleep(50);
        if (server.loggedIn() < kEncoders)
            return ::testing::AssertionFailure() << server.loggedIn() << " logins";
        // The streams fill what the kernel takes and then wait.
        QThread::msleep(1500);
        return ::testing::AssertionSuccess();
    }

    // Runs what ends the program and follows its main thread to its exit:
    // how long it ran on and how much of that it slept.
    void expectEndsPromptly(const std::function<void()>& end)
    {
        const pid_t pid = pid_t(sendrix.processId());
        const test::ThreadTimes before = test::ThreadTimes::of(pid, pid);
        ASSERT_TRUE(before.valid());
        QElapsedTimer ending;
        ending.start();
        end();
        test::ThreadTimes last = before;
        while (!sendrix.waitForFinished(5) && ending.elapsed() < kPatienceMs) {
            const test::ThreadTimes now = test::ThreadTimes::of(pid, pid);
            if (now.valid())
                last = now;
        }
        const qint64 wallMs = ending.elapsed();
        const qint64 asleepMs = last.sleptSince(before).count();
        std::printf("sendrix ended %lld ms after it was told, its main thread asleep %lld ms\n",
                    static_cast<long long>(wallMs), static_cast<long long>(asleepMs));
        EXPECT_EQ(sendrix.state(), QProcess::NotRunning);
        EXPECT_EQ(sendrix.exitCode(), 0);
        EXPECT_LT(asleepMs, kMostAsleepMs);
        EXPECT_LT(wallMs, kMostWallMs);
    }

    const QString root = test::suiteRoot();
    test::StallingSources server;
    test::PrivateSessionBus bus;
    QProcess sendrix;
};

TEST_F(SendrixStopTest, ATerminationSignalEndsItWithinOneTimeOut)
{
    ASSERT_TRUE(startStreaming({}));
    expectEndsPromptly([&] { ::kill(pid_t(sendrix.processId()), SIGTERM); });
}

TEST_F(SendrixStopTest, TheEndOfItsBusEndsItWithinOneTimeOut)
{
    // Started for the session, it ends with the session's bus.
    ASSERT_TRUE(startStreaming({QStringLiteral("/AUTOMATION")}));
    QDBusConnection studio = bus.connect(QStringLiteral("studio"));
    ASSERT_TRUE(studio.interface()->isServiceRegistered(QStringLiteral("org.kelvo.Sendrix")));
    expectEndsPromptly([&] { bus.endDaemon(); });
}

} // namespace
} // namespace kelvo
