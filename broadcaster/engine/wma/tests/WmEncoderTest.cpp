/*
 * Tests TWMEncoder in two parts. The text helpers FormatHR and CheckHR, push-host normalisation
 * and script-command samples need no open writer. The fixture tests open a writer on a profile
 * with one audio stream and one script stream and write 50 ms tone blocks to it. They then check
 * the timing, the archive as ffprobe sees it, and that a failed Open leaves no port or writer
 * held. The network cases bind loopback ports, each one either taken free from the system or
 * deliberately occupied.
 */
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/engine/wma/TWMEncoder.h"
#include "broadcaster/engine/wma/WMUtils.h"
#include "broadcaster/engine/wma/tests/WmaTestTools.h"
#include "platform/core/Error.h"
#include "platform/winmedia/WmProfileManager.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(WmEncoderTextTest, ResultTextsNameTheReasonsAnOperatorCanActOn)
{
    // FormatHR adds a reason sentence after ". " for the results it knows, and gives other results
    // as the text plus hex with no leading zeros, so 1 prints as $1.
    const struct
    {
        std::uint32_t hr;
        const char* text;
        const char* expected;
    } cases[] = {
        {0x80070005, "Push error", "Push error. Access denied (hr=$80070005)"},
        // A text that ends its sentence is not given a second full stop.
        {0x80072EE6, "Push error.", "Push error. Invalid connection arguments. (hr=$80072ee6)"},
        {0xC00D0035, "Push error.", "Push error. Unable to connect to server. (hr=$c00d0035)"},
        {0xC00D0035, "Push error", "Push error. Unable to connect to server. (hr=$c00d0035)"},
        {0xC00D151A, "Push error",
         "Push error. Template publishing point is invalid. (hr=$c00d151a)"},
        {0x80004005, "Could not set profile on IWMWriter",
         "Could not set profile on IWMWriter (hr=$80004005)"},
        {0x1, "Odd", "Odd (hr=$1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatHR(c.hr, QLatin1String(c.text)), QLatin1String(c.expected)) << c.expected;
}

TEST(WmEncoderTextTest, OnlyFailureResultsRaise)
{
    // As with WMCheck, the success codes 0 and 1 pass.
    EXPECT_NO_THROW(CheckHR(0, QStringLiteral("fine")));
    EXPECT_NO_THROW(CheckHR(1, QStringLiteral("fine too")));
    try {
        // For this result the text is kept as given, followed by the lower-case hex.
        CheckHR(0xC00D0044, QStringLiteral("Network sink failed to open port no 8080"));
        FAIL() << "no exception";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(),
                  QStringLiteral("Network sink failed to open port no 8080 (hr=$c00d0044)"));
    }
}

TEST(WmEncoderTextTest, APushHostGetsASchemeAndOneFinalSlash)
{
    ManualClock clock;
    TWMEncoder writer(clock);
    const std::pair<const char*, const char*> cases[] = {
        {"media.example:8080", "http://media.example:8080/"},
        {"media.example/", "http://media.example/"},
        {"http://media.example:8080/", "http://media.example:8080/"},
        {"HTTP://Media.Example", "HTTP://Media.Example/"},
        {"mms://media.example", "mms://media.example/"},
    };
    for (auto [given, expected] : cases) {
        writer.SetPushHost(QLatin1String(given));
        EXPECT_EQ(writer.PushHost(), QLatin1String(expected)) << given;
    }
    // The display URL drops everything up to the @ and ends in the mount, with no doubled slash.
    writer.SetPushHost(QStringLiteral("user:secret@media.example"));
    writer.PushMount = QStringLiteral("live");
    EXPECT_EQ(writer.PushDisplayUrl(), QStringLiteral("http://media.example/live"));
}

TEST(WmEncoderTextTest, AScriptCommandIsTypeAndCommandEachEndedByAZeroCharacter)
{
    const QByteArray sample =
        ScriptCommandSample(QStringLiteral("CAPTION"), QStringLiteral("Hello"));
    // Seven characters of type and five of command at two bytes each, plus two bytes for each zero
    // character: 2 × 12 + 4 = 28.
    ASSERT_EQ(sample.size(), 2 * (7 + 5) + 4);
    EXPECT_EQ(sample, QByteArray("C\0A\0P\0T\0I\0O\0N\0\0\0H\0e\0l\0l\0o\0\0\0", 28));
}

class WmEncoderTest : public testing::Test
{
protected:
    WmEncoderTest()
    {
        // Each test starts from an empty folder, so files left by an earlier run cannot satisfy a
        // check.
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
    }

    WmProfilePtr audioAndScriptProfile()
    {
        WmProfilePtr profile = WMLoadDefaultProfile(m_manager);
        // Adds the script stream that WriteScriptCommand writes to; it follows the audio stream in
        // the profile.
        WMAddScriptStream(*profile, 1000, 1000);
        return profile;
    }

    void configure(TWMEncoder& writer, WmProfilePtr profile = nullptr)
    {
        // When no profile is given, a fresh audio-and-script profile is made for each writer.
        writer.Profile = profile ? profile : audioAndScriptProfile();
        writer.Author = QStringLiteral("Kelvo Radio");
        writer.Title = QStringLiteral("Morning Show");
        writer.Copyright = QStringLiteral("(c) 2026 Kelvo");
    }

    void writeTone(TWMEncoder& writer, int blocks)
    {
        for (int i = 0; i < blocks; ++i) {
            // 2205 frames is 50 ms at 44100 Hz; m_frame counts the frames fed so far and is passed
            // to toneBlock for each new block.
            const QByteArray pcm = test::toneBlock(440, 2205, m_frame);
            m_frame += 2205;
            writer.WritePCM(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                            static_cast<std::int32_t>(pcm.size()));
        }
    }

    ManualClock m_clock;
    WmProfileManager m_manager;
    const QString m_folder = test::suiteRoot() + QStringLiteral("/wm");
    std::int64_t m_frame = 0;
};

TEST_F(WmEncoderTest, AFileOnlyWriterFeedsTheAudioInputAndTimesByTheBytes)
{
    TWMEncoder writer(m_clock);
    configure(writer);
    writer.ArchiveFile = m_folder + QStringLiteral("/take.wma");
    writer.Open(DefaultPCMFormat);
    ASSERT_TRUE(writer.Active()) << writer.LastError().toStdString();
    EXPECT_EQ(writer.AudioInputs(), std::vector<int>{0});
    // Inputs follow the profile's stream order, so audio is at 0 and the script at 1.
    EXPECT_EQ(writer.ScriptInput(), std::optional<int>(1));
    EXPECT_EQ(writer.SampleTime(), 0.0);

    writeTone(writer, 1);
    // Sample time is in 100 ns units. One block of 2205 stereo 16-bit frames is 8820 bytes, or 50
    // ms, giving 500000; after 40 blocks it is 2 s, or 20000000.
    EXPECT_EQ(writer.SampleTime(), 500000.0) << "8820 bytes at 44100 Hz, 16 bits, stereo";
    writer.WriteScriptCommand(QStringLiteral("CAPTION"), QStringLiteral("Hello"));
    EXPECT_EQ(writer.SampleTime(), 500000.0) << "a script command takes no time";
    writeTone(writer, 39);
    EXPECT_EQ(writer.SampleTime(), 20000000.0);
    writer.Close();
    EXPECT_FALSE(writer.Active());
    EXPECT_TRUE(writer.LastError().isEmpty());

    // Close has finished the archive, so it can be probed for its streams and its tags.
    const QJsonObject probe = test::ffprobeJson(
        {QStringLiteral("-show_streams"), QStringLiteral("-show_format")}, writer.ArchiveFile);
    const QJsonArray streams = probe[QLatin1String("streams")].toArray();
    // The script stream shows up as a data stream.
    ASSERT_EQ(streams.size(), 2) << "audio and script";
    EXPECT_EQ(streams[0].toObject()[QLatin1String("codec_type")].toString(),
              QStringLiteral("audio"));
    EXPECT_EQ(streams[1].toObject()[QLatin1String("codec_type")].toString(),
              QStringLiteral("data"));
    const QJsonObject tags =
        probe[QLatin1String("format")].toObject()[QLatin1String("tags")].toObject();
    // ffmpeg names the author "artist".
    EXPECT_EQ(tags[QLatin1String("artist")].toString(), QStringLiteral("Kelvo Radio"));
    EXPECT_EQ(tags[QLatin1String("title")].toString(), QStringLiteral("Morning Show"));
    EXPECT_EQ(tags[QLatin1String("copyright")].toString(), QStringLiteral("(c) 2026 Kelvo"));
}

TEST_F(WmEncoderTest, NothingIsWrittenWhileNotOpen)
{
    // A writer that was never opened ignores PCM and script commands, records no error and can
    // still be closed.
    TWMEncoder writer(m_clock);
    writeTone(writer, 2);
    writer.WriteScriptCommand(QStringLiteral("CAPTION"), QStringLiteral("x"));
    EXPECT_FALSE(writer.Active());
    EXPECT_TRUE(writer.LastError().isEmpty());
    EXPECT_NO_THROW(writer.Close());
}

TEST_F(WmEncoderTest, AnOpenThatFailsHalfWayReleasesThePortAndTheWriter)
{
    // All cases share one port, so a writer that failed must have released it for the next writer
    // to open on it.
    const std::uint16_t port = test::freeLoopbackPort();
    const struct
    {
        const char* cause;
        std::function<void(TWMEncoder&)> spoil;
        const char* error;
        const char* hr;
    } cases[] = {
        {"an archive in a missing folder",
         [this](TWMEncoder& w) { w.ArchiveFile = m_folder + QStringLiteral("/missing/take.wma"); },
         "BeginWriting on IWMWriter failed: Cannot create the archive file", "(hr=$80004005)"},
        {"a profile no codec can make",
         [this](TWMEncoder& w) {
             WmProfilePtr profile = WMLoadDefaultProfile(m_manager);
             // The changed format tag leaves an audio stream that no codec can make, so setting
             // the profile fails.
             WMFindAudioStream(*profile)->wave.formatTag = 0x162;
             w.Profile = profile;
         },
         "Could not set profile on IWMWriter: WMA Pro, 44.1 kHz, stereo, 64 kbit/s cannot be made",
         "(hr=$c00d0bc2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        TWMEncoder writer(m_clock);
        configure(writer);
        writer.Outputs = TWMEncoder::kNetwork;
        writer.PullAddress = QStringLiteral("127.0.0.1");
        writer.Port = port;
        c.spoil(writer);
        try {
            writer.Open(DefaultPCMFormat);
            FAIL() << "no exception";
        } catch (const Error& e) {
            // Only the start and the end are compared, so each case's expected text and result
            // must appear there.
            EXPECT_TRUE(e.text().startsWith(QLatin1String(c.error))) << e.text().toStdString();
            EXPECT_TRUE(e.text().endsWith(QLatin1String(c.hr))) << e.text().toStdString();
        }
        EXPECT_FALSE(writer.Active());
        EXPECT_FALSE(writer.IsOpen());

        // A fresh writer opening on the same port shows that the failed one let go of both the
        // port and its writer.
        TWMEncoder next(m_clock);
        configure(next);
        next.Outputs = TWMEncoder::kNetwork;
        next.PullAddress = QStringLiteral("127.0.0.1");
        next.Port = port;
        EXPECT_NO_THROW(next.Open(DefaultPCMFormat));
        EXPECT_TRUE(next.Active());
        next.Close();
    }
}

TEST_F(WmEncoderTest, APortInUseIsNamed)
{
    // The listener holds the port, so the writer's network sink cannot bind it, and the error must
    // name the port and the system's reason.
    test::SilentListener taken;
    ASSERT_NE(taken.port(), 0);
    TWMEncoder writer(m_clock);
    configure(writer);
    writer.Outputs = TWMEncoder::kNetwork;
    writer.PullAddress = QStringLiteral("127.0.0.1");
    writer.Port = taken.port();
    try {
        writer.Open(DefaultPCMFormat);
        FAIL() << "no exception";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(),
                  QStringLiteral("Network sink failed to open port no %1: Address already "
                                 "in use (hr=$c00d0044)")
                      .arg(taken.port()));
    }
    EXPECT_FALSE(writer.IsOpen());
}

} // namespace
} // namespace kelvo
