/*
 * Runs the Shoutcast source client against a real icecast2 server that the suite starts once, fed
 * with an MP3 tone made by sox and lame. Each test points a streamer at that server's port and
 * source password, then drives it through streamUntil, which sends audio only while connected and
 * pumps the manual main loop between checks of the server's mount statistics.
 */
#include "broadcaster/model/SongTemplates.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/TStreamer_shoutcast.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/IcecastServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace kelvo {
namespace {

using test::IcecastServer;

const QString kMount = QStringLiteral("/live");

// MP3 made by sox and lame, so the server gets a real stream.
QByteArray lameStream()
{
    // sox writes a 3-second, 44.1 kHz stereo 440 Hz sine, and lame encodes it at 128 kbit/s; both
    // files go under the suite root.
    const QString wav = test::suiteRoot() + QStringLiteral("/tone.wav");
    const QString mp3 = test::suiteRoot() + QStringLiteral("/tone.mp3");
    QProcess::execute(QStringLiteral("sox"),
                      {"-n", "-r", "44100", "-c", "2", wav, "synth", "3", "sine", "440"});
    QProcess::execute(QStringLiteral("lame"), {"--silent", "-b", "128", wav, mp3});
    QFile file(mp3);
    // Exit codes are not checked: if no MP3 can be opened the result is empty, and the first test
    // stops at its isEmpty assertion.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A private icecast2 that takes Shoutcast sources for one mount.
class ShoutcastSourceTest : public ::testing::Test
{
protected:
    // Server and stream are shared by every test of the suite, so all tests use one mount; the
    // destructor disconnects each streamer before the next test logs in.
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<IcecastServer>(kMount);
        s_stream = lameStream();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    ShoutcastSourceTest() : m_http(m_loop)
    {
        m_streamer.setHost(QStringLiteral("127.0.0.1"));
        m_streamer.setPort(QString::number(s_server->port()));
        m_streamer.setPassword(QLatin1String(IcecastServer::kSourcePassword));
        m_streamer.setName(QStringLiteral("Kelvo Shout FM"));
        m_streamer.setGenre(QStringLiteral("Tones"));
        m_streamer.announce(StreamFormat{128, QStringLiteral("audio/mpeg")});
    }
    ~ShoutcastSourceTest() override { m_streamer.Disconnect(); }

    // Streams the fixture and runs the main loop until done() or the time is up.
    bool streamUntil(int timeoutMs, const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            // m_sent keeps its place across calls, so a later streamUntil carries on with the
            // stream instead of restarting it, and once the fixture is used up only the loop is
            // pumped.
            if (m_streamer.GetState() == Streamer::kConnected && m_sent < s_stream.size()) {
                // Example: a 10000-byte fixture goes out as 4096, 4096 and 1808 bytes.
                const qsizetype piece = std::min<qsizetype>(4096, s_stream.size() - m_sent);
                m_streamer.SendData(s_stream.constData() + m_sent, piece);
                m_sent += piece;
            }
            m_loop.runPending();
            if (done())
                return true;
            // The 20 ms pause gives the server's and the socket's threads time to act; the
            // deadline, not the number of rounds, bounds the wait.
            QThread::msleep(20);
        }
        return false;
    }

    static std::unique_ptr<IcecastServer> s_server;
    static QByteArray s_stream;
    SystemClock m_clock;
    ManualMainLoop m_loop;
    HttpWorker m_http;
    TStreamer_shoutcast m_streamer{m_clock, m_http};
    qsizetype m_sent = 0;
};

std::unique_ptr<IcecastServer> ShoutcastSourceTest::s_server;
QByteArray ShoutcastSourceTest::s_stream;

TEST_F(ShoutcastSourceTest, TheServerTakesTheLoginShowsTheStationAndTakesTitles)
{
    ASSERT_FALSE(s_stream.isEmpty());
    m_streamer.Connect();
    ASSERT_TRUE(streamUntil(10000, [&] { return m_streamer.GetState() == Streamer::kConnected; }))
        << m_streamer.GetLastError().toStdString() << s_server->errorLog().toStdString();
    ASSERT_TRUE(streamUntil(10000, [&] {
        return s_server->mountValue(kMount, QStringLiteral("server_name")) ==
               QStringLiteral("Kelvo Shout FM");
    }));
    EXPECT_EQ(s_server->mountValue(kMount, QStringLiteral("genre")), QStringLiteral("Tones"));
    EXPECT_EQ(s_server->mountValue(kMount, QStringLiteral("bitrate")), QStringLiteral("128"));

    // The template is split on '&', so the encoded %26 stays inside the title; the server reports
    // artist and title joined by " - ", with the ampersand as &amp;.
    const SongInfoPtr song =
        ParseSongInfo(QStringLiteral("&artist=Tone%20Band&title=A%26B"), QLatin1Char('&'));
    AddDerivedSongFields(*song);
    m_streamer.SongChange(*song);
    EXPECT_TRUE(streamUntil(10000, [&] {
        return s_server->mountValue(kMount, QStringLiteral("title")) ==
               QStringLiteral("Tone Band - A&amp;B");
    })) << s_server->mountValue(kMount, QStringLiteral("title")).toStdString();
}

TEST_F(ShoutcastSourceTest, AWrongPasswordNeverLogsIn)
{
    m_streamer.setPassword(QStringLiteral("not-the-password"));
    m_streamer.Connect();
    // Only the absence of the connected state within two seconds is checked.
    EXPECT_FALSE(streamUntil(2000, [&] { return m_streamer.GetState() == Streamer::kConnected; }));
    EXPECT_NE(m_streamer.GetState(), Streamer::kConnected);
}

} // namespace
} // namespace kelvo
