/*
 * Tests TEncoder_ogg against a hand-stepped clock, main loop and timer set, so auto start and
 * reconnection move only when a test calls tick. The fixture empties the suite folder, starts from
 * a section marked NoServer, and collects every level-0 log line as a failure. Each test then
 * writes keys, calls Load, starts or waits for a start, feeds tone through encodeTone, and checks
 * logs, status, timers or the archive. Archives are checked with ogginfo and oggdec.
 */
#include "broadcaster/engine/encoder/tests/ManualEncoderTimers.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/TEncoder_ogg.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/model/TSongInfo.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "testsupport/LoopbackPeer.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

constexpr int kBlockFrames = 4410; // 100 ms

class OggEncoderTest : public testing::Test
{
protected:
    OggEncoderTest()
    {
        // Each test starts from an empty suite folder, so archives and wav files left by an
        // earlier test cannot pass for this one's.
        QDir(test::suiteRoot()).removeRecursively();
        QDir().mkpath(test::suiteRoot());
        m_section = m_document->GetSection(QStringLiteral("Encoder0"));
        // No server connection by default; tests that need one write NoServer back to false.
        m_section->WriteBool(QStringLiteral("NoServer"), true);
        m_encoder = std::make_shared<TEncoder_ogg>(m_services);
        // Only level-0 lines are kept, so m_failures counts the errors the encoder logged and
        // nothing else.
        m_encoder->SetLogger([this](const QString& text, const QString&, int level) {
            if (level == 0)
                m_failures << text;
        });
    }

    // A relative fileName ends up under m_archive, where the first test reads songs.ogg from.
    void archiveTo(const QString& fileName)
    {
        m_section->WriteBool(QStringLiteral("MustArchiveStream"), true);
        m_section->GetSection(QStringLiteral("FileSink"))
            ->WriteString(QStringLiteral("Filename"), fileName);
    }

    // Each block is 100 ms. m_frame carries on across calls, so the sine stays continuous: after
    // encodeTone(10) the next block starts at frame 44100.
    void encodeTone(int blocks)
    {
        for (int i = 0; i < blocks; ++i) {
            const QByteArray pcm = test::toneBlock(440, kBlockFrames, m_frame);
            m_frame += kBlockFrames;
            // Encode takes a byte count: 4410 frames of 4 bytes make 17640 bytes per block.
            m_encoder->Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                              static_cast<std::int32_t>(pcm.size()));
        }
    }

    void songChange(const QString& artist, const QString& title)
    {
        TSongInfo song(1, QString());
        song.SetArtist(artist);
        song.SetTitle(title);
        m_encoder->SongChange(song);
    }

    // Members are built in declaration order, and m_http, m_streamers and m_services are built
    // from members above them, so this order must hold.
    ManualClock m_clock;
    ManualMainLoop m_loop;
    HttpWorker m_http{m_loop};
    StreamerFactory m_streamers{m_clock, m_http};
    OggSerialNumbers m_serials{Random(9)};
    test::ManualEncoderTimers m_timers;
    const QString m_archive = test::suiteRoot() + QStringLiteral("/archive");
    EncoderServices m_services{m_clock, m_streamers, m_serials, m_timers, QString(), m_archive};
    std::shared_ptr<TConfigDoc_XML> m_document = std::make_shared<TConfigDoc_XML>(QString());
    ConfigDocPtr m_section;
    // Held by shared_ptr so a test can destroy the encoder early with reset and check what its
    // destructor leaves behind.
    std::shared_ptr<TEncoder_ogg> m_encoder;
    QStringList m_failures;
    // The next tone frame, shared by every encodeTone call in a test.
    std::int64_t m_frame = 0;
};

