/*
 * Drives NetworkStreamer through a FakeSocket and a ManualClock, and NullStreamer on its own,
 * checking states, last errors and status lines. Each test sets the fake socket's fields by hand
 * and then calls GetState, SendData or CheckResume, so the streamer sees a change only on its next
 * call. The fixture's socket factory keeps a pointer to each socket it builds, so m_socket is the
 * newest one and m_socketsMade counts how many connections were made. Status reports are gathered
 * in two lists that grow in step. The helpers reachLogin and reachReady bring a fresh connection
 * to login or to ready, and table-driven tests run them again on the same fixture for every case.
 */
#include "broadcaster/streaming/sources/NetworkStreamer.h"
#include "broadcaster/streaming/sources/NullStreamer.h"
#include "broadcaster/streaming/tests/FakeSocket.h"
#include "broadcaster/streaming/tests/OkProtocolStreamer.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::FakeSocket;
using test::OkProtocolStreamer;

class NetworkStreamerTest : public ::testing::Test
{
protected:
    // The factory lambda is how the streamer gets each socket; it hands ownership over in the
    // unique_ptr and keeps only the raw pointer, through which tests change what the streamer will
    // read.
    NetworkStreamerTest()
        : m_streamer(m_clock, [this] {
              auto socket = std::make_unique<FakeSocket>();
              m_socket = socket.get();
              ++m_socketsMade;
              return socket;
          })
    {
        // Text and level are appended together, so entry i of both lists describes the same
        // report.
        m_streamer.setOnStatus([this](const QString& text, int level) {
            m_statusTexts << text;
            m_statusLevels << level;
        });
    }

    // Connect asks the factory for a new socket; setting that socket to kConnected makes the next
    // GetState move to kLoggingIn. An ASSERT in a void helper returns only from the helper, so the
    // calling test keeps running after a failure here.
    void reachLogin()
    {
        m_streamer.Connect();
        m_socket->socketState = ISocketThread::kConnected;
        ASSERT_EQ(m_streamer.GetState(), Streamer::kLoggingIn);
    }

    // Bytes put in the receive queue are what the streamer reads as the server's answer on its
    // next poll.
    void reply(const QByteArray& bytes) { m_socket->receiveQueue().write(bytes); }

    // OkProtocolStreamer accepts an OK line as a successful login.
    void reachReady()
    {
        reachLogin();
        reply("OK\r\n");
        ASSERT_EQ(m_streamer.GetState(), Streamer::kConnected);
        // Clearing the queue makes later size checks count only the data the test itself queues.
        m_socket->sendQueue().clear(); // the login lines went out
    }

    // A single byte is enough to make SendData run the checks it makes on every send.
    void sendOneByte() { m_streamer.SendData("b", 1); }

    // Time moves only through advance, so a limit can be tested exactly at its value and one
    // millisecond past it.
    ManualClock m_clock;
    FakeSocket* m_socket = nullptr;
    int m_socketsMade = 0;
    QStringList m_statusTexts;
    QList<int> m_statusLevels;
    // Declared last, so that m_clock and the fields the factory and status lambdas write are
    // already constructed when the streamer is built.
    OkProtocolStreamer m_streamer;
};

