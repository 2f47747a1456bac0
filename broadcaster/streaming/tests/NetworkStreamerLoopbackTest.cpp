#include "broadcaster/streaming/NetworkStreamer.h"
#include "broadcaster/streaming/tests/LoopbackPeer.h"
#include "broadcaster/streaming/tests/OkProtocolStreamer.h"

#include <chrono>
#include <gtest/gtest.h>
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

TEST_F(NetworkStreamerLoopbackTest, UnansweredOrRefusedLoginEndsAfterTheTimeOut)
{
    for (const bool refuseAndHangUp : {false, true}) {
        SCOPED_TRACE(refuseAndHangUp);
        reachLogin();
        if (refuseAndHangUp) {
            writeAll(peer, "HTTP/1.0 401 Unauthorized\r\n");
            closeFd(peer);
            peer = -1;
            for (int i = 0; i < 2000 && streamer.replies.isEmpty(); ++i) {
                streamer.GetState();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_EQ(streamer.replies, QStringList{"HTTP/1.0 401 Unauthorized"});
        }
        clock.advance(15000);
        EXPECT_EQ(streamer.GetState(), Streamer::kLoggingIn);
        clock.advance(1);
        EXPECT_EQ(streamer.GetState(), Streamer::kDisconnected);
        EXPECT_EQ(streamer.GetLastError(),
                  QStringLiteral("Unable to log into server. Response timed out or bad password."));
        streamer.Disconnect();
        closeFd(peer);
        peer = -1;
        streamer.replies.clear();
    }
}

TEST_F(NetworkStreamerLoopbackTest, RefusedConnectDropsWithTheSocketError)
{
    connectTo(closedPort());
    ASSERT_TRUE(pollUntil(streamer, Streamer::kDisconnected));
    EXPECT_EQ(streamer.GetLastError(), QStringLiteral("Disconnected (%1)").arg(ECONNREFUSED));
}

} // namespace
} // namespace kelvo
