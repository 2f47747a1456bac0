#include "broadcaster/streaming/sources/NetworkStreamer.h"
#include "broadcaster/streaming/tests/OkProtocolStreamer.h"
#include "testsupport/LoopbackPeer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>

namespace kelvo {
namespace {

using namespace test;

// Polls like an encoder does until the state is reached; bounded, because
// the socket thread works in real time.
bool pollUntil(NetworkStreamer& streamer, std::uint8_t state)
{
    for (int i = 0; i < 2000; ++i) {
        if (streamer.GetState() == state)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class NetworkStreamerLoopbackTest : public ::testing::Test
{
protected:
    ~NetworkStreamerLoopbackTest() override { closeFd(peer); }

    void connectTo(int port)
    {
        streamer.setHost(QStringLiteral("127.0.0.1"));
        streamer.setSocketPort(QString::number(port));
        streamer.Connect();
    }

    void reachLogin()
    {
        connectTo(listener.port());
        peer = listener.accept();
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(pollUntil(streamer, Streamer::kLoggingIn));
        EXPECT_EQ(readExactly(peer, 14), QByteArray("SOURCE /live\r\n"));
    }

    LoopbackListener listener;
    ManualClock clock;
    OkProtocolStreamer streamer{clock};
    int peer = -1;
};

TEST_F(NetworkStreamerLoopbackTest, LogsInAndStreamsOverARealSocket)
{
    reachLogin();
    writeAll(peer, "OK\r\n");
    ASSERT_TRUE(pollUntil(streamer, Streamer::kConnected));
    const QByteArray audio(5000, 'v');
    streamer.SendData(audio.constData(), audio.size());
    EXPECT_EQ(readExactly(peer, audio.size()), audio);
    for (int i = 0; i < 2000 && streamer.bytesSent() < 14 + audio.size(); ++i) {
        streamer.SendData(nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(streamer.bytesSent(), 14 + audio.size());

    // The server goes away: the next write fails and the streamer drops.
    closeFd(peer);
    peer = -1;
    for (int i = 0; i < 2000 && streamer.GetState() != Streamer::kDisconnected; ++i) {
        streamer.SendData(audio.constData(), audio.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(streamer.GetState(), Streamer::kDisconnected);
    EXPECT_FALSE(streamer.GetLastError().isEmpty());
}

TEST_F(NetworkStreamerLoopbackTest, UnansweredLoginEndsAfterTheTimeOut)
{
    reachLogin();
    clock.advance(15000);
    EXPECT_EQ(streamer.GetState(), Streamer::kLoggingIn);
    clock.advance(1);
    EXPECT_EQ(streamer.GetState(), Streamer::kDisconnected);
    EXPECT_EQ(streamer.GetLastError(),
              QStringLiteral("Unable to log into server. Response timed out or bad password."));
}

// A server that refuses and hangs up has said all it will: the login ends
// at once, with its refusal as the reason.
TEST_F(NetworkStreamerLoopbackTest, RefusedLoginEndsWhenTheServerHangsUpWithItsReason)
{
    reachLogin();
    writeAll(peer, "HTTP/1.0 403 Forbidden\r\n\r\ntoo many sources connected");
    closeFd(peer);
    peer = -1;
    ASSERT_TRUE(pollUntil(streamer, Streamer::kDisconnected));
    EXPECT_EQ(streamer.replies,
              QStringList({"HTTP/1.0 403 Forbidden", "", "too many sources connected"}));
    EXPECT_EQ(streamer.GetLastError().toStdString(), "Refused: too many sources connected");
}

// A server that takes every login and hangs up at once is a failed login,
// told once while it repeats, not a pair of lines per attempt; a session that
// lasts is told again.
TEST_F(NetworkStreamerLoopbackTest, AServerThatDropsEveryLoginAtOnceIsToldOnce)
{
    QStringList told;
    streamer.setOnStatus([&](const QString& text, int) { told << text; });
    const QString server = QStringLiteral("127.0.0.1:%1").arg(listener.port());
    const QString dropped =
        server + QStringLiteral(": Server closed the connection right after accepting the login");
    // Each attempt comes as the encoder's reconnection would, seconds apart.
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        reachLogin();
        writeAll(peer, "OK\r\n");
        closeFd(peer);
        peer = -1;
        for (int i = 0; i < 2000 && streamer.GetState() != Streamer::kDisconnected; ++i) {
            if (streamer.GetState() == Streamer::kConnected)
                streamer.SendData("audio", 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(streamer.GetState(), Streamer::kDisconnected);
        EXPECT_EQ(streamer.GetLastError().toStdString(),
                  "Server closed the connection right after accepting the login");
        clock.advance(6000);
    }
    EXPECT_EQ(told, QStringList({QStringLiteral("Connected to server ") + server, dropped}))
        << told.join(QLatin1Char('\n')).toStdString();

    // The server takes the source again: told once the session has lasted.
    reachLogin();
    writeAll(peer, "OK\r\n");
    ASSERT_TRUE(pollUntil(streamer, Streamer::kConnected));
    clock.advance(NetworkStreamer::kShortSessionMs - 1);
    streamer.GetState();
    EXPECT_EQ(told.size(), 2);
    clock.advance(1);
    streamer.GetState();
    EXPECT_EQ(told.value(2), QStringLiteral("Reconnected to server ") + server);
    closeFd(peer);
    peer = -1;
    for (int i = 0; i < 2000 && streamer.GetState() != Streamer::kDisconnected; ++i) {
        streamer.SendData("audio", 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(streamer.GetState(), Streamer::kDisconnected);
    EXPECT_EQ(told.size(), 4) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(told.value(3).contains(QLatin1String("right after")))
        << told.value(3).toStdString();
}

TEST(NetworkStreamerStallTest, AServerThatStopsReadingIsDroppedAndStopNeverWaitsForIt)
{
    struct Case
    {
        const char* name;
        bool stopFirst;
        QString lastError;
    };
    const Case cases[] = {
        {"stall time-out", false, "Server took no data for 30 seconds. Disconnected."},
        {"stop", true, "Unable to send data fast enough. Encoding paused until buffer clears..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackListener listener(16, 4096);
        ManualClock clock;
        OkProtocolStreamer streamer{clock};
        streamer.setHost(QStringLiteral("127.0.0.1"));
        streamer.setSocketPort(QString::number(listener.port()));
        streamer.Connect();
        const int peer = listener.accept();
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(pollUntil(streamer, Streamer::kLoggingIn));
        EXPECT_EQ(readExactly(peer, 14), QByteArray("SOURCE /live\r\n"));
        writeAll(peer, "OK\r\n");
        ASSERT_TRUE(pollUntil(streamer, Streamer::kConnected));

        // The peer reads no more: fed like an encoder feeds it, the socket
        // fills, the send queue grows and encoding pauses.
        const QByteArray audio(16384, 'v');
        for (int i = 0; i < 4000 && streamer.GetState() == Streamer::kConnected; ++i) {
            if (streamer.IsPaused() && c.stopFirst)
                break;
            if (streamer.IsPaused())
                streamer.CheckResume();
            else
                streamer.SendData(audio.constData(), audio.size());
            // Stopped before the stall time-out can come.
            clock.advance(c.stopFirst ? 0 : 500);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (c.stopFirst) {
            EXPECT_TRUE(streamer.IsPaused());
            streamer.Disconnect();
        }
        EXPECT_EQ(streamer.GetState(), Streamer::kDisconnected);
        EXPECT_EQ(streamer.GetLastError(), c.lastError);
        closeFd(peer);
    }
}

// With the kernel's default buffers a peer that never reads takes a long
// time to stop the kernel from taking bytes (megabytes at stream rate), but
// it stops acknowledging them as soon as its window is full: that is what
// counts, so it is dropped about thirty seconds later.
TEST(NetworkStreamerStallTest, APeerThatNeverReadsIsDroppedWithDefaultBuffers)
{
    LoopbackListener listener;
    ManualClock clock;
    OkProtocolStreamer streamer{clock};
    QStringList told;
    streamer.setOnStatus([&](const QString& text, int) { told << text; });
    streamer.setHost(QStringLiteral("127.0.0.1"));
    streamer.setSocketPort(QString::number(listener.port()));
    streamer.Connect();
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(pollUntil(streamer, Streamer::kLoggingIn));
    EXPECT_EQ(readExactly(peer, 14), QByteArray("SOURCE /live\r\n"));
    writeAll(peer, "OK\r\n");
    ASSERT_TRUE(pollUntil(streamer, Streamer::kConnected));

    // 128 kb/s, half a second of it per step, as an encoder feeds it.
    const QByteArray audio(8000, 'v');
    std::int64_t fedMs = 0;
    for (; fedMs < 180000 && streamer.GetState() == Streamer::kConnected; fedMs += 500) {
        if (streamer.IsPaused())
            streamer.CheckResume();
        else
            streamer.SendData(audio.constData(), audio.size());
        clock.advance(500);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(streamer.GetState(), Streamer::kDisconnected);
    EXPECT_EQ(streamer.GetLastError(),
              QStringLiteral("Server took no data for 30 seconds. Disconnected."));
    // The kernels take well over a megabyte before the sender has to wait;
    // a peer's window is full after a few hundred kilobytes.
    EXPECT_LE(fedMs, 120000) << "dropped only after " << fedMs << " ms of stream";
    EXPECT_TRUE(told.contains(QStringLiteral("127.0.0.1:%1: Server took no data for 30 seconds. "
                                             "Disconnected.")
                                  .arg(listener.port())))
        << told.join(QLatin1Char('\n')).toStdString();
    closeFd(peer);
}

// A server that accepts the connection and ends it at once, before any
// answer, is one refusal however each attempt ends: by a reset one time, by
// an orderly close the next, before or after the login went out. Told once
// while it repeats; its end is told when a login is taken again.
TEST_F(NetworkStreamerLoopbackTest, AServerThatHangsUpOnEveryLoginIsToldOnce)
{
    QStringList told;
    streamer.setOnStatus([&](const QString& text, int) { told << text; });
    streamer.setHost(QStringLiteral("127.0.0.1"));
    streamer.setSocketPort(QString::number(listener.port()));
    QStringList errors;
    for (int attempt = 0; attempt < 8; ++attempt) {
        SCOPED_TRACE(attempt);
        streamer.Connect();
        const int fd = listener.accept();
        ASSERT_GE(fd, 0);
        if (attempt % 4 >= 2) {
            ASSERT_TRUE(pollUntil(streamer, Streamer::kLoggingIn));
        }
        if (attempt % 2 == 1) {
            // Ends with a reset instead of a close.
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        closeFd(fd);
        ASSERT_TRUE(pollUntil(streamer, Streamer::kDisconnected));
        errors << streamer.GetLastError();
        clock.advance(3000);
    }
    EXPECT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString() << "\nerrors:\n"
                              << errors.join(QLatin1Char('\n')).toStdString();

    // The server takes the source again: that is told, once the session lasts.
    reachLogin();
    writeAll(peer, "OK\r\n");
    ASSERT_TRUE(pollUntil(streamer, Streamer::kConnected));
    clock.advance(NetworkStreamer::kShortSessionMs);
    streamer.GetState();
    EXPECT_EQ(told.size(), 2) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(told.value(1).contains(QLatin1String("onnected to server")))
        << told.value(1).toStdString();
}

TEST_F(NetworkStreamerLoopbackTest, RefusedConnectDropsWithTheSocketError)
{
    connectTo(closedPort());
    ASSERT_TRUE(pollUntil(streamer, Streamer::kDisconnected));
    EXPECT_EQ(
        streamer.GetLastError(),
        QStringLiteral("Cannot connect to server: Connection refused (%1)").arg(ECONNREFUSED));
}

} // namespace
} // namespace kelvo
