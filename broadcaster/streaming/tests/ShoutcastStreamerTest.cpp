/*
 * Drives the Shoutcast source client with no real server: a factory hands it a FakeSocket whose
 * state and receive queue the test sets, while title updates go through HttpWorker to a loopback
 * HttpTestServer. The clock is manual, so title retries move only when a test advances it. Tests
 * connect, mark the socket connected, write the server's reply line and poll GetState so the
 * streamer reads it.
 */
#include "broadcaster/model/SongTemplates.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/TStreamer_shoutcast.h"
#include "broadcaster/streaming/tests/FakeSocket.h"
#include "testsupport/peers/HttpTestServer.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace kelvo {
namespace {

using test::FakeSocket;
using test::HttpTestServer;

// Holds '&' and a space so the tests can see it percent-encoded in title requests and check that
// it never appears in a status text.
const QString kPassword = QStringLiteral("p&ss w0rd");

// A Shoutcast source client on a socket the test plays, whose title
// updates go to a loopback HTTP server.
class ShoutcastStreamerTest : public ::testing::Test
{
protected:
    ShoutcastStreamerTest()
    {
        m_streamer.setHost(QStringLiteral("127.0.0.1"));
        // The HTTP server's port is configured; the source connection itself goes to the port
        // after it, as the first test checks.
        m_streamer.setPort(QString::number(m_server.port()));
        m_streamer.setPassword(kPassword);
        m_streamer.setOnStatus([this](const QString& text, int) { m_statusTexts << text; });
    }

    // Connect builds the socket through the factory, which stores it in m_socket; marking it
    // connected moves the streamer to logging in on the GetState that follows. Each call after a
    // Disconnect gets a new socket.
    FakeSocket& connectAndLogIn()
    {
        m_streamer.Connect();
        EXPECT_NE(m_socket, nullptr);
        EXPECT_EQ(m_streamer.GetState(), Streamer::kConnecting);
        m_socket->socketState = FakeSocket::kConnected;
        EXPECT_EQ(m_streamer.GetState(), Streamer::kLoggingIn);
        return *m_socket;
    }

    void reply(const QByteArray& line)
    {
        m_socket->receiveQueue().write(line);
        m_socket->receiveQueue().flush();
        // Read only for its effect: polling makes the streamer take the queued reply.
        m_streamer.GetState();
    }

    void songChange(const QString& title)
    {
        // The website holds ':', '/', '?' and '=' so the update request's url value must be
        // encoded.
        const SongInfoPtr song = ParseSongInfo(QStringLiteral("&artist=Band&title=") + title +
                                                   QStringLiteral("&website=http://x.example/?a=1"),
                                               QLatin1Char('&'));
        AddDerivedSongFields(*song);
        m_streamer.SongChange(*song);
    }