TEST_F(OggEncoderTest, WithoutAServerEverySongChangeStartsALinkWithTheSongsComments)
{
    archiveTo(QStringLiteral("songs.ogg"));
    m_encoder->Load(*m_section);
    // No Converter keys were written, so this is the format that the loaded defaults report.
    EXPECT_EQ(m_encoder->GetFormat(), QStringLiteral("Ogg: 64kb/s (Quality 0.00), 44kHz, Stereo"));
    m_encoder->Start(DefaultPCMFormat);
    encodeTone(10);
    songChange(QStringLiteral("First Artist"), QStringLiteral("First Song"));
    encodeTone(10);
    songChange(QStringLiteral("Second Artist"), QStringLiteral("Second Song"));
    encodeTone(10);
    m_encoder->Stop();
    EXPECT_TRUE(m_failures.isEmpty()) << m_failures.join(QLatin1Char('\n')).toStdString();

    const QString file = m_archive + QStringLiteral("/songs.ogg");
    const test::ToolRun run = test::ogginfo(file);
    const QString info = run.output;
    EXPECT_EQ(run.exitCode, 0) << info.toStdString();
    // Collects the trimmed ARTIST= lines in the order ogginfo prints them, one per link that
    // carries comments.
    const QStringList artists = [&] {
        QStringList found;
        for (const QString& line : info.split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(QLatin1String("ARTIST=")))
                found << line.trimmed();
        return found;
    }();
    // The stream opened at start held no audio when the first block came,
    // so it never went out; the station's comments come first.
    EXPECT_EQ(artists, QStringList({"ARTIST=NA", "ARTIST=First Artist", "ARTIST=Second Artist"}))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QLatin1String("TITLE=Unknown")));
    EXPECT_TRUE(info.contains(QLatin1String("TITLE=Second Song")));
    const QString wav = test::suiteRoot() + QStringLiteral("/songs.wav");
    ASSERT_TRUE(test::oggdec(file, wav));
    EXPECT_NEAR(test::toneFrequency(wav), 440.0, 5.0);
}

TEST_F(OggEncoderTest, AutoStartComesOnTheConfiguredTickAndAStopIsFinal)
{
    m_section->WriteBool(QStringLiteral("AutoStart"), true);
    m_section->WriteInteger(QStringLiteral("AutoStartTime"), 5);
    m_encoder->Load(*m_section);
    // Load alone, with AutoStart on, leaves exactly one timer running.
    EXPECT_EQ(m_timers.running(), 1);
    // With AutoStartTime 5 the start comes on the fifth tick; ticks 1 to 4 leave the encoder idle.
    for (int tick = 1; tick <= 4; ++tick) {
        m_timers.tick();
        EXPECT_FALSE(m_encoder->IsActive()) << "tick " << tick;
    }
    m_timers.tick();
    EXPECT_TRUE(m_encoder->IsActive());
    EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Encoding"));

    // After an explicit Stop, thirty more ticks bring no restart.
    m_encoder->Stop();
    for (int tick = 0; tick < 30; ++tick)
        m_timers.tick();
    EXPECT_FALSE(m_encoder->IsActive());
}

