/*
 * Runs the plain MP3 encoder end to end against a private icecast2 server. The fixture writes
 * station settings and loads them into the encoder, and the one test then drives the encoder's
 * timer and audio in real time until each stage is seen. Audio goes in through runUntil as 100 ms
 * blocks of two continuous tones, and the encoder's status is polled on every check. The test
 * waits for the encoder to report Encoding and for the server to list the mount, then starts a
 * curl listener, sends a song change and waits for the server's title. The captured stream is
 * checked for an ID3v2 artist frame, then decoded with mpg123 and its two tones measured.
 */
#include "broadcaster/engine/encoder/tests/ManualEncoderTimers.h"
#include "broadcaster/engine/encoder/tests/RealTimeRun.h"
#include "broadcaster/engine/mp3/TEncoder_mp3_plain.h"
#include "broadcaster/engine/mp3/tests/Mp3TestTools.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/model/SongTemplates.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/IcecastServer.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::IcecastServer;

// 4410 frames at the 44100 Hz the tones are made at; each block is 17640 bytes of 16-bit stereo.
constexpr int kBlockFrames = 4410; // 100 ms

// The MP3 encoder as a station runs it: started by its timer, streaming
// two tones in real time to a private icecast2's Shoutcast socket, song tags
// in the stream, titles to the server.
class Mp3EncoderShoutcastTest : public testing::Test
{
protected:
    // Settings must be written before Load, which takes them in: AutoStart with AutoStartTime 1
    // lets the manual timers start the encoder, and the streamer points at the server's own port
    // and source password.
    Mp3EncoderShoutcastTest()
    {
        const ConfigDocPtr section = m_settings->GetSection(QStringLiteral("Encoder0"));
        section->WriteInteger(QStringLiteral("ServerType"), 0);
        section->WriteBool(QStringLiteral("AutoStart"), true);
        section->WriteInteger(QStringLiteral("AutoStartTime"), 1);
        section->WriteBool(QStringLiteral("EmbedID3v2"), true);
        const ConfigDocPtr converter = section->GetSection(QStringLiteral("Converter"));
        converter->WriteInteger(QStringLiteral("BitRate"), 128000);
        const ConfigDocPtr streamer = section->GetSection(QStringLiteral("Streamer0"));
        streamer->WriteString(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        streamer->WriteString(QStringLiteral("port"), QString::number(m_server.port()));
        streamer->WriteString(QStringLiteral("password"),
                              QLatin1String(IcecastServer::kSourcePassword));
        streamer->WriteString(QStringLiteral("name"), QStringLiteral("Kelvo MP3 FM"));
        // Only the message text is kept; the test later checks that no logged line carries the
        // source password.
        m_encoder.SetLogger([this](const QString& text, const QString&, int) { m_log << text; });
        m_encoder.SetIndex(4);
        m_encoder.Load(*section);
    }

    // Feeds audio and ticks the timer until done() or the time is up.
    bool runUntil(int timeoutMs, const std::function<bool()>& done)
    {
        // Returns false while the encoder is inactive, so no audio is pushed before the timer has
        // started it; m_frame keeps the tone phase continuous across blocks.
        const auto feed = [this] {
            if (!m_encoder.IsActive())
                return false;
            const QByteArray pcm = test::twoToneBlock(kBlockFrames, m_frame);
            m_frame += kBlockFrames;
            m_encoder.Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                             std::int32_t(pcm.size()));
            return true;
        };
        return m_run.until(timeoutMs, feed, [&] {
            m_encoder.GetStatus();
            return done();
        });
    }

    IcecastServer m_server{QStringLiteral("/live")};
    SystemClock m_clock;
    ManualMainLoop m_loop;
    HttpWorker m_http{m_loop};
    StreamerFactory m_streamers{m_clock, m_http};
    OggSerialNumbers m_serials{Random(5)};
    test::ManualEncoderTimers m_timers;
    EncoderServices m_services{m_clock,
                               m_streamers,
                               m_serials,
                               m_timers,
                               QStringLiteral(KELVO_DRIVER_FOLDER),
                               test::suiteRoot() + QStringLiteral("/archive")};
    std::shared_ptr<TConfigDoc_XML> m_settings = std::make_shared<TConfigDoc_XML>(QString());
    // Before the encoder: its end stops it if still running, which logs.
    QStringList m_log;
    // Built from m_services, so every member the services refer to is declared, and constructed,
    // above it.
    TEncoder_mp3_plain m_encoder{m_services};
    std::int64_t m_frame = 0;
    test::RealTimeRun m_run{m_clock, m_timers, m_loop};
};

