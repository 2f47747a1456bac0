#include "broadcaster/streaming/sockets/SocketThread.h"

#include "testsupport/Eventually.h"
#include "testsupport/LoopbackPeer.h"
#include "testsupport/TestEnvironment.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace kelvo {
namespace {

using namespace test;
using std::chrono::steady_clock;

QString portText(int port)
{
    return QString::number(port);
}

// A socket thread connected to a peer the test plays.
class SocketThreadPeerTest : public ::testing::Test
{
protected:
    ~SocketThreadPeerTest() override { closePeer(); }

    void connectPeer(const QString& host = QStringLiteral("127.0.0.1"))
    {
        socket.connect(host, portText(listener.port()));
        peer = listener.accept();
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(eventually([&] { return socket.state() == ISocketThread::kConnected; }));
    }

    void closePeer()
    {
        closeFd(peer);
        peer = -1;
    }

    LoopbackListener listener;
    SocketThread socket;
    int peer = -1;
};

TEST_F(SocketThreadPeerTest, WritesQueuedBytesAndQueuesWhatThePeerSends)
{
    connectPeer();

    const QByteArray payload(3000, 'a');
    socket.send(payload.constData(), payload.size());
    socket.sendQueue().flush();
    EXPECT_EQ(readExactly(peer, payload.size()), payload);
    EXPECT_TRUE(eventually([&] { return socket.bytesWritten() == payload.size(); }));

    writeAll(peer, "HTTP/1.0 200 OK\r\n");
    ASSERT_TRUE(eventually([&] {
        socket.receiveQueue().flush();
        return socket.receiveQueue().readableSize() == 17;
    }));
    EXPECT_EQ(socket.receiveQueue().read(1024), QByteArray("HTTP/1.0 200 OK\r\n"));
    EXPECT_EQ(socket.errorCode(), 0);
    socket.close();
    EXPECT_EQ(socket.state(), ISocketThread::kClosed);
}

TEST_F(SocketThreadPeerTest, FinishWritesWhatIsQueuedEndsInOrderAndWaitsForThePeersEnd)
{
    connectPeer();
    socket.setReceiveEnabled(false);
    // More than the kernel's buffers take at once, the last chunk unclosed.
    const QByteArray payload(3 << 20, 'f');
    socket.send(payload.constData(), payload.size());
    socket.finish();
    // Our end comes after the last byte; the peer answers it with its own.
    EXPECT_EQ(readExactly(peer, payload.size() + 1, 60000), payload);
    closePeer();
    EXPECT_TRUE(socket.waitEnded(60000));
    EXPECT_EQ(socket.state(), ISocketThread::kClosed);
    EXPECT_EQ(socket.bytesWritten(), payload.size());
}

TEST_F(SocketThreadPeerTest, FinishGivesUpOnAPeerThatNeverEnds)
{
    connectPeer();
    socket.send("last", 4);
    socket.sendQueue().flush();
    EXPECT_EQ(readExactly(peer, 4), QByteArray("last"));
    // The peer keeps its side open: the wait ends at its limit, and close()
    // ends the thread still waiting for the peer.
    socket.finish();
    EXPECT_FALSE(socket.waitEnded(50));
    socket.close();
    EXPECT_EQ(socket.state(), ISocketThread::kClosed);
}

// A connection made right after a stop waits for the stopped one's end, so
// the server has the last stream's end before the next login; a stop ends
// the wait at once.
TEST_F(SocketThreadPeerTest, ItConnectsOnlyOnceTheEarlierConnectionHasEnded)
{
    const auto earlier = std::make_shared<ConnectionEnd>();
    socket.connectAfter(earlier);
    socket.connect(QStringLiteral("127.0.0.1"), portText(listener.port()));
    EXPECT_LT(listener.accept(300), 0) << "connected before the earlier connection ended";
    earlier->signal();
    peer = listener.accept();
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(eventually([&] { return socket.state() == ISocketThread::kConnected; }));

    SocketThread waiting;
    waiting.connectAfter(std::make_shared<ConnectionEnd>());
    waiting.connect(QStringLiteral("127.0.0.1"), portText(listener.port()));
    waiting.close();
    EXPECT_EQ(waiting.state(), ISocketThread::kClosed);
    EXPECT_LT(listener.accept(100), 0);
}

TEST_F(SocketThreadPeerTest, HostNamesAreLookedUp)
{
    connectPeer(QStringLiteral("localhost"));
}

TEST_F(SocketThreadPeerTest, TheThreadShowsTheNameItWasGiven)
{
    socket.setName(QStringLiteral("enc7-socket"));
    connectPeer();
    EXPECT_TRUE(test::threadNames().contains(QStringLiteral("enc7-socket")))
        << test::threadNames().join(',').toStdString();
}

// An idle connection costs no wake-ups: the thread sleeps until bytes are
// queued, the peer sends (while replies are read) or it is stopped. A thread
// that polls its queue every few milliseconds wakes hundreds of times here.
TEST_F(SocketThreadPeerTest, AnIdleConnectionSleepsUntilThereIsWork)
{
    for (const bool readingReplies : {false, true}) {
        SCOPED_TRACE(readingReplies ? "reading replies" : "not reading");
        SocketThread idle;
        idle.setName(QStringLiteral("idle-socket"));
        idle.setReceiveEnabled(readingReplies);
        idle.connect(QStringLiteral("127.0.0.1"), portText(listener.port()));
        const int end = listener.accept();
        ASSERT_GE(end, 0);
        ASSERT_TRUE(eventually([&] { return idle.state() == ISocketThread::kConnected; }));
        idle.send("first", 5);
        idle.sendQueue().flush();
        EXPECT_EQ(readExactly(end, 5), QByteArray("first"));
        ASSERT_TRUE(eventually([&] { return idle.bytesAcknowledged() == 5; }));

        const std::int64_t before = voluntarySwitches(QStringLiteral("idle-socket"));
        ASSERT_GE(before, 0);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_LT(voluntarySwitches(QStringLiteral("idle-socket")) - before, 20);

        // Still awake to work: what is queued goes out, what comes in is read.
        idle.send("later", 5);
        idle.sendQueue().flush();
        EXPECT_EQ(readExactly(end, 5), QByteArray("later"));
        writeAll(end, "reply");
        idle.setReceiveEnabled(true);
        EXPECT_TRUE(eventually([&] {
            idle.receiveQueue().flush();
            return idle.receiveQueue().readableSize() == 5;
        }));
        idle.close();
        closeFd(end);
    }
}

TEST(SocketThreadTest, ConnectFailuresEndClosedWithTheirError)
{
    struct Case
    {
        QString port;
        int code;
        QString text;
        QString operation;
    };
    const Case cases[] = {
        {portText(closedPort()), ECONNREFUSED, "Connection refused", "Connect"},
        // Not a number: the thread ends without a socket error, and still
        // leaves "connecting" so that its owner can try again.
        {"abc", 200, "Invalid port: abc", "IndyThreadSock.Execute"},
        {"0", 200, "Invalid port: 0", "IndyThreadSock.Execute"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        SocketThread socket;
        socket.connect(QStringLiteral("127.0.0.1"), c.port);
        ASSERT_TRUE(eventually([&] { return socket.state() == ISocketThread::kClosed; }));
        EXPECT_EQ(socket.errorCode(), c.code);
        EXPECT_EQ(socket.errorText(), c.text);
        EXPECT_EQ(socket.errorOperation(), c.operation);
    }
}

// The thread may end on another thread than its owner's (among the closing
// connections): a text it shared with its owner would then be counted down
// on one thread and freed on the other. It keeps copies of its own.
TEST(SocketThreadTest, ItSharesNoTextWithItsOwner)
{
    const QString name = QStringLiteral("enc%1-socket").arg(3);
    const QString host = QStringLiteral("%1.0.0.1").arg(127);
    const QString port = portText(closedPort());
    SocketThread socket;
    socket.setName(name);
    socket.connect(host, port);
    ASSERT_TRUE(eventually([&] { return socket.state() == ISocketThread::kClosed; }));
    EXPECT_TRUE(name.isDetached());
    EXPECT_TRUE(host.isDetached());
    EXPECT_TRUE(port.isDetached());
    const QString text = socket.errorText();
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.isDetached());
}

TEST(SocketThreadTest, PendingConnectTimesOut)
{
    NeverAccepting server;
    SocketThread socket(200);
    socket.connect(QStringLiteral("127.0.0.1"), portText(server.listener.port()));
    ASSERT_TRUE(eventually([&] { return socket.state() == ISocketThread::kClosed; }));
    EXPECT_EQ(socket.errorCode(), ETIMEDOUT);
    EXPECT_EQ(socket.errorOperation(), QStringLiteral("Connect"));
}

TEST(SocketThreadTest, CloseInterruptsAPendingConnect)
{
    NeverAccepting server;
    SocketThread socket(600000);
    socket.connect(QStringLiteral("127.0.0.1"), portText(server.listener.port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(socket.state(), ISocketThread::kConnecting);
    const auto before = steady_clock::now();
    socket.close();
    // Far below the connect time-out: the stop event woke the thread.
    EXPECT_LT(steady_clock::now() - before, std::chrono::seconds(30));
    EXPECT_EQ(socket.state(), ISocketThread::kClosed);
    EXPECT_EQ(socket.errorCode(), 0);
}

TEST_F(SocketThreadPeerTest, CloseInterruptsAWriteThePeerDoesNotRead)
{
    socket.setReceiveEnabled(false);
    connectPeer();
    const QByteArray block(1 << 20, 's');
    for (int i = 0; i < 32; ++i)
        socket.send(block.constData(), block.size());
    // The kernel buffers fill and the thread waits for the peer.
    std::int64_t seen = -1;
    ASSERT_TRUE(eventually([&] {
        const std::int64_t now = socket.bytesWritten();
        const bool stalled = now > 0 && now == seen;
        seen = now;
        return stalled;
    }));
    EXPECT_GT(socket.sendQueue().readableSize(), 0);
    const auto before = steady_clock::now();
    socket.close();
    EXPECT_LT(steady_clock::now() - before, std::chrono::seconds(30));
    EXPECT_EQ(socket.sendQueue().readableSize(), 0);
}

TEST_F(SocketThreadPeerTest, PeerGoneMakesTheNextWriteFail)
{
    socket.setReceiveEnabled(false);
    connectPeer();
    closePeer();
    const QByteArray block(1024, 'x');
    ASSERT_TRUE(eventually([&] {
        socket.send(block.constData(), block.size());
        return socket.state() == ISocketThread::kClosed;
    }));
    EXPECT_EQ(socket.errorOperation(), QStringLiteral("Indy Send"));
    EXPECT_TRUE(socket.errorCode() == EPIPE || socket.errorCode() == ECONNRESET);
}

TEST_F(SocketThreadPeerTest, PeerClosingDuringALoginKeepsItsReplyReadable)
{
    connectPeer();
    writeAll(peer, "HTTP/1.0 401 Unauthorized\r\n");
    closePeer();
    ASSERT_TRUE(eventually([&] { return socket.errorCode() != 0; }));
    EXPECT_EQ(socket.errorCode(), ISocketThread::kOtherFailure);
    // Still "connected": the owner's login time-out decides, after it has
    // read the refusal.
    EXPECT_EQ(socket.state(), ISocketThread::kConnected);
    socket.receiveQueue().flush();
    EXPECT_EQ(socket.receiveQueue().read(1024), QByteArray("HTTP/1.0 401 Unauthorized\r\n"));
    // Had the owner accepted the login meanwhile, the hang-up ends it.
    socket.setReceiveEnabled(false);
    EXPECT_EQ(socket.state(), ISocketThread::kClosed);
}

} // namespace
} // namespace kelvo
