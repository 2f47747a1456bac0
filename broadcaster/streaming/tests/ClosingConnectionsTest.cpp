// Connections let go of by their streamers end among ClosingConnections:
// each one's end is told when it comes, and a new connection to the same
// destination, whoever makes it, waits for the last one there.
#include "broadcaster/streaming/sockets/ClosingConnections.h"

#include "broadcaster/streaming/sockets/SocketThread.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoopbackPeer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <vector>

namespace kelvo {
namespace {

using test::closeFd;
using test::eventually;

// Far beyond any wait of these tests: no connection is cut by its time.
constexpr int kNeverCutMs = 60000;

class ClosingConnectionsTest : public ::testing::Test
{
protected:
    ~ClosingConnectionsTest() override
    {
        for (const int peer : m_peers)
            closeFd(peer);
    }

    // A socket thread connected to a peer the test plays; peer is its end.
    std::unique_ptr<ISocketThread> connected(int& peer)
    {
        auto socket = std::make_unique<SocketThread>();
        socket->connect(QStringLiteral("127.0.0.1"), QString::number(listener.port()));
        peer = listener.accept();
        m_peers.push_back(peer);
        EXPECT_GE(peer, 0);
        EXPECT_TRUE(eventually([&] { return socket->state() == ISocketThread::kConnected; }));
        return socket;
    }

    // The peer reads to our end and answers it with its own.
    static void endInOrder(int peer)
    {
        EXPECT_TRUE(test::readExactly(peer, 1).isEmpty());
        ::shutdown(peer, SHUT_WR);
    }

    test::LoopbackListener listener;
    // Its end comes after the peers were closed, which ends every connection.
    ClosingConnections closing;

private:
    std::vector<int> m_peers;
};

TEST_F(ClosingConnectionsTest, EachEndIsToldWhenItComesWhateverTheOthersDo)
{
    int stalledPeer = -1;
    int healthyPeer = -1;
    const auto stalled = closing.adopt(connected(stalledPeer), kNeverCutMs, "a:1/stalled");
    const auto healthy = closing.adopt(connected(healthyPeer), kNeverCutMs, "a:1/healthy");
    endInOrder(healthyPeer);
    EXPECT_TRUE(eventually([&] { return healthy->ended(); }))
        << "the healthy connection's end waited for the stalled one";
    EXPECT_FALSE(stalled->ended());
    EXPECT_EQ(closing.count(), 1);

    endInOrder(stalledPeer);
    EXPECT_TRUE(eventually([&] { return stalled->ended(); }));
}

TEST_F(ClosingConnectionsTest, AConnectionThatNeverEndsIsCutWhenItsTimeIsUp)
{
    int peer = -1;
    const auto end = closing.adopt(connected(peer), 100, "a:1/m");
    EXPECT_TRUE(eventually([&] { return end->ended(); }));
    EXPECT_EQ(closing.count(), 0);
}

TEST_F(ClosingConnectionsTest, ANewConnectionWaitsForTheLastOneToItsDestinationOnly)
{
    int oldPeer = -1;
    closing.adopt(connected(oldPeer), kNeverCutMs, "a:1/m");
    EXPECT_EQ(closing.pendingEnd("a:1/other"), nullptr);
    const std::shared_ptr<const ConnectionEnd> pending = closing.pendingEnd("a:1/m");
    ASSERT_NE(pending, nullptr);

    // Another streamer's new connection to the same mount.
    SocketThread next;
    next.connectAfter(pending);
    next.connect(QStringLiteral("127.0.0.1"), QString::number(listener.port()));
    const int early = listener.accept(300);
    closeFd(early);
    EXPECT_LT(early, 0) << "connected while the last connection there was still ending";
    endInOrder(oldPeer);
    const int nextPeer = listener.accept();
    EXPECT_GE(nextPeer, 0);
    closeFd(nextPeer);
    EXPECT_EQ(closing.pendingEnd("a:1/m"), nullptr);
}

} // namespace
} // namespace kelvo
