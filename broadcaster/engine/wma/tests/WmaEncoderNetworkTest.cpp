/*
 * Runs the whole WMA encoder with its pull output on a loopback port, plays that output with
 * ffmpeg clients, and feeds a 440 Hz tone in real time. The fixture builds the encoder's services
 * from a manual clock, main loop and timers. It keeps the settings in an XML document and records
 * only failure-level log lines. Each Listener records a fixed number of seconds to WAV, so the
 * test can check both the client limit and that the tone came through.
 */
#include "broadcaster/engine/encoder/tests/ManualEncoderTimers.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/engine/wma/TEncoder_wma.h"
#include "broadcaster/engine/wma/tests/WmaTestTools.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "platform/core/MainLoop.h"
#include "testsupport/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace kelvo {
namespace {

constexpr int kBlockFrames = 2205; // 50 ms

// A player of the pull output: ffmpeg saving some seconds of it as WAV.
class Listener
{
public:
    Listener(std::uint16_t port, int seconds, const QString& wavFile) : m_wavFile(wavFile)
    {
        // Output and errors are merged, so output() shows ffmpeg's messages when a check fails.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // -t limits the recording to the given seconds, and -y overwrites a WAV left from an
        // earlier run.
        m_process.start(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                         QStringLiteral("-i"), QStringLiteral("mmsh://127.0.0.1:%1/").arg(port),
                         QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:a"),
                         QStringLiteral("pcm_s16le"), wavFile});
    }

    ~Listener()
    {
        // A listener still running at the end is killed, so no ffmpeg process outlives the test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool finished()
    {
        // Waiting one millisecond lets QProcess notice an exit that has not yet been processed.
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(1);
    }
    int exitCode() const
    {
        // A crashed or killed process counts as -1, so it is never taken for success.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QString output() { return QString::fromUtf8(m_process.readAll()); }
    const QString& wavFile() const { return m_wavFile; }

private:
    QProcess m_process;
    QString m_wavFile;
};

class WmaEncoderNetworkTest : public testing::Test
{
protected:
    WmaEncoderNetworkTest()
    {
        // Clears the suite folder so that WAV files from an earlier run cannot be read.
        QDir(test::suiteRoot()).removeRecursively();
        QDir().mkpath(test::suiteRoot());
        m_section = m_document->GetSection(QStringLiteral("Encoder0"));
        m_encoder = std::make_shared<TEncoder_wma>(m_services);
        // Failures only: starts and stops are told as notices.
        m_encoder->SetLogger([this](const QString& text, const QString&, int level) {
            if (level == 0)
                m_log << text;
        });
    }

    ConfigDocPtr converterSection() { return m_section->GetSection(QStringLiteral("Converter")); }

    // Feeds the encoder in real time, one 50 ms block at a time, until done
    // or the time is up.
    bool feedUntil(int timeoutMs, const std::function<bool()>& done)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        const std::int64_t startFrame = m_frame;
        while (elapsed.elapsed() < timeoutMs) {
            // Sends blocks while the audio already sent, in milliseconds, is not ahead of the
            // elapsed time, so feeding stays up to one block ahead. At 0 ms the first block goes,
            // since 0 <= 0; at 60 ms the 50 ms already sent is not ahead, so a second block goes.
            while ((m_frame - startFrame) * 1000 / 44100 <= elapsed.elapsed()) {
                const QByteArray pcm = test::toneBlock(440, kBlockFrames, m_frame);
                m_frame += kBlockFrames;
                m_encoder->Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                                  static_cast<std::int32_t>(pcm.size()));
            }
            // done is checked after each round of feeding; returning false means the time ran out.
            if (done())
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    ManualClock m_clock;
    ManualMainLoop m_loop;
    HttpWorker m_http{m_loop};
    StreamerFactory m_streamers{m_clock, m_http};
    OggSerialNumbers m_serials{Random(9)};
    test::ManualEncoderTimers m_timers;
    // Members are built in declaration order, so the clock, streamers, serials and timers declared
    // above already exist when the services take them.
    EncoderServices m_services{m_clock,  m_streamers, m_serials,
                               m_timers, QString(),   test::suiteRoot()};
    std::shared_ptr<TConfigDoc_XML> m_document = std::make_shared<TConfigDoc_XML>(QString());
    ConfigDocPtr m_section;
    // Before the encoder: its end stops it if still running, which logs.
    QStringList m_log;
    std::shared_ptr<TEncoder_wma> m_encoder;
    std::int64_t m_frame = 0;
};

TEST_F(WmaEncoderNetworkTest, TwoListenersHearTheLiveStreamAndAThirdIsRefused)
{
    const ConfigDocPtr converter = converterSection();
    // Pull output on loopback with room for two clients; Load reads these settings from the
    // Converter subsection.
    converter->WriteBool(QStringLiteral("UsePull"), true);
    converter->WriteString(QStringLiteral("Pull_Address"), QStringLiteral("127.0.0.1"));
    converter->WriteInteger(QStringLiteral("Pull_Port"), test::freeLoopbackPort());
    converter->WriteInteger(QStringLiteral("Pull_MaxClients"), 2);
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    const TWMEncoder& writer = m_encoder->converter().writer();
    ASSERT_TRUE(writer.Active()) << m_encoder->GetStatusText().toStdString();
    ASSERT_NE(writer.Port, 0u);

    const QString folder = test::suiteRoot();
    Listener first(writer.Port, 4, folder + QStringLiteral("/first.wav"));
    Listener second(writer.Port, 4, folder + QStringLiteral("/second.wav"));
    // Both listeners must be connected before the third one starts, and their output is shown if
    // this fails.
    ASSERT_TRUE(feedUntil(20000, [&] { return writer.PullClientCount() == 2; }))
        << first.output().toStdString() << second.output().toStdString();

    Listener third(writer.Port, 1, folder + QStringLiteral("/third.wav"));
    ASSERT_TRUE(feedUntil(20000, [&] { return third.finished(); }));
    // The refused third ffmpeg exits with a nonzero code, and the count stays at two.
    EXPECT_NE(third.exitCode(), 0) << "a third listener is over the maximum";
    EXPECT_EQ(writer.PullClientCount(), 2);

    // Each of the two records 4 s, so feeding goes on until both have written their WAV files.
    ASSERT_TRUE(feedUntil(30000, [&] { return first.finished() && second.finished(); }));
    m_encoder->Stop();
    for (Listener* listener : {&first, &second}) {
        EXPECT_EQ(listener->exitCode(), 0) << listener->output().toStdString();
        // Each recording must be within 5 Hz of the 440 Hz tone that was fed.
        EXPECT_NEAR(test::toneFrequency(listener->wavFile()), 440.0, 5.0);
    }
    // The logger kept only failures, so an empty log means that none occurred, the Stop included.
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace kelvo
