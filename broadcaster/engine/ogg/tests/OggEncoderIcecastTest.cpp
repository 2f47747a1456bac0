#include "broadcaster/engine/BuiltinEncoderPlugins.h"
#include "broadcaster/engine/TEncoders_wrapper.h"
#include "broadcaster/engine/encoder/tests/ManualEncoderTimers.h"
#include "broadcaster/engine/encoder/tests/RealTimeRun.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/TEncoder_ogg.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/model/TSongInfo.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/NetworkStreamer.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "platform/capture/ManualSource.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/IcecastServer.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::IcecastServer;

constexpr int kBlockFrames = 4410; // 100 ms
constexpr int kReconnectSeconds = 2;
// How long a step may take before the test gives up: far beyond what any
// step needs, since the checks never depend on how fast things run.
constexpr int kPatienceMs = 60000;
// About two seconds of the stream, enough to measure the tone.
constexpr qsizetype kSomeAudio = 32768;

// Whether every entry of seen appears in sequence, in the same order.
bool inOrderWithin(const QStringList& seen, const QStringList& sequence)
{
    qsizetype next = 0;
    for (const QString& entry : seen) {
        next = sequence.indexOf(entry, next);
        if (next < 0)
            return false;
        ++next;
    }
    return true;
}

// The Ogg encoder as Sendrix runs it: created by the encoder list from
// stored settings, started by its own timer, streaming to a private
// icecast2. Audio is fed in real time, the timer ticks every second.
class OggEncoderIcecastTest : public testing::Test
{
protected:
    OggEncoderIcecastTest()
    {
        const ConfigDocPtr qor = m_settings->GetSection(QStringLiteral("Qor"));
        const ConfigDocPtr encoders = qor->GetSection(QStringLiteral("Encoders"));
        encoders->WriteInteger(QStringLiteral("Count"), 1);
        const ConfigDocPtr entry = encoders->GetSection(QStringLiteral("Encoder0"));
        entry->WriteString(QStringLiteral("PluginGUID"), QLatin1String(oggEncoderInfo()->GUID));
        entry->WriteBool(QStringLiteral("AutoStart"), true);
        entry->WriteInteger(QStringLiteral("AutoStartTime"), 1);
        entry->WriteInteger(QStringLiteral("AutoReconnectTime"), kReconnectSeconds);
        entry->GetSection(QStringLiteral("Converter"))->WriteFloat(QStringLiteral("Quality"), 4);
        const ConfigDocPtr streamer = entry->GetSection(QStringLiteral("Streamer"));
        streamer->WriteInteger(QStringLiteral("version"), 1);
        streamer->WriteString(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        streamer->WriteString(QStringLiteral("port"), QString::number(m_server.port()));
        streamer->WriteString(QStringLiteral("password"),
                              QLatin1String(IcecastServer::kSourcePassword));
        streamer->WriteString(QStringLiteral("mount"), QStringLiteral("/live.ogg"));
        streamer->WriteString(QStringLiteral("name"), QStringLiteral("Kelvo Test FM"));
        streamer->WriteString(QStringLiteral("description"), QStringLiteral("Tones all day"));
        streamer->WriteString(QStringLiteral("genre"), QStringLiteral("Testing"));
        streamer->WriteBool(QStringLiteral("metadata"), true);

        m_wrapper = std::make_unique<TEncoders_wrapper>(
            test::suiteRoot() + QStringLiteral("/plugins"), builtinEncoderPlugins(m_services),
            m_streamers, m_loop, [](int) { return std::make_unique<ManualSource>(); },
            [this](const QString& text) { m_log << text; });
        m_wrapper->Encoders().SetLogger(
            [this](const QString& text, const QString&, int) { m_log << text; });
        m_wrapper->Load(*qor);
    }

    IEncoder& encoder() { return *m_wrapper->Encoders().GetItem(0); }

    // Feeds audio and ticks the timer until done() or the time is up;
    // notes every status caption on the way.
    bool runUntil(int timeoutMs, const std::function<bool()>& done)
    {
        const auto feed = [this] {
            const QByteArray pcm = test::toneBlock(440, kBlockFrames, m_frame);
            m_frame += kBlockFrames;
            m_wrapper->Encoders().PipelineData(
                reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                static_cast<std::int32_t>(pcm.size()));
            return true;
        };
        return m_run.until(timeoutMs, feed, [&] {
            const QString caption = encoder().GetStatus();
            if (m_captions.isEmpty() || m_captions.last() != caption)
                m_captions << caption;
            return done();
        });
    }

    bool runUntilStatus(int timeoutMs, const QString& caption)
    {
        return runUntil(timeoutMs, [&] { return encoder().GetStatus() == caption; });
    }

    // A listener on the mount, kept while the encoder streams until its
    // copy holds marker followed by at least afterMarker bytes. No window
    // of its own: on a busy machine every step may take a while.
    QString listen(const QString& name, const QByteArray& marker, qsizetype afterMarker,
                   const std::function<void()>& whileListening)
    {
        const QString file = test::suiteRoot() + QLatin1Char('/') + name;
        // Only what this listener heard may count.
        QFile::remove(file);
        QProcess listener;
        listener.start(QStringLiteral("curl"),
                       {QStringLiteral("-s"), QStringLiteral("--max-time"),
                        QString::number(kPatienceMs / 1000), QStringLiteral("-o"), file,
                        QStringLiteral("http://127.0.0.1:%1/live.ogg").arg(m_server.port())});
        EXPECT_TRUE(listener.waitForStarted(5000));
        whileListening();
        const bool heard = runUntil(kPatienceMs, [&] {
            QFile copy(file);
            if (!copy.open(QIODevice::ReadOnly))
                return false;
            const QByteArray bytes = copy.readAll();
            const qsizetype at = bytes.lastIndexOf(marker);
            return at >= 0 && bytes.size() - at - marker.size() >= afterMarker;
        });
        EXPECT_TRUE(heard) << name.toStdString();
        listener.terminate();
        listener.waitForFinished(5000);
        return file;
    }

    // A listener's copy ends inside its last link: that missing end is the
    // one remark ogginfo may make.
    static void expectWholeStream(const QString& file, const test::ToolRun& info)
    {
        QStringList remarks;
        for (const QString& line : info.output.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("WARNING")) || line.contains(QLatin1String("ERROR")))
                remarks << line;
        const int links = int(info.output.count(QLatin1String("New logical stream")));
        EXPECT_GE(links, 1);
        EXPECT_TRUE(remarks.isEmpty() ||
                    remarks ==
                        QStringList(QStringLiteral("WARNING: EOS not set on stream %1").arg(links)))
            << info.output.toStdString();
        const QString wav = file + QStringLiteral(".wav");
        ASSERT_TRUE(test::oggdec(file, wav));
        EXPECT_NEAR(test::toneFrequency(wav), 440.0, 5.0);
    }

