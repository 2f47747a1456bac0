#include "broadcaster/streaming/HttpWorker.h"
#include "broadcaster/streaming/TStreamer_Icecast.h"
#include "broadcaster/streaming/tests/IcecastServer.h"
#include "testsupport/TestEnvironment.h"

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

TEST_F(IcecastSourceTest, AWrongPasswordIsShownUntilTheLoginTimesOut)
{
    ManualClock clock;
    TStreamer_Icecast streamer(clock, m_http);
    const QString password = QStringLiteral("not-the-password");
    configure(streamer, password);
    streamer.setContentType(QStringLiteral("application/ogg"));
    streamer.Connect();
    const QString refusal = QStringLiteral("Invalid password. Authentication required (401)");
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && streamer.GetLastError() != refusal) {
        streamer.GetState();
        QThread::msleep(10);
    }
    EXPECT_EQ(streamer.GetLastError(), refusal);
    EXPECT_EQ(streamer.GetState(), Streamer::kLoggingIn);
    m_statusTexts << streamer.GetLastError();
    clock.advance(15001);
    EXPECT_EQ(streamer.GetState(), Streamer::kDisconnected);
    EXPECT_EQ(streamer.GetLastError(),
              QStringLiteral("Unable to log into server. Response timed out or bad password."));
    m_statusTexts << streamer.GetLastError();
    for (const QString& text : m_statusTexts) {
        EXPECT_FALSE(text.contains(password)) << text.toStdString();
        EXPECT_FALSE(text.contains(streamer.GetAuthorization().mid(6))) << text.toStdString();
    }
}

} // namespace
} // namespace kelvo
