/*
 * Drives TStreamer_Live365 against a local HTTP test server that answers the Live365 API by the
 * action in each request's query, with answers the test scripts beforehand. The streamer is polled
 * from the test thread through a manual main loop and clock. Each test checks the query items the
 * streamer sent, the state it reaches and the error text it leaves. The scripted answers are
 * shared by script() and the server callback serve() under m_mutex.
 */
#include "broadcaster/model/SongTemplates.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/TStreamer_Live365.h"
#include "testsupport/LoopbackPeer.h"
#include "testsupport/peers/HttpTestServer.h"

#include <QUrlQuery>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace kelvo {
namespace {

using test::HttpTestServer;
using test::LoopbackListener;

// The space and the ampersand make the password change if it is sent without URL encoding.
const QString kLive365Password = QStringLiteral("se cret&1");

QByteArray answer(const QByteArray& xml)
{
    // HTTP/1.0 with no Content-Length, so the body runs to the end of the connection.
    return "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n" + xml;
}

QByteArray statusXml(const QByteArray& status, const QByteArray& address)
{
    // Code 0 with an empty address and status OFF gives the answer that makes the streamer go on
    // to the "on" action.
    return "<LIVE365_API_RESPONSE><Code>0</Code><Reason>ok</Reason><Stream_status>" + status +
           "</Stream_status><Stream_addr>" + address + "</Stream_addr></LIVE365_API_RESPONSE>";
}

// The service as the streamer meets it: answers by action, scripted by the test.
class Live365StreamerTest : public ::testing::Test
{
protected:
    Live365StreamerTest()
    {
        m_streamer.setMemberName(QStringLiteral("kelvo fm"));
        m_streamer.setPassword(kLive365Password);
        m_streamer.setOnStatus([this](const QString& text, int) { m_statusTexts << text; });
    }

    std::optional<QByteArray> serve(const QByteArray& request)
    {
        std::lock_guard lock(m_mutex);
        // The target is the second word of the request line; value(1) gives an empty target for a
        // malformed line, which then falls through to the plain OK.
        const QByteArray target = request.split(' ').value(1);
        if (target.contains("action=status"))
            return m_statusAnswer;
        if (target.contains("action=on"))
            return m_onAnswer;
        // Any other path, such as the song posts, gets a bare OK.
        return QByteArray("HTTP/1.0 200 OK\r\n\r\nOK");
    }

    void script(QByteArray status, QByteArray on)
    {
        std::lock_guard lock(m_mutex);
        m_statusAnswer = std::move(status);
        m_onAnswer = std::move(on);
    }