TEST_F(OggEncoderTest, AFailedAutoStartIsUndoneLoggedOnceAndRetriedAfterTheReconnectTime)
{
    const QString folder = test::suiteRoot() + QStringLiteral("/not-yet");
    // The archive's folder does not exist yet, so the auto start cannot open its file and fails.
    archiveTo(folder + QStringLiteral("/take.ogg"));
    m_section->WriteBool(QStringLiteral("AutoStart"), true);
    m_section->WriteInteger(QStringLiteral("AutoStartTime"), 1);
    m_section->WriteInteger(QStringLiteral("AutoReconnectTime"), 4);
    m_encoder->Load(*m_section);

    // AutoStartTime 1: the first tick tries and fails, logs one failure naming take.ogg, and
    // leaves the status Idle.
    m_timers.tick();
    EXPECT_FALSE(m_encoder->IsActive());
    ASSERT_EQ(m_failures.size(), 1);
    EXPECT_TRUE(m_failures.first().contains(QLatin1String("take.ogg")))
        << m_failures.first().toStdString();
    EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Idle"));
    // AutoReconnectTime 4: three more ticks bring no attempt, and the fourth brings the second
    // failure.
    for (int tick = 1; tick < 4; ++tick)
        m_timers.tick();
    EXPECT_EQ(m_failures.size(), 1) << "no new attempt before the reconnect time";
    m_timers.tick();
    EXPECT_EQ(m_failures.size(), 2);

    // With the folder in place, the next attempt comes four ticks later again, succeeds, and logs
    // no new failure.
    QDir().mkpath(folder);
    for (int tick = 1; tick < 4; ++tick)
        m_timers.tick();
    EXPECT_FALSE(m_encoder->IsActive());
    m_timers.tick();
    EXPECT_TRUE(m_encoder->IsActive());
    EXPECT_EQ(m_failures.size(), 2);
    encodeTone(5);
    m_encoder->Stop();
    const test::ToolRun info = test::ogginfo(folder + QStringLiteral("/take.ogg"));
    EXPECT_EQ(info.exitCode, 0) << info.output.toStdString();
}

TEST_F(OggEncoderTest, AnUnknownIcecastVersionIsRefusedOnceNotAtEveryBlock)
{
    m_section->WriteBool(QStringLiteral("NoServer"), false);
    const ConfigDocPtr streamer = m_section->GetSection(QStringLiteral("Streamer"));
    // Version 2 is refused before any connection. The test checks that 40 rounds of blocks and
    // timer ticks log that refusal once, and that it shows as the status text.
    streamer->WriteInteger(QStringLiteral("version"), 2);
    streamer->WriteString(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    const QString refusal =
        QStringLiteral("IceCast: Invalid Icecast server type (version 2); not connecting.");
    // Blocks poll the streamer; the timer's reconnection attempts meet the
    // same settings again.
    for (int second = 0; second < 40; ++second) {
        encodeTone(10);
        m_timers.tick();
    }
    EXPECT_EQ(m_failures, QStringList{refusal});
    EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Error"));
    EXPECT_EQ(m_encoder->GetStatusText(), refusal);
    m_encoder->Stop();
}

// One case of Converter settings: Mode and the three bitrates written to the Converter section.
struct FailingConverter
{
    int mode;
    int minimum;
    int nominal;
    int maximum;
};

// Settings the window offers that the Vorbis library refuses: the encoder
// cannot encode, so no server gets a login its listeners would hear nothing
// on, and no archive is opened. The reason is told once, however often the
// timer comes round, and the status shows it.
TEST_F(OggEncoderTest, AnEncoderWhoseConverterFailsNeverLogsIn)
{
    // Mode 2 with all bitrates zero, and mode 1 with a minimum of 500 above the nominal and
    // maximum of 8.
    const FailingConverter cases[] = {{2, 0, 0, 0}, {1, 500, 8, 8}};
    for (const FailingConverter& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", nominal " << c.nominal);
        test::LoopbackListener server;
        // The encoder and the section carry over between cases, so only the collected failures are
        // reset here.
        m_failures.clear();
        m_section->WriteBool(QStringLiteral("NoServer"), false);
        archiveTo(QStringLiteral("take.ogg"));
        m_section->WriteInteger(QStringLiteral("AutoReconnectTime"), 2);
        const ConfigDocPtr streamer = m_section->GetSection(QStringLiteral("Streamer"));
        streamer->WriteInteger(QStringLiteral("version"), 1);
        streamer->WriteString(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        streamer->WriteString(QStringLiteral("port"), QString::number(server.port()));
        const ConfigDocPtr converter = m_section->GetSection(QStringLiteral("Converter"));
        converter->WriteInteger(QStringLiteral("Mode"), c.mode);
        converter->WriteInteger(QStringLiteral("MinBitrate"), c.minimum);
        converter->WriteInteger(QStringLiteral("NomBitrate"), c.nominal);
        converter->WriteInteger(QStringLiteral("MaxBitrate"), c.maximum);
        QStringList started;
        // The logger is replaced so that any line announcing a start is caught as well; none may
        // appear.
        m_encoder->SetLogger([&](const QString& text, const QString&, int level) {
            if (level == 0)
                m_failures << text;
            if (text.startsWith(QLatin1String("Encoder started")))
                started << text;
        });
        m_encoder->Load(*m_section);
        m_encoder->Start(DefaultPCMFormat);
        for (int second = 0; second < 6; ++second) {
            encodeTone(10);
            m_timers.tick();
        }
        // The message treats -1 as no connection reaching the listener within 1000 ms.
        EXPECT_EQ(server.accept(1000), -1) << "a server got a login";
        EXPECT_TRUE(started.isEmpty()) << started.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(m_failures.size(), 1) << m_failures.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(m_failures.first().startsWith(
            QStringLiteral("Unable to open converter (Err: Unable to open Ogg stream. (")))
            << m_failures.first().toStdString();
        EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Error"));
        EXPECT_EQ(m_encoder->GetStatusText(), m_failures.first());
        m_encoder->Stop();
        // Besides the server, the archive must stay unopened: no take.ogg exists after Stop.
        EXPECT_FALSE(QFile::exists(m_archive + QStringLiteral("/take.ogg")));
    }
}

// A full disk is told once, not at every page; the encoder runs on and
// stops cleanly.
TEST_F(OggEncoderTest, AFullDiskIsToldOnceWhileTheEncoderRunsOn)
{
    // On Linux, /dev/full opens but fails every write with no space left, so it stands in for a
    // full disk.
    ASSERT_TRUE(QFile::exists(QStringLiteral("/dev/full")));
    archiveTo(QStringLiteral("/dev/full"));
    m_section->GetSection(QStringLiteral("FileSink"))
        ->WriteInteger(QStringLiteral("SplitType"), TFileSink::kOverwritePerSession);
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    // 600 blocks of 100 ms produce many pages, and each page meets the same write error.
    encodeTone(600); // a minute
    EXPECT_TRUE(m_encoder->IsActive());
    EXPECT_NO_THROW(m_encoder->Stop());
    EXPECT_FALSE(m_encoder->IsActive());
    ASSERT_EQ(m_failures.size(), 1) << m_failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m_failures[0].contains(QLatin1String("No space left on device")))
        << m_failures[0].toStdString();
}

