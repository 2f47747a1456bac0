#include "broadcaster/engine/OggSerialNumbers.h"
#include "broadcaster/engine/tests/OggTestTools.h"
#include "broadcaster/streaming/HttpWorker.h"
#include "broadcaster/streaming/tests/IcecastServer.h"
#include "broadcaster/streaming/tests/OggSourceDriver.h"
#include "testsupport/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace kelvo {
namespace {

using test::IcecastServer;
using test::OggSourceDriver;

constexpr int kBlockFrames = 4410; // 100 ms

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

    // Polls until the state is reached, noting every state seen on the way.
    bool waitForState(Streamer& streamer, std::uint8_t wanted, QList<int>* seen = nullptr,
                      const std::function<void()>& eachPoll = {})
    {
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            const std::uint8_t state = streamer.getState();
            if (seen && (seen->isEmpty() || seen->last() != state))
                seen->append(state);
            if (state == wanted)
                return true;
            if (eachPoll)
                eachPoll();
            QThread::msleep(10);
        }
        return false;
    }

    void encodeTone(OggSourceDriver& driver, int blocks)
    {
        for (int i = 0; i < blocks; ++i) {
            driver.encode(test::toneBlock(440, kBlockFrames, m_frame));
            m_frame += kBlockFrames;
            QThread::msleep(5);
        }
    }

    static std::unique_ptr<IcecastServer> s_server;
    SystemClock m_clock;
    ManualMainLoop m_loop;
    HttpWorker m_http;
    OggSerialNumbers m_serials{Random(11)};
    QStringList m_statusTexts;
    std::int64_t m_frame = 0;
};

std::unique_ptr<IcecastServer> IcecastSourceTest::s_server;

TEST_F(IcecastSourceTest, LogsInAndAListenerHearsTheToneWithEverySongAsALink)
{
    TConverter_Ogg converter(m_serials, QString());
    converter.setQuality(4);
    TStreamer_Icecast streamer(m_clock, m_http);
    configure(streamer, QLatin1String(IcecastServer::kSourcePassword));
    streamer.setMetadata(true);
    OggSourceDriver driver(converter, streamer);
    driver.start();
    QList<int> states;
    ASSERT_TRUE(waitForState(streamer, Streamer::kConnected, &states))
        << streamer.getLastError().toStdString() << s_server->errorLog().toStdString();
    EXPECT_EQ(states, QList<int>({1, 2, 3}));
    EXPECT_EQ(streamer.mount(), QStringLiteral("/live.ogg"));

    const QString heard = test::suiteRoot() + QStringLiteral("/heard.ogg");
    QProcess listener;
    listener.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("30"),
                    QStringLiteral("-o"), heard,
                    QStringLiteral("http://127.0.0.1:%1/live.ogg").arg(s_server->port())});
    ASSERT_TRUE(listener.waitForStarted(5000));
    QByteArray stats;
    const QDeadlineTimer listening(10000);
    while (!listening.hasExpired() && !stats.contains("<listeners>1</listeners>")) {
        QThread::msleep(50);
        stats = s_server->stats();
    }
    ASSERT_TRUE(stats.contains("<listeners>1</listeners>")) << stats.toStdString();
    EXPECT_TRUE(stats.contains("<source mount=\"/live.ogg\">")) << stats.toStdString();
    EXPECT_TRUE(stats.contains("<server_name>Kelvo Test FM</server_name>")) << stats.toStdString();
    EXPECT_TRUE(stats.contains("<genre>Testing</genre>")) << stats.toStdString();
    EXPECT_TRUE(stats.contains("<ice-quality>4.00</ice-quality>")) << stats.toStdString();

    encodeTone(driver, 30);
    auto song = std::make_shared<TSongInfo>(-1, QString());
    song->SetArtist(QStringLiteral("Tone Artist"));
    song->SetTitle(QStringLiteral("Sine in A"));
    driver.songChange(song);
    encodeTone(driver, 30);
    driver.finish();
    // The server pages the stream anew for its listeners; wait until what
    // it passes on stops growing.
    qint64 size = -1;
    const QDeadlineTimer settled(15000);
    while (!settled.hasExpired() && QFileInfo(heard).size() != size) {
        size = QFileInfo(heard).size();
        QThread::msleep(500);
    }
    streamer.disconnect();
    ASSERT_TRUE(listener.waitForFinished(35000));

    // A listener's copy of a live stream ends inside its last link, so that
    // link's missing end is the one remark ogginfo may make.
    const auto info = test::ogginfo(heard);
    QStringList remarks;
    for (const QString& line : info.output.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("WARNING")) || line.contains(QLatin1String("ERROR")))
            remarks << line;
    const int links = int(info.output.count(QLatin1String("New logical stream")));
    EXPECT_GE(links, 2);
    EXPECT_TRUE(remarks.isEmpty() ||
                remarks ==
                    QStringList(QStringLiteral("WARNING: EOS not set on stream %1").arg(links)))
        << info.output.toStdString();
    EXPECT_TRUE(info.output.contains(QLatin1String("ARTIST=Kelvo Test FM")))
        << info.output.toStdString();
    EXPECT_TRUE(info.output.contains(QLatin1String("TITLE=Tones all day")));
    EXPECT_TRUE(info.output.contains(QLatin1String("ARTIST=Tone Artist")));
    EXPECT_TRUE(info.output.contains(QLatin1String("TITLE=Sine in A")));
    const QString wav = test::suiteRoot() + QStringLiteral("/heard.wav");
    ASSERT_TRUE(test::oggdec(heard, wav));
    EXPECT_NEAR(test::toneFrequency(wav), 440.0, 5.0);
}