TEST_F(Mp3EncoderShoutcastTest, AListenerHearsTheTonesAndTheServerShowsTheSong)
{
    // Up to 15 s is allowed for the timer to start the encoder and for it to connect and report
    // Encoding.
    ASSERT_TRUE(runUntil(15000, [&] { return m_encoder.GetStatus() == "Encoding"; }))
        << m_encoder.GetStatusText().toStdString() << m_server.errorLog().toStdString();
    // top -H and a stack dump say whose socket thread is busy.
    const QStringList threads = test::threadNames();
    // The enc4 prefix matches the SetIndex(4) given in the fixture.
    EXPECT_TRUE(threads.contains(QStringLiteral("enc4-socket"))) << threads.join(',').toStdString();
    EXPECT_TRUE(threads.contains(QStringLiteral("http-worker")));
    // The server lists the mount once it has taken the source's first audio.
    ASSERT_TRUE(runUntil(8000, [&] {
        return m_server.mountValue(QStringLiteral("/live"), QStringLiteral("server_name")) ==
               QStringLiteral("Kelvo MP3 FM");
    }));
    const QString heard = test::suiteRoot() + QStringLiteral("/heard.mp3");
    QProcess listener;
    listener.start(QStringLiteral("curl"),
                   {"-s", "--max-time", "5", "-o", heard,
                    QStringLiteral("http://127.0.0.1:%1/live").arg(m_server.port())});
    ASSERT_TRUE(listener.waitForStarted(5000));
    // A done check that never holds just feeds 1.5 s of audio, giving curl time to connect and
    // receive before the song change.
    runUntil(1500, [] { return false; });
    const SongInfoPtr song = ParseSongInfo(
        QStringLiteral("&artist=Tone%20Artist&title=Two%20Tones&picture=a.jpg"), QLatin1Char('&'));
    AddDerivedSongFields(*song);
    m_encoder.SongChange(*song);
    EXPECT_TRUE(runUntil(8000, [&] {
        return m_server.mountValue(QStringLiteral("/live"), QStringLiteral("title")) ==
               QStringLiteral("Tone Artist - Two Tones");
    }));
    // curl ends by itself at its five-second limit, and the wait lets that happen.
    EXPECT_TRUE(runUntil(8000, [&] {
        return listener.waitForFinished(0) || listener.state() == QProcess::NotRunning;
    }));
    m_encoder.Stop();

    const QByteArray bytes = test::fileBytes(heard);
    // TPE1 is the ID3v2 artist frame, so the song tag reached the listener inside the stream.
    EXPECT_TRUE(bytes.contains("TPE1")) << bytes.size();
    const test::ToolRun check = test::runTool(QStringLiteral("mpg123"), {"-t", heard});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    const QString wav = heard + QStringLiteral(".wav");
    ASSERT_EQ(test::runTool(QStringLiteral("mpg123"), {"-q", "-w", wav, heard}).exitCode, 0);
    const test::DecodedWav decoded = test::analyseWav(wav);
    ASSERT_EQ(decoded.channels, 2);
    // Left and right carry the 440 Hz and 1000 Hz that twoToneBlock makes; 5 Hz of slack allows
    // for the zero-crossing estimate.
    EXPECT_NEAR(decoded.tones[0].hz, 440.0, 5.0);
    EXPECT_NEAR(decoded.tones[1].hz, 1000.0, 5.0);
    for (const QString& line : m_log)
        EXPECT_FALSE(line.contains(QLatin1String(IcecastServer::kSourcePassword)));
}

} // namespace
} // namespace kelvo