// The login line is written only once the socket reports kConnected, the connected callback fires
// once, and receiving is switched off after the OK reply.
TEST_F(NetworkStreamerTest, ConnectWritesTheLoginOnceTheConnectionStands)
{
    m_streamer.setHost(QStringLiteral("radio.example"));
    m_streamer.setSocketPort(QStringLiteral("8001"));
    int connectedEvents = 0;
    m_streamer.setOnConnected([&] { ++connectedEvents; });
    m_streamer.Connect();
    EXPECT_EQ(m_socket->connectedTo, QStringLiteral("radio.example:8001"));
    EXPECT_EQ(m_streamer.GetState(), Streamer::kConnecting);
    EXPECT_EQ(m_socket->sendQueue().readableSize(), 0);

    // The 700 ms spent connecting show that the connected time below leaves the connecting wait
    // out.
    m_clock.advance(700);
    m_socket->socketState = ISocketThread::kConnected;
    EXPECT_EQ(m_streamer.GetState(), Streamer::kLoggingIn);
    EXPECT_EQ(m_socket->sendQueue().read(1024), QByteArray("SOURCE /live\r\n"));
    EXPECT_EQ(connectedEvents, 1);

    reply("OK\r\n");
    m_clock.advance(5000);
    EXPECT_EQ(m_streamer.GetState(), Streamer::kConnected);
    EXPECT_FALSE(m_socket->receiving);
    // The clock read 700 when the socket came up and reads 5700 now, so 5000 means the count
    // starts at the connection, not at Connect.
    EXPECT_EQ(m_streamer.GetConnectedTime(), 5000);
    EXPECT_EQ(connectedEvents, 1);
}

// The 15-second login limit is inclusive: at 15000 ms the streamer is still logging in, at 15001
// it gives up. A refusal sets the last error at once without ending the login, and the timeout
// keeps that refusal instead of its own text.
TEST_F(NetworkStreamerTest, LoginTimesOutAfterFifteenSecondsAndKeepsTheServersRefusal)
{
    struct Case
    {
        QByteArray reply;
        std::int64_t waitedMs;
        std::uint8_t state;
        QString lastError;
    };
    const QString timedOut =
        QStringLiteral("Unable to log into server. Response timed out or bad password.");
    const Case cases[] = {
        {"", 15000, Streamer::kLoggingIn, ""},
        {"", 15001, Streamer::kDisconnected, timedOut},
        {"401 Unauthorized\r\n", 15000, Streamer::kLoggingIn, "Refused: 401 Unauthorized"},
        {"401 Unauthorized\r\n", 15001, Streamer::kDisconnected, "Refused: 401 Unauthorized"},
    };
    for (const Case& c : cases) {
        // The trace joins the reply and the wait, so a failure names its case.
        SCOPED_TRACE(c.reply.toStdString() + std::to_string(c.waitedMs));
        reachLogin();
        reply(c.reply);
        m_clock.advance(c.waitedMs);
        EXPECT_EQ(m_streamer.GetState(), c.state);
        EXPECT_EQ(m_streamer.GetLastError().toStdString(), c.lastError.toStdString());
    }
}