    IcecastServer m_server;
    SystemClock m_clock;
    ManualMainLoop m_loop;
    HttpWorker m_http{m_loop};
    StreamerFactory m_streamers{m_clock, m_http};
    OggSerialNumbers m_serials{Random(13)};
    test::ManualEncoderTimers m_timers;
    EncoderServices m_services{m_clock,   m_streamers,
                               m_serials, m_timers,
                               QString(), test::suiteRoot() + QStringLiteral("/archive")};
    std::shared_ptr<TConfigDoc_XML> m_settings = std::make_shared<TConfigDoc_XML>(QString());
    // Before the wrapper: its end stops a running encoder, which logs.
    QStringList m_log;
    std::unique_ptr<TEncoders_wrapper> m_wrapper;
    QStringList m_captions;
    std::int64_t m_frame = 0;
    test::RealTimeRun m_run{m_clock, m_timers, m_loop};
};

TEST_F(OggEncoderIcecastTest, StartsByItselfStreamsSongsAndReconnectsAfterTheServerReturns)
{
    ASSERT_EQ(m_wrapper->Encoders().Count(), 1);
    EXPECT_FALSE(encoder().IsActive());
    ASSERT_TRUE(runUntilStatus(kPatienceMs, QStringLiteral("Encoding")))
        << encoder().GetStatusText().toStdString() << m_server.errorLog().toStdString();
    const std::int64_t loggedIn = m_clock.nowMs();
    // The captions are polled, so a short state may pass unseen between two
    // polls; what is seen comes in this order and ends encoding.
    EXPECT_TRUE(inOrderWithin(m_captions, {"Idle", "Connecting", "Logging in", "Encoding"}))
        << m_captions.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(m_captions.first(), QStringLiteral("Idle"));
    EXPECT_EQ(m_captions.last(), QStringLiteral("Encoding"));

    const QString heard = listen(QStringLiteral("heard.ogg"), "Sine in A", kSomeAudio, [&] {
        QByteArray stats;
        runUntil(kPatienceMs, [&] {
            stats = m_server.stats();
            return stats.contains("<listeners>1</listeners>");
        });
        EXPECT_TRUE(stats.contains("<server_name>Kelvo Test FM</server_name>"))
            << stats.toStdString();
        EXPECT_TRUE(stats.contains("<genre>Testing</genre>"));
        EXPECT_TRUE(stats.contains("<ice-quality>4.00</ice-quality>"));
        runUntil(2000, [] { return false; });
        TSongInfo song(1, QString());
        song.SetArtist(QStringLiteral("Tone Artist"));
        song.SetTitle(QStringLiteral("Sine in A"));
        m_wrapper->Encoders().SongChange(song);
    });
    const test::ToolRun info = test::ogginfo(heard);
    expectWholeStream(heard, info);
    EXPECT_TRUE(info.output.contains(QLatin1String("ARTIST=Tone Artist")))
        << info.output.toStdString();
    EXPECT_TRUE(info.output.contains(QLatin1String("TITLE=Sine in A")));

    const auto linesWith = [this](const char* words) {
        return m_log.filter(QLatin1String(words)).size();
    };
    EXPECT_EQ(linesWith("Encoder started"), 1) << m_log.join('\n').toStdString();
    EXPECT_EQ(linesWith("Connected to server"), 1);
    // An outage after a session that lasted: a server that ends the session
    // at once is told otherwise.
    runUntil(kPatienceMs,
             [&] { return m_clock.nowMs() - loggedIn >= NetworkStreamer::kShortSessionMs; });
    m_server.stop();
    // The dropped streamer keeps its error until it connects again, so
    // the caption may say so instead of "Disconnected".
    m_captions.clear();
    ASSERT_TRUE(runUntil(kPatienceMs,
                         [&] {
                             const QString caption = encoder().GetStatus();
                             return caption == QLatin1String("Disconnected") ||
                                    caption == QLatin1String("Error");
                         }))
        << m_captions.join(QLatin1Char(',')).toStdString() << " "
        << encoder().GetStatusText().toStdString();
    // While the server is away the timer keeps trying.
    runUntil(kReconnectSeconds * 2000 + 500, [] { return false; });
    EXPECT_TRUE(encoder().IsActive());

    m_server.start();
    // The next attempt comes within the reconnect time, counted in ticks of
    // the encoder's timer.
    const int ticksAtReturn = m_run.ticks();
    ASSERT_TRUE(runUntil(kPatienceMs, [&] {
        const QString caption = encoder().GetStatus();
        return caption != QLatin1String("Disconnected") && caption != QLatin1String("Error");
    })) << encoder().GetStatusText().toStdString();
    EXPECT_LE(m_run.ticks() - ticksAtReturn, kReconnectSeconds);
    ASSERT_TRUE(runUntilStatus(kPatienceMs, QStringLiteral("Encoding")))
        << encoder().GetStatusText().toStdString();

    // The outage was told once, however many attempts it took, and so was
    // its end.
    EXPECT_EQ(linesWith(": Disconnected: "), 1) << m_log.join('\n').toStdString();
    EXPECT_EQ(linesWith("Reconnected to server"), 1) << m_log.join('\n').toStdString();

    // The server can only pass on a stream it recognised, which needs the
    // new login to begin with a stream's header pages; they carry the song
    // that is still playing, not the station's name.
    const QString again = listen(QStringLiteral("again.ogg"), "Sine in A", kSomeAudio, [] {});
    const test::ToolRun againInfo = test::ogginfo(again);
    expectWholeStream(again, againInfo);
    EXPECT_TRUE(againInfo.output.contains(QLatin1String("ARTIST=Tone Artist")))
        << againInfo.output.toStdString();
    EXPECT_FALSE(againInfo.output.contains(QLatin1String("ARTIST=Kelvo Test FM")));

    encoder().Stop();
    for (const QString& line : m_log)
        EXPECT_FALSE(line.contains(QLatin1String(IcecastServer::kSourcePassword)));
}

