#include "broadcaster/model/TSongInfo.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/Base64.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/TStreamer_Icecast.h"
#include "broadcaster/streaming/tests/FakeSocket.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/HttpTestServer.h"

#include <QLocale>
#include <chrono>
#include <clocale>
#include <gtest/gtest.h>
#include <thread>

namespace kelvo {
namespace {

using test::FakeSocket;

class IcecastStreamerTest : public ::testing::Test
{
protected:
    IcecastStreamerTest()
        : m_http(m_loop), m_streamer(m_clock, m_http, [this] {
              auto socket = std::make_unique<FakeSocket>();
              m_socket = socket.get();
              return socket;
          })
    {
    }

    // The login as the server receives it.
    QByteArray loginText()
    {
        m_streamer.Connect();
        m_socket->socketState = ISocketThread::kConnected;
        EXPECT_EQ(m_streamer.GetState(), Streamer::kLoggingIn);
        return m_socket->sendQueue().read(1 << 20);
    }

    void reply(const QByteArray& bytes) { m_socket->receiveQueue().write(bytes); }

    ManualClock m_clock;
    ManualMainLoop m_loop;
    HttpWorker m_http;
    FakeSocket* m_socket = nullptr;
    TStreamer_Icecast m_streamer;
};

TEST_F(IcecastStreamerTest, Icecast2LoginReportsTheQualityWithADecimalPointInAnyLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    m_streamer.setVersion(1);
    m_streamer.setPassword(QStringLiteral("hackme123"));
    m_streamer.setMount(QStringLiteral("live"));
    m_streamer.setContentType(QStringLiteral("application/ogg"));
    m_streamer.setName(QStringLiteral("Radio Kelvo"));
    m_streamer.setDescription(QString());
    m_streamer.setUrl(QString());
    m_streamer.setGenre(QStringLiteral("Jazz"));
    m_streamer.setVBR(true);
    m_streamer.setQuality(0.4);
    m_streamer.setAudioFormat(DefaultPCMFormat);
    const QByteArray login = loginText();

    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(login,
              QByteArray("SOURCE /live.ogg ICE/1.0\r\n"
                         "content-type: application/ogg\r\n"
                         "Authorization: Basic c291cmNlOmhhY2ttZTEyMw==\r\n"
                         "ice-name: Radio Kelvo\r\n"
                         "ice-genre: Jazz\r\n"
                         "ice-public: 1\r\n"
                         "ice-bitrate: Quality 0.40\r\n"
                         "ice-audio-info: ice-samplerate=44100;ice-quality=0.40;ice-channels=2\r\n"
                         "\r\n"));
}

TEST_F(IcecastStreamerTest, LongHeadersStayOnOneLine)
{
    m_streamer.setVersion(1);
    const QString description(200, QLatin1Char('d'));
    m_streamer.setDescription(description + QStringLiteral(" words and\r\nmore"));
    m_streamer.setBitrate(128);
    const QByteArray login = loginText();
    EXPECT_TRUE(login.contains("\r\nice-description: " + description.toLatin1() +
                               " words and  more\r\nice-url: "));
    EXPECT_TRUE(
        login.contains("ice-bitrate: 128\r\n"
                       "ice-audio-info: ice-samplerate=44100;ice-bitrate=128;ice-channels=2\r\n"));
}

TEST_F(IcecastStreamerTest, Icecast1LoginSendsThePasswordOnTheSourceLine)
{
    m_streamer.setVersion(0);
    m_streamer.setPassword(QStringLiteral("pw"));
    m_streamer.setMount(QStringLiteral("/live.mp3"));
    m_streamer.setName(QStringLiteral("N"));
    m_streamer.setDescription(QStringLiteral("D"));
    m_streamer.setUrl(QStringLiteral("http://u"));
    m_streamer.setGenre(QStringLiteral("G"));
    m_streamer.setBitrate(64);
    m_streamer.setPublic(false);
    EXPECT_EQ(loginText(), QByteArray("SOURCE pw /live.mp3\r\n"
                                      "Content-type: audio/mpeg\r\n"
                                      "x-audiocast-name: N\r\n"
                                      "x-audiocast-description: D\r\n"
                                      "x-audiocast-url: http://u\r\n"
                                      "x-audiocast-genre: G\r\n"
                                      "x-audiocast-bitrate: 64\r\n"
                                      "x-audiocast-public: 0\r\n"
                                      "\r\n"));
    m_streamer.Disconnect();
    m_streamer.setDumpFile(QStringLiteral("/tmp/dump"));
    EXPECT_TRUE(
        loginText().endsWith("x-audiocast-public: 0\r\nx-audiocast-dumpfile: /tmp/dump\r\n\r\n"));
}

TEST_F(IcecastStreamerTest, LineBreaksInPasswordOrMountNeverSplitTheSourceLine)
{
    struct Case
    {
        int version;
        const char* sourceLine;
    };
    const Case cases[] = {
        {0, "SOURCE pw  X-Injected: 1 /live X-Other: 2\r\n"},
        {1, "SOURCE /live X-Other: 2 ICE/1.0\r\n"},
    };
    m_streamer.setPassword(QStringLiteral("pw\r\nX-Injected: 1"));
    m_streamer.setMount(QStringLiteral("/live\nX-Other: 2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        m_streamer.setVersion(c.version);
        const QByteArray login = loginText();
        EXPECT_TRUE(login.startsWith(c.sourceLine)) << login.toStdString();
        for (const QByteArray& line : login.split('\n'))
            EXPECT_FALSE(line.startsWith("X-")) << login.toStdString();
        m_streamer.Disconnect();
    }
}

TEST_F(IcecastStreamerTest, AnUnknownVersionIsRefusedBeforeConnectingAndLoggedOnce)
{
    QStringList logged;
    m_streamer.setOnStatus([&](const QString& text, int) { logged << text; });
    const QString refusal =
        QStringLiteral("IceCast: Invalid Icecast server type (version 2); not connecting.");
    m_streamer.setVersion(2);
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_streamer.Connect();
        EXPECT_EQ(m_socket, nullptr) << "no connection is made";
        EXPECT_EQ(m_streamer.GetState(), Streamer::kDisconnected);
        EXPECT_EQ(m_streamer.GetLastError(), refusal);
    }
    EXPECT_EQ(logged, QStringList{refusal});

    m_streamer.setVersion(1);
    m_streamer.Connect();
    EXPECT_NE(m_socket, nullptr);
    EXPECT_EQ(m_streamer.GetState(), Streamer::kConnecting);
    EXPECT_TRUE(m_streamer.GetLastError().isEmpty());
}

// Each version's answer is read as that protocol defines it; a line that is
// none of its answers ends the login at once and is quoted.
TEST_F(IcecastStreamerTest, EachVersionReadsOnlyItsOwnAnswers)
{
    struct Case
    {
        int version;
        QByteArray reply;
        std::uint8_t state;
        QString error;
    };
    const QString unexpected = QStringLiteral("Unable to log into server. Unexpected answer: ");
    const Case cases[] = {
        {1, "HTTP/1.0 200 OK\r\n", Streamer::kConnected, {}},
        {1, "HTTP/1.1 200 Fine\r\nServer: x\r\nERROR\r\n", Streamer::kConnected, {}},
        {1, "HTTP/1.0 401 OK\r\n", Streamer::kLoggingIn,
         QStringLiteral("Invalid password. Authentication required (401)")},
        {1, "HTTP/1.0 401 Unauthorized\r\n", Streamer::kLoggingIn,
         QStringLiteral("Invalid password. Authentication required (401)")},
        {1, "HTTP/1.0 403 Forbidden\r\n", Streamer::kLoggingIn,
         QStringLiteral("Server refused the login: \"HTTP/1.0 403 Forbidden\"")},
        // After a refusal no header or reason can accept the login.
        {1, "HTTP/1.0 403 Forbidden\r\nServer: OK-Cast\r\n\r\nMountpoint in use\r\nOK\r\n",
         Streamer::kLoggingIn,
         QStringLiteral(
             "Server refused the login: \"HTTP/1.0 403 Forbidden\" (Mountpoint in use)")},
        {1, "OK\r\n", Streamer::kDisconnected, unexpected + QStringLiteral("\"OK\"")},
        {1, "Server: Icecast 2.4.4\r\n", Streamer::kDisconnected,
         unexpected + QStringLiteral("\"Server: Icecast 2.4.4\"")},
        {1, "ICY 200 OK\r\n", Streamer::kDisconnected,
         unexpected + QStringLiteral("\"ICY 200 OK\"")},
        {1, "HTTP/1.0 200 OK", Streamer::kLoggingIn, {}}, // no line end yet
        {0, "OK\r\n", Streamer::kConnected, {}},
        {0, "ERROR - Bad Password\r\nOK\r\n", Streamer::kLoggingIn,
         QStringLiteral("IceCast server error (ERROR - Bad Password)")},
        {0, "OK2\r\n", Streamer::kDisconnected, unexpected + QStringLiteral("\"OK2\"")},
        {0, "HTTP/1.0 200 OK\r\n", Streamer::kDisconnected,
         unexpected + QStringLiteral("\"HTTP/1.0 200 OK\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        m_streamer.setVersion(c.version);
        loginText();
        reply(c.reply);
        EXPECT_EQ(m_streamer.GetState(), c.state);
        EXPECT_EQ(m_streamer.GetLastError(), c.error);
        m_streamer.Disconnect();
    }
}

TEST_F(IcecastStreamerTest, AWrongPasswordStaysTheReasonWhenTheLoginTimesOut)
{
    m_streamer.setVersion(1);
    m_streamer.setPassword(QStringLiteral("topsecret"));
    loginText();
    reply("HTTP/1.0 401 Authentication Required\r\n\r\nYou need to authenticate\r\n");
    m_clock.advance(15000);
    EXPECT_EQ(m_streamer.GetState(), Streamer::kLoggingIn);
    EXPECT_EQ(m_streamer.GetLastError(),
              QStringLiteral("Invalid password. Authentication required (401)"));
    m_clock.advance(1);
    EXPECT_EQ(m_streamer.GetState(), Streamer::kDisconnected);
    EXPECT_EQ(m_streamer.GetLastError(),
              QStringLiteral("Invalid password. Authentication required (401)"));
}

TEST(IcecastMountTest, MountIsFixedForTheContentType)
{
    struct Case
    {
        const char* mount;
        const char* contentType;
        const char* fixed;
    };
    const Case cases[] = {
        {"live", "audio/mpeg", "/live"},
        {"live", "application/ogg", "/live.ogg"},
        {"/stream.OGG", "application/ogg", "/stream.OGG"},
        {"", "audio/mpeg", "/"},
        {"/live.mp3", "Application/OGG", "/live.mp3.ogg"},
    };
    ManualClock clock;
    ManualMainLoop loop;
    HttpWorker http(loop);
    for (const Case& c : cases) {
        TStreamer_Icecast streamer(clock, http);
        streamer.setMount(QString::fromLatin1(c.mount));
        streamer.setContentType(QString::fromLatin1(c.contentType));
        streamer.FixMount();
        EXPECT_EQ(streamer.mount(), QString::fromLatin1(c.fixed)) << c.mount;
    }
}

TEST(IcecastMountTest, Base64FollowsTheStandard)
{
    EXPECT_EQ(Base64Encode(QStringLiteral("a")), QStringLiteral("YQ=="));
    EXPECT_EQ(Base64Encode(QStringLiteral("ab")), QStringLiteral("YWI="));
    EXPECT_EQ(Base64Encode(QStringLiteral("abc")), QStringLiteral("YWJj"));
    EXPECT_EQ(Base64Encode(QString()), QString());
    EXPECT_EQ(Base64Encode(QStringLiteral("source:ninechars")),
              QStringLiteral("c291cmNlOm5pbmVjaGFycw=="));
}

TEST(IcecastSettingsTest, LoadStripsTheSchemeAndConnectsToTheConfiguredPort)
{
    ManualClock clock;
    ManualMainLoop loop;
    HttpWorker http(loop);
    TStreamer_Icecast streamer(clock, http);
    EXPECT_EQ(streamer.socketPort(), QStringLiteral("8000"));

    auto document = std::make_shared<TConfigDoc_XML>(test::suiteRoot() + QStringLiteral("/s.xml"));
    auto section = document->GetSection(QStringLiteral("Streamer"));
    section->WriteString(QStringLiteral("host"), QStringLiteral("http://radio.example"));
    section->WriteString(QStringLiteral("port"), QStringLiteral("8010"));
    section->WriteString(QStringLiteral("mount"), QStringLiteral("live"));
    section->WriteString(QStringLiteral("password"), QStringLiteral("pw"));
    section->WriteInteger(QStringLiteral("version"), 1);
    section->WriteBool(QStringLiteral("metadata"), true);
    streamer.Load(*section);
    EXPECT_EQ(streamer.host(), QStringLiteral("radio.example"));
    EXPECT_EQ(streamer.socketPort(), QStringLiteral("8010"));
    EXPECT_EQ(streamer.mount(), QStringLiteral("/live"));
    EXPECT_EQ(streamer.version(), 1);
    EXPECT_TRUE(streamer.metadata());

    auto saved = document->GetSection(QStringLiteral("Saved"));
    streamer.Save(*saved);
    for (const char* key :
         {"captiontemplate", "version", "host", "port", "password", "mount", "name", "description",
          "genre", "url", "dumpfile", "public", "metadata"})
        EXPECT_EQ(saved->ReadString(QString::fromLatin1(key), QStringLiteral("missing")) ==
                      QStringLiteral("missing"),
                  false)
            << key;
}

class IcecastMetadataTest : public ::testing::Test
{
protected:
    IcecastMetadataTest()
        : m_server([](const QByteArray&) {
              return QByteArray("HTTP/1.0 200 OK\r\n\r\n<iceresponse/>");
          }),
          m_http(m_loop), m_streamer(m_clock, m_http)
    {
        m_streamer.setHost(QStringLiteral("127.0.0.1"));
        m_streamer.setPort(QString::number(m_server.port()));
        m_streamer.setMount(QStringLiteral("/live.mp3"));
        m_streamer.setPassword(QStringLiteral("s3cret"));
        m_streamer.setMetadata(true);
    }

    SongInfoPtr song(const QString& artist, const QString& title)
    {
        auto info = std::make_shared<TSongInfo>(-1, QString());
        info->SetArtist(artist);
        info->SetTitle(title);
        info->SetValue(QStringLiteral("combine"), artist + QStringLiteral(" - ") + title);
        return info;
    }

    QList<QByteArray> waitForRequests(int count)
    {
        for (int i = 0; i < 2000 && m_server.requests().size() < count; ++i) {
            m_loop.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_server.requests();
    }

    test::HttpTestServer m_server;
    ManualClock m_clock;
    ManualMainLoop m_loop;
    HttpWorker m_http;
    TStreamer_Icecast m_streamer;
};

TEST_F(IcecastMetadataTest, Icecast2SendsTheTitleWithBasicAuthentication)
{
    m_streamer.setVersion(1);
    m_streamer.SongChange(*song(QStringLiteral("A"), QStringLiteral("T & U")));
    const auto requests = waitForRequests(1);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(
        requests[0].startsWith("GET "
                               "/admin/"
                               "metadata?mode=updinfo&mount=%2Flive%2Emp3&song=A%20%2D%20T%20%26%"
                               "20U&url=http%3A%2F%2Fwww%2Etunefold%2Eexample "))
        << requests[0].toStdString();
    EXPECT_TRUE(requests[0].contains("Authorization: Basic c291cmNlOnMzY3JldA=="));
}

TEST_F(IcecastMetadataTest, Icecast1PutsThePasswordAndTheBareMountInTheQuery)
{
    m_streamer.setVersion(0);
    auto info = song(QStringLiteral("A"), QStringLiteral("T"));
    info->SetValue(QStringLiteral("website"), QStringLiteral("http://x"));
    m_streamer.SongChange(*info);
    const auto requests = waitForRequests(1);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].startsWith("GET "
                                       "/admin.cgi?mode=updinfo&pass=s3cret&mount=live%2Emp3&song="
                                       "A%20%2D%20T&url=http%3A%2F%2Fx "))
        << requests[0].toStdString();
    EXPECT_FALSE(requests[0].contains("Authorization"));
}

// A server that lost its source forgot the title; once the source is back
// the last title is told again, or listeners see none until the next song.
TEST_F(IcecastMetadataTest, TheLastTitleIsToldAgainWhenTheSourceLogsInAgain)
{
    FakeSocket* socket = nullptr;
    TStreamer_Icecast streamer(m_clock, m_http, [&] {
        auto made = std::make_unique<FakeSocket>();
        socket = made.get();
        return made;
    });
    streamer.setVersion(1);
    streamer.setHost(QStringLiteral("127.0.0.1"));
    streamer.setPort(QString::number(m_server.port()));
    streamer.setMount(QStringLiteral("/live.mp3"));
    streamer.setMetadata(true);
    const auto logIn = [&] {
        streamer.Connect();
        socket->socketState = ISocketThread::kConnected;
        streamer.GetState();
        socket->receiveQueue().write("HTTP/1.0 200 OK\r\n\r\n");
        return streamer.GetState();
    };
    ASSERT_EQ(logIn(), Streamer::kConnected);
    streamer.SongChange(*song(QStringLiteral("A"), QStringLiteral("T")));
    ASSERT_EQ(waitForRequests(1).size(), 1);

    socket->code = 104;
    socket->text = QStringLiteral("Connection reset by peer");
    socket->socketState = ISocketThread::kClosed;
    ASSERT_EQ(streamer.GetState(), Streamer::kDisconnected);
    ASSERT_EQ(logIn(), Streamer::kConnected);
    const auto requests = waitForRequests(2);
    ASSERT_EQ(requests.size(), 2);
    const auto requestLine = [](const QByteArray& request) {
        return request.left(request.indexOf("\r\n"));
    };
    EXPECT_EQ(requestLine(requests[1]), requestLine(requests[0]));
    EXPECT_TRUE(requests[1].contains("song=A%20%2D%20T")) << requests[1].toStdString();
}

TEST_F(IcecastMetadataTest, NothingIsSentWithTheOptionOff)
{
    m_streamer.setMetadata(false);
    m_streamer.SongChange(*song(QStringLiteral("A"), QStringLiteral("T")));
    m_streamer.setMetadata(true);
    m_streamer.setVersion(1);
    m_streamer.SongChange(*song(QStringLiteral("B"), QStringLiteral("U")));
    const auto requests = waitForRequests(1);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].contains("song=B%20%2D%20U"));
}

} // namespace
} // namespace kelvo

namespace kelvo {
namespace {

// The base rule of the source clients that connect one port above the
// configured one.
class PortPlusOneStreamer final : public TStreamer_baseMP3
{
public:
    using TStreamer_baseMP3::TStreamer_baseMP3;
    ~PortPlusOneStreamer() override { Disconnect(); }
    void applyPort() { deriveSocketPort(); }

protected:
    void Login() override {}
    void HandleReply(const QString&) override {}
    void UpdateMetadata(const QString&, const QString&) override {}
};

TEST(StreamerBaseTest, TheSocketPortIsTheConfiguredPortPlusOne)
{
    ManualClock clock;
    ManualMainLoop loop;
    HttpWorker http(loop);
    PortPlusOneStreamer streamer(clock, http);
    for (const auto& [port, socketPort] :
         {std::pair{"8000", "8001"}, {"", "8001"}, {"x", "8001"}, {"9000", "9001"}}) {
        streamer.setPort(QString::fromLatin1(port));
        streamer.applyPort();
        EXPECT_EQ(streamer.socketPort(), QString::fromLatin1(socketPort)) << port;
    }
}

} // namespace
} // namespace kelvo