// The status and the log say what happened in words; a retry that meets
// the same condition adds no line, a change of condition adds one.
TEST_F(NetworkStreamerTest, EveryChangeOfConditionIsToldOnceInWords)
{
    m_streamer.setHost(QStringLiteral("radio.example"));
    m_streamer.setSocketPort(QStringLiteral("8001"));
    // A connect refused by the socket: the error text and code appear in the last error, while the
    // operation does not.
    const auto refuseConnect = [this] {
        m_streamer.Connect();
        m_socket->code = 111;
        m_socket->text = QStringLiteral("Connection refused");
        m_socket->operation = QStringLiteral("Connect");
        m_socket->socketState = ISocketThread::kClosed;
        return m_streamer.GetState();
    };
    // The server answers and then closes, which ends the login at once instead of waiting for the
    // timeout.
    const auto refuseLogin = [this](const QByteArray& answer) {
        reachLogin();
        reply(answer);
        m_socket->peerHasClosed = true;
        return m_streamer.GetState();
    };
    const auto logIn = [this] {
        reachLogin();
        reply("OK\r\n");
        return m_streamer.GetState();
    };
    const auto loseConnection = [this] {
        // After a session that lasted: one the server ends at once is told
        // as a failed login.
        m_clock.advance(NetworkStreamer::kShortSessionMs);
        m_socket->code = 32;
        m_socket->text = QStringLiteral("Broken pipe");
        m_socket->operation = QStringLiteral("Indy Send");
        m_socket->socketState = ISocketThread::kClosed;
        return m_streamer.GetState();
    };

    // The second identical refusal must leave the status list unchanged.
    EXPECT_EQ(refuseConnect(), Streamer::kDisconnected);
    EXPECT_EQ(m_streamer.GetLastError().toStdString(),
              "Cannot connect to server: Connection refused (111)");
    EXPECT_EQ(refuseConnect(), Streamer::kDisconnected);
    EXPECT_EQ(refuseLogin("403 Forbidden\r\n"), Streamer::kDisconnected);
    EXPECT_EQ(m_streamer.GetLastError().toStdString(), "Refused: 403 Forbidden");
    EXPECT_EQ(refuseLogin("403 Forbidden\r\n"), Streamer::kDisconnected);
    EXPECT_EQ(refuseLogin("401 Unauthorized"), Streamer::kDisconnected)
        << "a last word without a line end counts";
    EXPECT_EQ(logIn(), Streamer::kConnected);
    EXPECT_TRUE(m_streamer.GetLastError().isEmpty());
    EXPECT_EQ(loseConnection(), Streamer::kDisconnected);
    EXPECT_EQ(m_streamer.GetLastError().toStdString(), "Disconnected: Broken pipe (32)");
    EXPECT_EQ(refuseConnect(), Streamer::kDisconnected);
    EXPECT_EQ(refuseConnect(), Streamer::kDisconnected);
    EXPECT_EQ(logIn(), Streamer::kConnected);
    // A server that hangs up while logging in, with no word at all.
    m_streamer.Disconnect();
    EXPECT_EQ(refuseLogin(""), Streamer::kDisconnected);
    EXPECT_EQ(m_streamer.GetLastError().toStdString(),
              "Server closed the connection during the login");

    // Eleven events give seven lines: each repeated refusal adds none, the 401 differs from the
    // 403 and adds one, and a login after a lost session says Reconnected, where the first one
    // said Connected.
    EXPECT_EQ(m_statusTexts,
              QStringList({"radio.example:8001: Cannot connect to server: Connection refused (111)",
                           "radio.example:8001: Refused: 403 Forbidden",
                           "radio.example:8001: Refused: 401 Unauthorized",
                           "Connected to server radio.example:8001",
                           "radio.example:8001: Disconnected: Broken pipe (32)",
                           "Reconnected to server radio.example:8001",
                           "radio.example:8001: Server closed the connection during the login"}))
        << m_statusTexts.join(QLatin1Char('\n')).toStdString();
    // Failures are reported at level 0 and successful logins at level 2.
    EXPECT_EQ(m_statusLevels, QList<int>({0, 0, 0, 2, 0, 2, 0}));
}

// "c\r\n\r\n" yields "c" and then an empty line, so CR LF is one line end. The trailing "O" is
// held until the next read completes "OK".
TEST_F(NetworkStreamerTest, ReplyLinesAreJoinedAcrossReadsAndSplitOnAnyLineEnd)
{
    reachLogin();
    reply("a\nb\rc\r\n\r\nO");
    m_streamer.GetState();
    EXPECT_EQ(m_streamer.replies, QStringList({"a", "b", "c", ""}));
    reply("K\r\n");
    EXPECT_EQ(m_streamer.GetState(), Streamer::kConnected);
    EXPECT_EQ(m_streamer.replies.last(), QStringLiteral("OK"));
}

// 65536 bytes with no line end are still accepted and receiving stays on; one byte more fails the
// login and switches receiving off. The repeated polls give the streamer the whole reply before
// the state is checked.
TEST_F(NetworkStreamerTest, EndlessLoginRepliesFailTheLogin)
{
    struct Case
    {
        std::int64_t bytes;
        std::uint8_t state;
    };
    for (const Case& c :
         {Case{65536, Streamer::kLoggingIn}, Case{65537, Streamer::kDisconnected}}) {
        SCOPED_TRACE(c.bytes);
        reachLogin();
        reply(QByteArray(c.bytes, 'x'));
        for (int poll = 0; poll < 80; ++poll)
            m_streamer.GetState();
        EXPECT_EQ(m_streamer.GetState(), c.state);
        EXPECT_EQ(m_socket->receiving, c.state == Streamer::kLoggingIn);
    }
    // Checked after the loop, so it holds the error from the failing case, which runs last.
    EXPECT_EQ(m_streamer.GetLastError(),
              QStringLiteral("Unable to log into server. Reply too long."));
}