    // Waits, bounded, until the server holds count requests.
    QList<QByteArray> requests(int count)
    {
        // At most 400 rounds of 5 ms, about two seconds, pumping the loop so HttpWorker results
        // arrive; whatever has arrived is returned and callers check the count.
        for (int i = 0; i < 400 && m_server.requests().size() < count; ++i) {
            m_loop.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_server.requests();
    }

    ManualClock m_clock;
    ManualMainLoop m_loop;
    HttpTestServer m_server{
        [](const QByteArray&) { return std::optional<QByteArray>("HTTP/1.0 200 OK\r\n\r\nOK"); }};
    HttpWorker m_http{m_loop};
    FakeSocket* m_socket = nullptr;
    TStreamer_shoutcast m_streamer{m_clock, m_http, [this] {
                                       auto socket = std::make_unique<FakeSocket>();
                                       m_socket = socket.get();
                                       return socket;
                                   }};
    QStringList m_statusTexts;
};

TEST_F(ShoutcastStreamerTest, LogsInWithThePasswordLineAndIcyHeadersOnThePortAfterTheConfigured)
{
    FakeSocket& socket = connectAndLogIn();
    EXPECT_EQ(socket.connectedTo, QStringLiteral("127.0.0.1:%1").arg(m_server.port() + 1));
    socket.sendQueue().flush();
    const QByteArray login = socket.sendQueue().read(4096);
    // With no name, genre or bitrate set, the streamer's defaults go out: the password line first,
    // unencoded, then the icy headers and a blank line.
    EXPECT_EQ(login, "p&ss w0rd\r\n"
                     "icy-name:Unkown\r\n"
                     "icy-genre:Various\r\n"
                     "icy-url:http://www.tunefold.example\r\n"
                     "icy-irc:#tunefold\r\n"
                     "icy-pub:1\r\n"
                     "icy-br:24\r\n"
                     "content-type:audio/mpeg\r\n"
                     "\r\n");
}

TEST_F(ShoutcastStreamerTest, OnlyAnExactOK2LogsIn)
{
    const QString unexpected = QStringLiteral("Unable to log into server. Unexpected answer: ");
    // Only the bare line OK2 connects: a trailing space or lower case is an unexpected answer that
    // disconnects with the line quoted, "invalid password" leaves it logging in with its own error
    // so the OK2 after it is not taken, and lines after OK2 are ignored.
    const struct
    {
        QByteArray line;
        std::uint8_t state;
        QString error;
    } cases[] = {
        {"OK2 \r\n", Streamer::kDisconnected, unexpected + QStringLiteral("\"OK2 \"")},
        {"ok2\r\n", Streamer::kDisconnected, unexpected + QStringLiteral("\"ok2\"")},
        {"invalid password\r\nOK2\r\n", Streamer::kLoggingIn,
         QStringLiteral("Invalid server password")},
        {"OK2\r\nicy-caps:11\r\n", Streamer::kConnected, QString()},
    };
    for (const auto& c : cases) {
        connectAndLogIn();
        reply(c.line);
        EXPECT_EQ(m_streamer.GetState(), c.state) << c.line.constData();
        EXPECT_EQ(m_streamer.GetLastError(), c.error) << c.line.constData();
        m_streamer.Disconnect();
    }
}

// A title told before the login goes out once the server has the source;
// later titles go out at once. Every value is encoded.
TEST_F(ShoutcastStreamerTest, TitlesGoOutOnlyWhenReadyWithEveryValueEncoded)
{
    // Titles given while connecting and while logging in must not be requested before OK2; then
    // only the latest goes out.
    m_streamer.Connect();
    songChange(QStringLiteral("Connecting"));
    connectAndLogIn();
    songChange(QStringLiteral("Logging%20in"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_loop.runPending();
    EXPECT_TRUE(m_server.requests().isEmpty());
    reply("OK2\r\n");
    ASSERT_EQ(m_streamer.GetState(), Streamer::kConnected);
    const QList<QByteArray> atLogin = requests(1);
    ASSERT_EQ(atLogin.size(), 1);
    // Space becomes %20, '&' %26 and '-' %2D, so no title can split the query string.
    EXPECT_TRUE(atLogin.first().startsWith(
        "GET /admin.cgi?pass=p%26ss%20w0rd&mode=updinfo&song=Band%20%2D%20Logging%20in&"))
        << atLogin.first().constData();
    songChange(QStringLiteral("Ready%20%26%20on"));
    const QList<QByteArray> seen = requests(2);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.last().startsWith(
        "GET /admin.cgi?pass=p%26ss%20w0rd&mode=updinfo&song=Band%20%2D%20Ready%20%26%20on"
        "&url=http%3A%2F%2Fx%2Eexample%2F%3Fa%3D1 HTTP/1.0\r\n"))
        << seen.last().constData();
    for (const QString& text : m_statusTexts)
        EXPECT_FALSE(text.contains(kPassword)) << text.toStdString();
}

// A server answers the login before it has read the headers that make the
// mount: the title sent at once is refused. It goes again with the audio a
// second later, until the server takes it, a few times at most.
TEST_F(ShoutcastStreamerTest, ATitleRefusedAtTheLoginGoesAgainWithTheAudio)
{
    std::atomic<int> refusals{2};
    HttpTestServer server([&](const QByteArray&) {
        return std::optional<QByteArray>(refusals-- > 0
                                             ? "HTTP/1.0 400 Bad Request\r\n\r\nNo such mount"
                                             : "HTTP/1.0 200 OK\r\n\r\nOK");
    });
    m_streamer.setPort(QString::number(server.port()));
    // Audio goes out, the loop delivers answers, for a while on the test's clock.
    const auto stream = [&](int untilRequests) {
        // Up to 60 rounds of 5 ms with audio each round, since retries go out with SendData; with
        // untilRequests at 0 all rounds run, giving a request sent too early time to show.
        for (int i = 0; i < 60; ++i) {
            m_loop.runPending();
            m_streamer.SendData("audio", 5);
            if (untilRequests > 0 && server.requests().size() >= untilRequests)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    m_streamer.Connect();
    songChange(QStringLiteral("Early"));
    connectAndLogIn();
    reply("OK2\r\n");
    stream(1);
    stream(0);
    // The manual clock has not moved, so the refused title may not go out again yet.
    EXPECT_EQ(server.requests().size(), 1) << "nothing again before its time";
    for (int sent = 2; sent <= 3; ++sent) {
        // Each advance by one retry interval allows one more send: request 2 is refused again,
        // request 3 is taken.
        m_clock.advance(TStreamer_baseMP3::kTitleRetryMs);
        stream(sent);
        stream(0);
        ASSERT_EQ(server.requests().size(), sent);
        EXPECT_TRUE(server.requests().last().contains("song=Band%20%2D%20Early"));
    }
    // Taken: nothing more.
    m_clock.advance(TStreamer_baseMP3::kTitleRetryMs);
    stream(0);
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(ShoutcastStreamerTest, AHostThatIsNoHostNameIsRefusedBeforeAnyConnection)
{
    // Each string holds a character no host name has: a path, user part, query, space, line break
    // or fragment.
    for (const char* host :
         {"evil.example/x", "user@host", "host?q", "ho st", "host\r\nX: y", "a#b"}) {
        m_socket = nullptr;
        m_streamer.setHost(QString::fromLatin1(host));
        m_streamer.Connect();
        EXPECT_EQ(m_socket, nullptr) << host;
        EXPECT_EQ(m_streamer.GetState(), Streamer::kDisconnected);
        EXPECT_TRUE(m_streamer.GetLastError().startsWith(
            QStringLiteral("Shoutcast: Invalid server address")));
    }
    // Repeats the last refusal; the test expects six status texts for these seven refusals.
    m_streamer.Connect();
    EXPECT_EQ(m_statusTexts.size(), 6);
}

} // namespace
} // namespace kelvo