    // Runs the main loop until done() or about five seconds have passed.
    bool pumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 1000 && !done(); ++i) {
            m_loop.runPending();
            // The streamer is polled every round, as an encoder polls it.
            m_streamer.GetState();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // The requests whose path begins with path.
    QList<QUrlQuery> queries(const QByteArray& path)
    {
        QList<QUrlQuery> found;
        for (const QByteArray& request : m_server.requests()) {
            const QByteArray target = request.split(' ').value(1);
            if (target.startsWith(path))
                found << QUrlQuery(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
        }
        return found;
    }

    std::mutex m_mutex;
    QByteArray m_statusAnswer;
    QByteArray m_onAnswer;
    ManualClock m_clock;
    ManualMainLoop m_loop;
    // Members are built in declaration order, so the server and its port exist before m_streamer's
    // base URL is formatted.
    HttpTestServer m_server{[this](const QByteArray& request) { return serve(request); }};
    HttpWorker m_http{m_loop};
    TStreamer_Live365 m_streamer{m_clock, m_http,
                                 QStringLiteral("http://127.0.0.1:%1").arg(m_server.port())};
    QStringList m_statusTexts;
};

TEST_F(Live365StreamerTest, SwitchesTheStreamOnAndLogsInToTheAddressItNames)
{
    LoopbackListener source;
    // The listener waits one port above the named address, so the streamer must connect there: a
    // named port 8000 would be reached at 8001.
    const QByteArray address = "127.0.0.1:" + QByteArray::number(source.port() - 1);
    script(answer(statusXml("OFF", "")), answer(statusXml("ON", address)));
    m_streamer.Connect();
    EXPECT_EQ(m_streamer.GetState(), Streamer::kConnecting);
    EXPECT_EQ(m_streamer.GetLastError(),
              QStringLiteral("Turning stream on & retrieving IP:Port address from Live365"));
    ASSERT_TRUE(pumpUntil([&] { return m_streamer.apiStep() == 3; }))
        << m_streamer.GetLastError().toStdString();
    const int fd = source.accept();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(pumpUntil([&] { return m_streamer.GetState() == Streamer::kLoggingIn; }));
    // 11 bytes are the 9 characters of the password plus CRLF, so the login line carries the
    // password unencoded.
    const QByteArray login = test::readExactly(fd, 11);
    EXPECT_EQ(login, "se cret&1\r\n");
    test::writeAll(fd, "OK2\r\n");
    EXPECT_TRUE(pumpUntil([&] { return m_streamer.GetState() == Streamer::kConnected; }));

    const QList<QUrlQuery> api = queries("/cgi-bin/api_live.cgi");
    // Status answered OFF, so exactly one status call and then one "on" call are expected.
    ASSERT_EQ(api.size(), 2);
    EXPECT_EQ(api[0].queryItemValue("member_name", QUrl::FullyDecoded), QStringLiteral("kelvo fm"));
    EXPECT_EQ(api[0].queryItemValue("password", QUrl::FullyDecoded), kLive365Password);
    EXPECT_EQ(api[0].queryItemValue("action"), QStringLiteral("status"));
    EXPECT_EQ(api[1].queryItemValue("action"), QStringLiteral("on"));
    test::closeFd(fd);
    m_streamer.Disconnect();
    // The password is never to appear in any status text shown to the user.
    for (const QString& text : m_statusTexts)
        EXPECT_FALSE(text.contains(kLive365Password)) << text.toStdString();
}

TEST_F(Live365StreamerTest, FailuresOfTheServiceEndTheAttemptWithTheirText)
{
    const struct
    {
        QByteArray status;
        QByteArray on;
        QString error;
    } cases[] = {
        {"HTTP/1.0 500 Oops\r\n\r\n", {}, QStringLiteral("Unable to get IP:port from Live365")},
        {answer("<R><Code>7</Code><Reason>Bad member</Reason></R>"),
         {},
         QStringLiteral("Error #7: Bad member")},
        {answer(statusXml("OFF", "")), answer(statusXml("OFF", "")),
         QStringLiteral("Unable to turn Live365 stream on (Status: OFF)")},
        {answer("not xml at all <"), {}, QStringLiteral("Live365: Unable to parse result (Err: ")},
        {answer("<R><Code>x</Code></R>"),
         {},
         QStringLiteral("Live365: Unable to parse result (Err: ")},
    };
    for (const auto& c : cases) {
        script(c.status, c.on);
        m_streamer.Connect();
        // The fixture is reused, so each case starts a new Connect on the same streamer and waits
        // for it to end.
        EXPECT_TRUE(pumpUntil([&] { return m_streamer.apiStep() == 0; })) << c.error.toStdString();
        EXPECT_EQ(m_streamer.GetState(), Streamer::kDisconnected);
        // A prefix match, since the parse errors end with the parser's own message.
        EXPECT_TRUE(m_streamer.GetLastError().startsWith(c.error))
            << m_streamer.GetLastError().toStdString();
    }
}

TEST_F(Live365StreamerTest, AnAddressWithoutAPortIsTheHostAndABadHostIsRefused)
{
    const struct
    {
        QByteArray address;
        QString host;
        QString port;
    } cases[] = {
        {"127.0.0.1", QStringLiteral("127.0.0.1"), QStringLiteral("Unkown")},
        {"10.0.0.5:8010", QStringLiteral("10.0.0.5"), QStringLiteral("8010")},
    };
    for (const auto& c : cases) {
        script(answer(statusXml("ON", c.address)), {});
        m_streamer.Connect();
        ASSERT_TRUE(pumpUntil([&] { return m_streamer.apiStep() == 3; }));
        EXPECT_EQ(m_streamer.host(), c.host);
        EXPECT_EQ(m_streamer.port(), c.port);
        m_streamer.Disconnect();
    }
    // A host with '/' and '?' is refused once the API steps are done, with the Shoutcast address
    // error.
    script(answer(statusXml("ON", "evil.example/x?:80")), {});
    m_streamer.Connect();
    ASSERT_TRUE(pumpUntil([&] { return m_streamer.apiStep() == 3; }));
    EXPECT_EQ(m_streamer.GetState(), Streamer::kDisconnected);
    EXPECT_TRUE(
        m_streamer.GetLastError().startsWith(QStringLiteral("Shoutcast: Invalid server address")));
}

// Connect is never called here, so the song posts go out without a stream.
TEST_F(Live365StreamerTest, EverySongIsPostedFieldByFieldEvenWhileDisconnected)
{
    const struct
    {
        QString song;
        QString fileName;
    } cases[] = {
        {QStringLiteral("&artist=A%26B&title=Song%20one&album=LP&duration=125000"
                        "&filename=C:%5CMusic%5C%20Song%20one.mp3%20"),
         QStringLiteral("Song one.mp3")},
        {QStringLiteral("&artist=A%26B&title=Song%20one&album=LP&duration=125000"),
         QStringLiteral("A&B_Song one_LP.mp3")},
    };
    qsizetype posted = 0;
    for (const auto& c : cases) {
        const SongInfoPtr song = ParseSongInfo(c.song, QLatin1Char('&'));
        AddDerivedSongFields(*song);
        m_streamer.SongChange(*song);
        EXPECT_EQ(song->GetValue(QStringLiteral("basename")), c.fileName);
        ++posted;
        ASSERT_TRUE(pumpUntil([&] { return queries("/cgi-bin/add_song.cgi").size() == posted; }));
        const QUrlQuery query = queries("/cgi-bin/add_song.cgi").last();
        EXPECT_EQ(query.queryItemValue("version"), QStringLiteral("2"));
        EXPECT_EQ(query.queryItemValue("pass", QUrl::FullyDecoded), kLive365Password);
        EXPECT_EQ(query.queryItemValue("handle", QUrl::FullyDecoded), QStringLiteral("kelvo fm"));
        EXPECT_EQ(query.queryItemValue("title", QUrl::FullyDecoded), QStringLiteral("Song one"));
        EXPECT_EQ(query.queryItemValue("artist", QUrl::FullyDecoded), QStringLiteral("A&B"));
        EXPECT_EQ(query.queryItemValue("album", QUrl::FullyDecoded), QStringLiteral("LP"));
        // A duration of 125000 ms is sent as 125 seconds.
        EXPECT_EQ(query.queryItemValue("seconds"), QStringLiteral("125"));
        EXPECT_EQ(query.queryItemValue("fileName", QUrl::FullyDecoded), c.fileName);
        // Eight items: version, pass, handle, title, artist, album, seconds and fileName, with no
        // others.
        EXPECT_EQ(query.queryItems().size(), 8);
    }
}

} // namespace
} // namespace kelvo