TEST_F(OggEncoderTest, SettingsSurviveASaveAndTheTimerEndsWithTheEncoder)
{
    // Booleans are stored as -1 for true and 0 for false. Each key must come back as the same
    // string after Load then Save.
    const std::pair<const char*, const char*> values[] = {
        {"ServerType", "2"},    {"MustArchiveStream", "-1"}, {"AutoStart", "-1"},
        {"AutoStartTime", "7"}, {"AutoReconnect", "0"},      {"AutoReconnectTime", "9"},
        {"Scripting", "0"},     {"DataStream", "-1"},        {"DataTemplate", "t=#title#"},
        {"NoServer", "-1"},
    };
    for (auto [key, value] : values)
        m_section->WriteString(QLatin1String(key), QLatin1String(value));
    m_encoder->Load(*m_section);
    const ConfigDocPtr saved = m_document->GetSection(QStringLiteral("Saved"));
    m_encoder->Save(*saved);
    for (auto [key, value] : values)
        EXPECT_EQ(saved->ReadString(QLatin1String(key), QString()), QLatin1String(value)) << key;
    // Mode was never written, so it loads as the default and must be saved as 0.
    EXPECT_EQ(
        saved->GetSection(QStringLiteral("Converter"))->ReadInteger(QStringLiteral("Mode"), -1), 0);
    // AutoStart is on, so Load started a timer; destroying the encoder must stop it.
    m_encoder.reset();
    EXPECT_EQ(m_timers.running(), 0);
}

} // namespace
} // namespace kelvo
