/*
 * Checks how each of four source protocols reacts to one answer line after its login. A
 * LoopbackListener plays the stream server; for Live365 an HttpTestServer first plays the service
 * that gives the stream's address. Each case polls until logging in, reads the login, writes one
 * answer and keeps polling, moving the manual clock past the login time-out when a refusal waits
 * for it. Only the protocol's own answer may connect and let audio reach the peer; anything else
 * disconnects with one status line quoting the answer.
 */
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/ReplyText.h"
#include "broadcaster/streaming/sources/TStreamer_Icecast.h"
#include "broadcaster/streaming/sources/TStreamer_Live365.h"
#include "testsupport/LoopbackPeer.h"
#include "testsupport/peers/HttpTestServer.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace kelvo {
namespace {

using namespace test;

enum class Login
{
    Icecast1,
    Icecast2,
    Shoutcast,
    Live365
};

const char* nameOf(Login login)
{
    switch (login) {
    case Login::Icecast1:
        return "Icecast 1";
    case Login::Icecast2:
        return "Icecast 2";
    case Login::Shoutcast:
        return "Shoutcast";
    case Login::Live365:
        return "Live365";
    }
    return "?";
}

// The explicit length 44 keeps the leading zero byte, where a C-string constructor would stop; the
// expected quotation below shows the control bytes escaped.
const QByteArray kSmtpGreeting("\x00\x13 220 mail.example ESMTP BROKEN_TOKEN ready", 44);
const QString kUnexpected = QStringLiteral("Unable to log into server. Unexpected answer: ");

// A "server" on 127.0.0.1 that answers the source login of each protocol
// with one line: only the protocol's own answer logs in; anything else is
// refused with the line quoted in the log, and no audio reaches the peer.
class SourceLoginAnswerTest : public ::testing::Test
{
protected:
    // The Live365 service names the loopback peer as the stream's server.
    std::optional<QByteArray> serveApi(const QByteArray&)
    {
        // The address given is one below the listener's port, because the Shoutcast client
        // connects to the port after the one it is told, so the source login lands on the
        // listener.
        return "HTTP/1.0 200 OK\r\n\r\n<R><Code>0</Code><Stream_status>ON</Stream_status>"
               "<Stream_addr>127.0.0.1:" +
               QByteArray::number(m_sourcePort - 1) + "</Stream_addr></R>";
    }

    std::unique_ptr<TStreamer_shoutcast> shoutcastFor(Login login, int port)
    {
        // Stored first because serveApi reads it when the Live365 service is asked for the
        // address.
        m_sourcePort = port;
        if (login == Login::Live365)
            return std::make_unique<TStreamer_Live365>(
                m_clock, m_http, QStringLiteral("http://127.0.0.1:%1").arg(m_api.port()));
        auto streamer = std::make_unique<TStreamer_shoutcast>(m_clock, m_http);
        streamer->setHost(QStringLiteral("127.0.0.1"));
        // One below the listener's port, for the same port-plus-one rule.
        streamer->setPort(QString::number(port - 1));
        return streamer;
    }

    std::unique_ptr<NetworkStreamer> streamerFor(Login login, int port)
    {
        if (login == Login::Shoutcast || login == Login::Live365)
            return shoutcastFor(login, port);
        auto streamer = std::make_unique<TStreamer_Icecast>(m_clock, m_http);
        // Version 0 gives the Icecast 1 login, 1 the Icecast 2 login; Icecast connects to the
        // listener's port as given.
        streamer->setVersion(login == Login::Icecast1 ? 0 : 1);
        streamer->setHost(QStringLiteral("127.0.0.1"));
        streamer->setSocketPort(QString::number(port));
        return streamer;
    }