TEST_F(IcecastSourceTest, AWrongPasswordIsShownUntilTheLoginTimesOut)
{
    ManualClock clock;
    TStreamer_Icecast streamer(clock, m_http);
    const QString password = QStringLiteral("not-the-password");
    configure(streamer, password);
    streamer.setContentType(QStringLiteral("application/ogg"));
    streamer.connect();
    const QString refusal = QStringLiteral("Invalid password. Authentication required (401)");
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && streamer.getLastError() != refusal) {
        streamer.getState();
        QThread::msleep(10);
    }
    EXPECT_EQ(streamer.getLastError(), refusal);
    EXPECT_EQ(streamer.getState(), Streamer::kLoggingIn);
    m_statusTexts << streamer.getLastError();
    clock.advance(15001);
    EXPECT_EQ(streamer.getState(), Streamer::kDisconnected);
    EXPECT_EQ(streamer.getLastError(),
              QStringLiteral("Unable to log into server. Response timed out or bad password."));
    m_statusTexts << streamer.getLastError();
    for (const QString& text : m_statusTexts) {
        EXPECT_FALSE(text.contains(password)) << text.toStdString();
        EXPECT_FALSE(text.contains(streamer.getAuthorization().mid(6))) << text.toStdString();
    }
}

TEST_F(IcecastSourceTest, AStoppedServerDropsTheStreamAndANewLoginStartsWithHeaders)
{
    TConverter_Ogg converter(m_serials, QString());
    TStreamer_Icecast streamer(m_clock, m_http);
    configure(streamer, QLatin1String(IcecastServer::kSourcePassword));
    OggSourceDriver driver(converter, streamer);
    driver.start();
    ASSERT_TRUE(waitForState(streamer, Streamer::kConnected))
        << streamer.getLastError().toStdString();
    encodeTone(driver, 10);

    s_server->stop();
    ASSERT_TRUE(
        waitForState(streamer, Streamer::kDisconnected, nullptr, [&] { encodeTone(driver, 1); }));
    EXPECT_FALSE(streamer.getLastError().isEmpty());

    s_server->start();
    streamer.connect();
    ASSERT_TRUE(waitForState(streamer, Streamer::kConnected, nullptr, [&] {
        encodeTone(driver, 1);
    })) << streamer.getLastError().toStdString();
    encodeTone(driver, 5);
    const QByteArray first = driver.firstAfterLogin();
    ASSERT_GE(first.size(), 27);
    EXPECT_TRUE(first.startsWith("OggS"));
    EXPECT_TRUE(first.at(5) & 0x02) << "the first page after the login begins a stream";
    EXPECT_TRUE(first.mid(28).startsWith("\x01vorbis"));
}

} // namespace
} // namespace kelvo
