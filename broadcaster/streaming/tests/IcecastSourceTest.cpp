#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/TStreamer_Icecast.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/IcecastServer.h"
#include "testsupport/peers/Mp3SourceFeed.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace kelvo {
namespace {

using test::IcecastServer;

// One private icecast2 per test process.
class IcecastSourceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<IcecastServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    IcecastSourceTest() : m_http(m_loop) {}

    void configure(TStreamer_Icecast& streamer, const QString& password)
    {
        streamer.setVersion(1);
        streamer.setHost(QStringLiteral("127.0.0.1"));
        streamer.setPort(QString::number(s_server->port()));
        streamer.setSocketPort(QString::number(s_server->port()));
        streamer.setPassword(password);
        streamer.setMount(QStringLiteral("/live"));
        streamer.setName(QStringLiteral("Kelvo Test FM"));
        streamer.setDescription(QStringLiteral("Tones all day"));
        streamer.setGenre(QStringLiteral("Testing"));
        streamer.setOnStatus([this](const QString& text, int) { m_statusTexts << text; });
    }

    static std::unique_ptr<IcecastServer> s_server;
    ManualMainLoop m_loop;
    HttpWorker m_http;
    QStringList m_statusTexts;
};

std::unique_ptr<IcecastServer> IcecastSourceTest::s_server;

// A server that refuses a login says why and hangs up: the login ends at
// once (the clock stands still, so no time-out ends it), the status and the
// log give the server's reason, and no credential shows anywhere.
TEST_F(IcecastSourceTest, ARefusedLoginEndsAtOnceWithTheServersReason)
{
    // A second server whose only source slot is taken.
    IcecastServer full(QString(), 1);
    const test::Mp3SourceFeed feed(full.port(), QStringLiteral("/music.mp3"),
                                   QLatin1String(IcecastServer::kSourcePassword));
    struct Case
    {
        const char* name;
        IcecastServer& server;
        QString password;
        QString reason;
    };
    const Case cases[] = {
        {"wrong password", *s_server, QStringLiteral("not-the-password"),
         QStringLiteral("Invalid password. Authentication required (401)")},
        {"source limit reached", full, QLatin1String(IcecastServer::kSourcePassword),
         QStringLiteral("Server refused the login: \"HTTP/1.0 403 Forbidden\" (too many sources "
                        "connected)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_statusTexts.clear();
        ManualClock clock;
        TStreamer_Icecast streamer(clock, m_http);
        configure(streamer, c.password);
        streamer.setPort(QString::number(c.server.port()));
        streamer.setSocketPort(QString::number(c.server.port()));
        streamer.setMount(QStringLiteral("/walk.ogg"));
        streamer.setContentType(QStringLiteral("application/ogg"));
        streamer.Connect();
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && streamer.GetState() != Streamer::kDisconnected)
            QThread::msleep(10);
        EXPECT_EQ(streamer.GetState(), Streamer::kDisconnected);
        EXPECT_EQ(streamer.GetLastError().toStdString(), c.reason.toStdString());
        EXPECT_EQ(
            m_statusTexts,
            QStringList(QStringLiteral("127.0.0.1:%1: %2").arg(c.server.port()).arg(c.reason)))
            << m_statusTexts.join(QLatin1Char('\n')).toStdString();
        m_statusTexts << streamer.GetLastError();
        for (const QString& text : m_statusTexts) {
            EXPECT_FALSE(text.contains(c.password)) << text.toStdString();
            EXPECT_FALSE(text.contains(streamer.GetAuthorization().mid(6))) << text.toStdString();
        }
    }
}

} // namespace
} // namespace kelvo