    // One poll as the encoder makes it: audio goes out only when logged in.
    std::uint8_t poll(NetworkStreamer& streamer)
    {
        // Pending HTTP results are delivered first, so the Live365 lookup can finish; audio is
        // sent only when connected, which shows whether a refusing server got any.
        m_loop.runPending();
        const std::uint8_t state = streamer.GetState();
        if (state == Streamer::kConnected)
            streamer.SendData("audio", 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return state;
    }

    ManualClock m_clock;
    ManualMainLoop m_loop;
    HttpWorker m_http{m_loop};
    std::atomic<int> m_sourcePort = 0;
    HttpTestServer m_api{[this](const QByteArray& request) { return serveApi(request); }};
};

// The login as the peer receives it: up to the empty line that ends it.
QByteArray readLogin(int peer)
{
    QByteArray login;
    // One byte at a time so nothing past the blank line is consumed; ends at 4096 bytes or when
    // five seconds pass with no byte.
    while (login.size() < 4096 && !login.endsWith("\r\n\r\n")) {
        const QByteArray byte = readExactly(peer, 1, 5000);
        if (byte.isEmpty())
            break;
        login += byte;
    }
    return login;
}

TEST_F(SourceLoginAnswerTest, OnlyTheProtocolsOwnAnswerLogsInAnythingElseIsQuoted)
{
    struct Case
    {
        Login login;
        QByteArray answer;
        // The end of the log line telling the refusal; empty: logged in.
        QString told;
    };
    const QString smtp = kUnexpected + QuotedReply(QString::fromLatin1(kSmtpGreeting));
    const QString http403 = kUnexpected + QStringLiteral("\"HTTP/1.0 403 OK then\"");
    const QString icy401 = kUnexpected + QStringLiteral("\"ICY 401 OK\"");
    // Each protocol's success line appears once; only Icecast 2 words an HTTP refusal as its own,
    // the others call it unexpected, and "ICY 401 OK" contains OK yet must not pass.
    const Case cases[] = {
        {Login::Icecast1, kSmtpGreeting, smtp},
        {Login::Icecast1, "HTTP/1.0 403 OK then", http403},
        {Login::Icecast1, "ICY 401 OK", icy401},
        {Login::Icecast1, "OK", {}},
        {Login::Icecast2, kSmtpGreeting, smtp},
        {Login::Icecast2, "HTTP/1.0 403 OK then",
         QStringLiteral("Server refused the login: \"HTTP/1.0 403 OK then\"")},
        {Login::Icecast2, "ICY 401 OK", icy401},
        {Login::Icecast2, "HTTP/1.0 200 OK", {}},
        {Login::Shoutcast, kSmtpGreeting, smtp},
        {Login::Shoutcast, "HTTP/1.0 403 OK then", http403},
        {Login::Shoutcast, "ICY 401 OK", icy401},
        {Login::Shoutcast, "OK2", {}},
        {Login::Live365, kSmtpGreeting, smtp},
        {Login::Live365, "HTTP/1.0 403 OK then", http403},
        {Login::Live365, "ICY 401 OK", icy401},
        {Login::Live365, "OK2", {}},
    };
    EXPECT_EQ(smtp, kUnexpected +
                        QStringLiteral("\"\\x00\\x13 220 mail.example ESMTP BROKEN_TOKEN ready\""));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.login)) + ": " +
                     ReplyText(QString::fromLatin1(c.answer)).toStdString());
        LoopbackListener listener;
        const std::unique_ptr<NetworkStreamer> streamer = streamerFor(c.login, listener.port());
        QStringList told;
        streamer->setOnStatus([&](const QString& text, int) { told << text; });
        streamer->Connect();
        // No body: the poll in the condition does the work, up to 2000 times.
        for (int i = 0; i < 2000 && poll(*streamer) != Streamer::kLoggingIn; ++i) {
        }
        const int peer = listener.accept();
        ASSERT_GE(peer, 0);
        EXPECT_TRUE(readLogin(peer).endsWith("\r\n\r\n"));
        writeAll(peer, c.answer + "\r\n");

        // Polled as the encoder polls; a refusal that waits for the login
        // time-out gets it once the answer is read.
        std::uint8_t state = Streamer::kLoggingIn;
        for (int i = 0; i < 2000 && state == Streamer::kLoggingIn; ++i) {
            state = poll(*streamer);
            // An error while still logging in is a refusal waiting for the login time-out; moving
            // the clock past it lets the next poll disconnect.
            if (state == Streamer::kLoggingIn && !streamer->GetLastError().isEmpty())
                m_clock.advance(NetworkStreamer::kLoginTimeoutMs + 1);
        }
        for (int i = 0; i < 20; ++i)
            state = poll(*streamer);
        // A logged-in streamer gets five seconds to deliver "audio"; for a refusal, 300 ms with
        // nothing read is enough.
        const QByteArray sent = readExactly(peer, 5, c.told.isEmpty() ? 5000 : 300);
        if (c.told.isEmpty()) {
            EXPECT_EQ(state, Streamer::kConnected);
            EXPECT_EQ(sent, "audio");
        } else {
            EXPECT_EQ(state, Streamer::kDisconnected);
            EXPECT_EQ(sent, QByteArray()) << "audio went to a server that refused";
            const QString line =
                QStringLiteral("127.0.0.1:%1: %2").arg(listener.port()).arg(c.told);
            EXPECT_EQ(told, QStringList{line}) << told.join(QLatin1Char('\n')).toStdString();
        }
        streamer->Disconnect();
        closeFd(peer);
    }
}

TEST(ReplyTextTest, ServersLinesAreShownEscapedAndCut)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("ICY 401 OK"), QStringLiteral("\"ICY 401 OK\"")},
        {QStringLiteral("a\"b\\c\td\u2028e\u00e9\u20ac"),
         QStringLiteral("\"a\\\"b\\\\c\\x09d\\u2028e\u00e9\u20ac\"")},
        {QString(100, QLatin1Char('x')),
         QLatin1Char('"') + QString(80, QLatin1Char('x')) + QStringLiteral("...\"")},
        {QString(), QStringLiteral("\"\"")},
    };
    for (const auto& [line, shown] : cases)
        EXPECT_EQ(QuotedReply(line), shown) << line.toStdString();
}

} // namespace
} // namespace kelvo