// The failure closes the socket while it is still connecting; the next Connect builds a second
// socket and clears the last error.
TEST_F(NetworkStreamerTest, SocketEndedWhileConnectingLetsTheOwnerReconnect)
{
    m_streamer.Connect();
    m_socket->code = ISocketThread::kOtherFailure;
    m_socket->text = QStringLiteral("Invalid port: abc");
    m_socket->socketState = ISocketThread::kClosed;
    EXPECT_EQ(m_streamer.GetState(), Streamer::kDisconnected);
    EXPECT_EQ(m_streamer.GetLastError().toStdString(),
              "Cannot connect to server: Invalid port: abc (200)");

    m_streamer.Connect();
    EXPECT_EQ(m_socketsMade, 2);
    EXPECT_EQ(m_streamer.GetState(), Streamer::kConnecting);
    EXPECT_TRUE(m_streamer.GetLastError().isEmpty());
}

// With 262144 bytes queued, the byte is added without a pause. One more byte queued pauses the
// stream, though the byte is still queued. Up to 524288 bytes queued, the queue is kept. At 524289
// it is emptied and only the new byte remains, so its size is 1.
TEST_F(NetworkStreamerTest, SendQueueLimits)
{
    struct Case
    {
        std::int64_t queued;
        bool paused;
        std::int64_t queuedAfter;
        QString lastError;
    };
    const QString pausedText =
        "Unable to send data fast enough. Encoding paused until buffer clears...";
    const Case cases[] = {
        {262144, false, 262145, ""},
        {262145, true, 262146, pausedText},
        {524288, true, 524289, pausedText},
        {524289, true, 1, "Unable to send data fast enough. Buffer cleared."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued);
        reachReady();
        m_socket->queueOutgoing(c.queued);
        sendOneByte();
        EXPECT_EQ(m_streamer.IsPaused(), c.paused);
        EXPECT_EQ(m_socket->sendQueue().readableSize(), c.queuedAfter);
        EXPECT_EQ(m_streamer.GetLastError(), c.lastError);
        EXPECT_EQ(m_streamer.GetState(), Streamer::kConnected);
        // Ending each case with Disconnect and CheckResume lets the next reachReady start from a
        // new connection.
        m_streamer.Disconnect();
        m_streamer.CheckResume();
    }
}

// After a pause, 16384 queued bytes let CheckResume resume with a level-2 status line, and 16385
// keep the stream paused.
TEST_F(NetworkStreamerTest, PausedStreamResumesAtSixteenKilobytes)
{
    struct Case
    {
        std::int64_t queued;
        bool paused;
    };
    for (const Case& c : {Case{16384, false}, Case{16385, true}}) {
        SCOPED_TRACE(c.queued);
        reachReady();
        m_socket->queueOutgoing(262145);
        sendOneByte();
        ASSERT_TRUE(m_streamer.IsPaused());
        // Clearing first makes the queue hold exactly c.queued bytes.
        m_socket->sendQueue().clear();
        m_socket->queueOutgoing(c.queued);
        m_statusTexts.clear();
        m_statusLevels.clear();
        m_streamer.CheckResume();
        EXPECT_EQ(m_streamer.IsPaused(), c.paused);
        if (!c.paused) {
            EXPECT_EQ(m_statusTexts, QStringList{"Encoding resumed..."});
            EXPECT_EQ(m_statusLevels, QList<int>{2});
        }
        m_streamer.Disconnect();
        m_streamer.CheckResume();
    }
}