// A restart right after a stop (new settings taken while streaming) logs
// in once the server has the last stream's end: the mount is free again,
// not refused as taken by the stream that just ended.
TEST_F(OggEncoderIcecastTest, ARestartRightAfterAStopGetsTheMountBackAtOnce)
{
    ASSERT_TRUE(runUntilStatus(kPatienceMs, QStringLiteral("Encoding")))
        << encoder().GetStatusText().toStdString() << m_server.errorLog().toStdString();
    runUntil(1000, [] { return false; });
    for (int restart = 0; restart < 3; ++restart) {
        encoder().Stop();
        encoder().Start(DefaultPCMFormat);
        EXPECT_TRUE(runUntilStatus(kPatienceMs, QStringLiteral("Encoding")))
            << encoder().GetStatusText().toStdString() << m_log.join('\n').toStdString();
        runUntil(500, [] { return false; });
    }
    // Each login was taken at once: the server never said no.
    for (const QString& line : m_log.filter(QStringLiteral("127.0.0.1:")))
        EXPECT_TRUE(line.startsWith(QLatin1String("Connected to server"))) << line.toStdString();
}

// New settings taken while streaming (Encoders → Configure… → OK) stop the
// encoder and start it again with a new streamer, while the server is too
// busy to answer for a moment: the new login waits for the last stream's
// end, and the server never refuses the mount as still in use.
TEST_F(OggEncoderIcecastTest, NewSettingsWhileTheServerIsBusyTakeTheMountBackAtOnce)
{
    ASSERT_TRUE(runUntilStatus(kPatienceMs, QStringLiteral("Encoding")))
        << encoder().GetStatusText().toStdString() << m_server.errorLog().toStdString();
    runUntil(1000, [] { return false; });
    const ConfigDocPtr entry = m_settings->GetSection(QStringLiteral("Qor"))
                                   ->GetSection(QStringLiteral("Encoders"))
                                   ->GetSection(QStringLiteral("Encoder0"));
    for (int reload = 0; reload < 5; ++reload) {
        entry->GetSection(QStringLiteral("Converter"))
            ->WriteFloat(QStringLiteral("Quality"), reload % 2 ? 4 : 5);
        {
            m_server.pause();
            const std::shared_ptr<void> resume(nullptr, [&](void*) { m_server.resume(); });
            m_wrapper->Encoders().Reload(m_wrapper->Encoders().GetItem(0), *entry);
            runUntil(400, [] { return false; });
        }
        EXPECT_TRUE(runUntilStatus(kPatienceMs, QStringLiteral("Encoding")))
            << encoder().GetStatusText().toStdString() << m_log.join('\n').toStdString();
        runUntil(500, [] { return false; });
    }
    // Each login was taken at once: the server never said no.
    for (const QString& line : m_log.filter(QStringLiteral("127.0.0.1:")))
        EXPECT_TRUE(line.startsWith(QLatin1String("Connected to server"))) << line.toStdString();
}

} // namespace
} // namespace kelvo