// After the resume, "Encoding resumed..." stays as the last error through 30000 ms, and the send
// at 30001 ms clears it.
TEST_F(NetworkStreamerTest, SendWarningDisappearsThirtySecondsAfterTheResume)
{
    reachReady();
    m_socket->queueOutgoing(262145);
    sendOneByte();
    m_socket->sendQueue().clear();
    m_streamer.CheckResume();
    m_clock.advance(30000);
    sendOneByte();
    EXPECT_EQ(m_streamer.GetLastError(), QStringLiteral("Encoding resumed..."));
    m_clock.advance(1);
    sendOneByte();
    EXPECT_TRUE(m_streamer.GetLastError().isEmpty());
}

// A written count above 32 bits is reported unchanged, a socket error seen during a send becomes
// the last error before the socket closes, and later sends fail without another status line.
TEST_F(NetworkStreamerTest, SendReportsWrittenBytesAndSocketFailures)
{
    reachReady();
    m_socket->written = 5'000'000'000;
    sendOneByte();
    EXPECT_EQ(m_streamer.bytesSent(), 5'000'000'000);
    // Advancing by kShortSessionMs makes the loss count as a dropped session rather than a failed
    // login.
    m_clock.advance(NetworkStreamer::kShortSessionMs);

    m_socket->code = 32;
    m_socket->text = QStringLiteral("Broken pipe");
    m_socket->operation = QStringLiteral("Indy Send");
    sendOneByte();
    EXPECT_EQ(m_streamer.GetLastError().toStdString(), "Disconnected: Broken pipe (32)");
    m_socket->socketState = ISocketThread::kClosed;
    EXPECT_EQ(m_streamer.GetState(), Streamer::kDisconnected);

    sendOneByte();
    EXPECT_EQ(m_streamer.GetLastError(),
              QStringLiteral("Unable to send data over network (Err: Socket: Connection not "
                             "ready to send data)"));
    // The loss was told once, when it happened.
    EXPECT_EQ(m_statusTexts, QStringList({"Connected to server localhost:8000",
                                          "localhost:8000: Disconnected: Broken pipe (32)"}));
}

// A login that fails at once leaves the streamer disconnected on every poll, with one status line,
// and the next attempt builds a second socket and writes the login again.
TEST_F(NetworkStreamerTest, AFailedLoginDropsTheConnectionAndIsSaidOnce)
{
    m_streamer.failLogin = true;
    m_streamer.Connect();
    m_socket->socketState = ISocketThread::kConnected;
    for (int poll = 0; poll < 20; ++poll)
        EXPECT_EQ(m_streamer.GetState(), Streamer::kDisconnected);
    EXPECT_EQ(m_streamer.GetLastError(), QStringLiteral("Login: no way to log in"));
    EXPECT_EQ(m_statusTexts, QStringList{"localhost:8000: Login: no way to log in"});
    EXPECT_EQ(m_statusLevels, QList<int>{0});

    // The reconnection rule starts over with a fresh connection.
    m_streamer.failLogin = false;
    reachLogin();
    EXPECT_EQ(m_socketsMade, 2);
    EXPECT_EQ(m_socket->sendQueue().read(1024), QByteArray("SOURCE /live\r\n"));
}

// Progress is what the server acknowledges: bytes the kernel took but the
// server never acknowledged do not count.
TEST_F(NetworkStreamerTest, AServerThatTakesNothingForThirtySecondsIsDropped)
{
    // 100 bytes waiting 30000 ms stay connected, and 30001 ms drop the connection. Ten bytes
    // acknowledged every 20 s keep it alive. Ten bytes taken by the kernel but never acknowledged
    // drop it by the second step, at 40 s. Bytes written without acknowledgement drop it even with
    // nothing queued. With nothing written or queued, 60002 idle ms change nothing.
    struct Case
    {
        const char* name;
        std::int64_t queued;
        std::int64_t stepMs;
        int steps;
        std::int64_t kernelTakes;
        std::int64_t serverAcknowledges;
        std::uint8_t state;
    };
    const Case cases[] = {
        {"bytes wait 30 s", 100, 30000, 1, 0, 0, Streamer::kConnected},
        {"bytes wait longer", 100, 30001, 1, 0, 0, Streamer::kDisconnected},
        {"server takes slowly", 100, 20000, 4, 10, 10, Streamer::kConnected},
        {"kernel takes, server does not", 100, 20000, 2, 10, 0, Streamer::kDisconnected},
        {"written but not acknowledged", 0, 30001, 1, 10, 0, Streamer::kDisconnected},
        {"nothing to send", 0, 30001, 2, 0, 0, Streamer::kConnected},
    };
    const QString stalled = QStringLiteral("Server took no data for 30 seconds. Disconnected.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reachReady();
        const int socketsBefore = m_socketsMade;
        if (c.queued > 0)
            m_socket->queueOutgoing(c.queued);
        m_socket->written += c.kernelTakes;
        m_socket->acknowledged += c.serverAcknowledges;
        // This first poll, before the clock moves, lets the streamer see the starting queue and
        // counters. The status list is then cleared so that only lines from the steps are
        // compared.
        m_streamer.GetState();
        m_statusTexts.clear();
        std::uint8_t state = Streamer::kConnected;
        for (int step = 0; step < c.steps; ++step) {
            m_clock.advance(c.stepMs);
            m_socket->written += c.kernelTakes;
            m_socket->acknowledged += c.serverAcknowledges;
            state = m_streamer.GetState();
        }
        EXPECT_EQ(state, c.state);
        const bool dropped = c.state == Streamer::kDisconnected;
        EXPECT_EQ(m_streamer.GetLastError(), dropped ? stalled : QString());
        EXPECT_EQ(m_statusTexts,
                  dropped ? QStringList{"localhost:8000: " + stalled} : QStringList{});
        // The next attempt is a new connection, as after any drop.
        m_streamer.Connect();
        EXPECT_EQ(m_socketsMade, socketsBefore + 1);
        m_streamer.Disconnect();
    }
}

// A paused stream whose server acknowledges nothing stays paused through 30000 ms. At 30001 ms
// CheckResume ends the pause, drops the connection and gives the stall error.
TEST_F(NetworkStreamerTest, APausedStreamIsDroppedWhenTheServerStalls)
{
    reachReady();
    m_socket->queueOutgoing(262145);
    sendOneByte();
    ASSERT_TRUE(m_streamer.IsPaused());
    m_clock.advance(30000);
    m_streamer.CheckResume();
    EXPECT_TRUE(m_streamer.IsPaused());
    m_clock.advance(1);
    m_streamer.CheckResume();
    EXPECT_FALSE(m_streamer.IsPaused());
    EXPECT_EQ(m_streamer.GetLastError(),
              QStringLiteral("Server took no data for 30 seconds. Disconnected."));
    EXPECT_EQ(m_streamer.GetState(), Streamer::kDisconnected);
}

// bytesSent is -1 before Connect, is the sum of the sizes given (100 + 28 = 128), and returns to 0
// after Disconnect.
TEST(NullStreamerTest, CountsWhatItIsGiven)
{
    ManualClock clock;
    NullStreamer streamer(clock);
    EXPECT_EQ(streamer.bytesSent(), -1);
    streamer.Connect();
    EXPECT_EQ(streamer.GetState(), Streamer::kConnected);
    streamer.SendData(QByteArray(100, 'a').constData(), 100);
    streamer.SendData(QByteArray(28, 'a').constData(), 28);
    EXPECT_EQ(streamer.bytesSent(), 128);
    streamer.Disconnect();
    EXPECT_EQ(streamer.bytesSent(), 0);
    EXPECT_EQ(streamer.GetState(), Streamer::kDisconnected);
}

} // namespace
} // namespace kelvo
