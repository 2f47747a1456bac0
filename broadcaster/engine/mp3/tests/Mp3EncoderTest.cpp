/*
 * Tests the plain and PRO MP3 encoders under the same cases, parameterised by Kind, archiving to a
 * file with no server unless a test changes the settings. The fixture writes the shared settings
 * and makes the encoder of the test's kind, collecting its level-0 log lines as failures. Tests
 * adjust m_section, then call Load, Start, encode with 100 ms tone blocks and Stop. Results are
 * checked in the archive bytes (ID3v2 frames, script strings, frame boundaries) and by decoding
 * with mpg123. The clock and timers are manual, so auto start and reconnects happen only when a
 * test calls tick().
 */
#include "broadcaster/engine/encoder/tests/ManualEncoderTimers.h"
#include "broadcaster/engine/mp3/MPEGaudioEx.h"
#include "broadcaster/engine/mp3/TEncoder_mp3_PRO.h"
#include "broadcaster/engine/mp3/TEncoder_mp3_plain.h"
#include "broadcaster/engine/mp3/tests/Mp3TestTools.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/model/SongTemplates.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "testsupport/LoopbackPeer.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

constexpr int kBlockFrames = 4410; // 100 ms of capture
// A minute of capture: a few seconds of encoding and decoding.
constexpr int kSeconds = 60;

// name becomes the test suffix and the archive file name; pro picks the PRO encoder and its own
// converter keys.
struct Kind
{
    const char* name;
    bool pro;
};

// An MP3-family encoder without a server, archiving, as the encoder list
// would make it from stored settings.
class Mp3EncoderTest : public testing::TestWithParam<Kind>
{
protected:
    Mp3EncoderTest()
    {
        // Each test starts from an empty archive folder, so counts and splits see only its own
        // files.
        QDir(m_archive).removeRecursively();
        m_section->WriteInteger(QStringLiteral("ServerType"), 3);
        m_section->WriteBool(QStringLiteral("MustArchiveStream"), true);
        m_section->GetSection(QStringLiteral("FileSink"))
            ->WriteString(QStringLiteral("Filename"), QLatin1String(GetParam().name) + ".mp3");
        const ConfigDocPtr converter = m_section->GetSection(QStringLiteral("Converter"));
        // The two kinds are given differently named converter keys; both ask for 128 kbit/s.
        if (GetParam().pro) {
            converter->WriteInteger(QStringLiteral("channelMode"), 2);
            converter->WriteInteger(QStringLiteral("bitRate"), 128000);
            m_encoder = std::make_shared<TEncoder_mp3_PRO>(m_services);
        } else {
            converter->WriteInteger(QStringLiteral("SampleRate"), 44100);
            converter->WriteInteger(QStringLiteral("BitRate"), 128000);
            m_encoder = std::make_shared<TEncoder_mp3_plain>(m_services);
        }
        // Only level-0 lines count as failures; tests expect this list to be empty or to hold
        // exactly the messages they cause.
        m_encoder->SetLogger([this](const QString& text, const QString&, int level) {
            if (level == 0)
                m_failures << text;
        });
    }

    // An encoder of the test's kind made with the services as they are now;
    // its failures go to failures.
    std::shared_ptr<TEncoder_mp3_base> makeEncoder(QStringList& failures)
    {
        // The PRO branch is cast to the base pointer so both arms of the conditional have one
        // type.
        const auto encoder =
            GetParam().pro
                ? std::shared_ptr<TEncoder_mp3_base>(std::make_shared<TEncoder_mp3_PRO>(m_services))
                : std::make_shared<TEncoder_mp3_plain>(m_services);
        // The list is captured by reference, so it must outlive every log the encoder makes, the
        // ones at Stop included.
        encoder->SetLogger([&failures](const QString& text, const QString&, int level) {
            if (level == 0)
                failures << text;
        });
        return encoder;
    }

    // Each block continues the tones from m_frame; the audio fed is blocks times 0.1 s, so 300
    // blocks are 30 s.
    void encode(int blocks)
    {
        for (int i = 0; i < blocks; ++i) {
            const QByteArray pcm = test::twoToneBlock(kBlockFrames, m_frame);
            m_frame += kBlockFrames;
            m_encoder->Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                              std::int32_t(pcm.size()));
        }
    }

    void songChange(const QString& extra = {})
    {
        // extra is appended to the same '&'-separated string, adding fields such as picture or
        // duration.
        const SongInfoPtr song = ParseSongInfo(
            QStringLiteral("&artist=Tone%20Artist&title=Two%20Tones&album=Tests") + extra,
            QLatin1Char('&'));
        m_encoder->SongChange(*song);
    }

    // Reads the file this kind archives to; empty when the file was never written.
    QByteArray archive() const
    {
        return test::fileBytes(m_archive + QLatin1Char('/') + QLatin1String(GetParam().name) +
                               ".mp3");
    }

    ManualClock m_clock;
    ManualMainLoop m_loop;
    HttpWorker m_http{m_loop};
    StreamerFactory m_streamers{m_clock, m_http};
    OggSerialNumbers m_serials{Random(3)};
    test::ManualEncoderTimers m_timers;
    const QString m_archive = test::suiteRoot() + QStringLiteral("/archive");
    EncoderServices m_services{
        m_clock, m_streamers, m_serials, m_timers, QStringLiteral(KELVO_DRIVER_FOLDER), m_archive};
    std::shared_ptr<TConfigDoc_XML> m_document = std::make_shared<TConfigDoc_XML>(QString());
    ConfigDocPtr m_section = m_document->GetSection(QStringLiteral("Encoder0"));
    std::shared_ptr<TEncoder_mp3_base> m_encoder;
    QStringList m_failures;
    std::int64_t m_frame = 0;
};

// A full disk is told once, not at every frame; the encoder runs on and
// stops cleanly.
TEST_P(Mp3EncoderTest, AFullDiskIsToldOnceWhileTheEncoderRunsOn)
{
    // /dev/full opens, but every write to it fails with "No space left on device".
    ASSERT_TRUE(QFile::exists(QStringLiteral("/dev/full")));
    const ConfigDocPtr sink = m_section->GetSection(QStringLiteral("FileSink"));
    sink->WriteString(QStringLiteral("Filename"), QStringLiteral("/dev/full"));
    sink->WriteInteger(QStringLiteral("SplitType"), TFileSink::kOverwritePerSession);
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    // 1800 blocks are 180 s of audio, so many writes fail, yet only one failure may be logged.
    encode(kSeconds * 30);
    EXPECT_TRUE(m_encoder->IsActive());
    EXPECT_NO_THROW(m_encoder->Stop());
    ASSERT_EQ(m_failures.size(), 1) << m_failures.join('\n').toStdString();
    EXPECT_TRUE(m_failures[0].contains(QLatin1String("No space left on device")))
        << m_failures[0].toStdString();
}

TEST_P(Mp3EncoderTest, TwoTonesReachTheArchiveWithTheSongTagBeforeAFrame)
{
    m_section->WriteBool(QStringLiteral("EmbedID3v2"), true);
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    encode(kSeconds * 5);
    // mpg123 remarks on a user text frame without text, so the song has a picture.
    songChange(QStringLiteral("&picture=cover.jpg"));
    // The tag waits for the next frames; 30 s more of audio sends it.
    EXPECT_TRUE(m_encoder->tagPending());
    encode(kSeconds * 5);
    EXPECT_FALSE(m_encoder->tagPending());
    m_encoder->Stop();
    EXPECT_TRUE(m_failures.isEmpty()) << m_failures.join('\n').toStdString();

    const QByteArray bytes = archive();
    const qsizetype tagAt = bytes.indexOf(QByteArray("ID3\x04", 4));
    // Greater than zero: the tag comes mid-file, after the first 30 s of frames, and not at the
    // start.
    ASSERT_GT(tagAt, 0);
    EXPECT_EQ(bytes.indexOf("ID3", tagAt + 1), -1);
    std::uint32_t tagSize = 0;
    // The ID3v2 size in header bytes 6 to 9 is syncsafe, 7 bits per byte: 00 00 02 01 gives (2 <<
    // 7) | 1 = 257, and the whole tag is the 10-byte header plus that.
    for (int i = 6; i < 10; ++i)
        tagSize = (tagSize << 7) | std::uint8_t(bytes[tagAt + i]);
    const QByteArray tag = bytes.mid(tagAt, 10 + tagSize);
    // Frame size 12 is the encoding byte plus the 11 bytes of "Tone Artist", after two flag bytes;
    // the TIT2 size of 10 is 1 plus 9.
    EXPECT_TRUE(tag.contains(QByteArray("TPE1\x00\x00\x00\x0C\x00\x00\x00Tone Artist", 21)));
    EXPECT_TRUE(tag.contains(QByteArray("TIT2\x00\x00\x00\x0A\x00\x00\x00Two Tones", 19)));
    // Right after the tag a frame begins, and the next header confirms it.
    const QByteArray after = bytes.mid(tagAt + tag.size());
    VBRData vbr;
    MPEGFrameInfo frame;
    // Position 0 means a frame header sits at the very byte after the tag.
    FindFrame(reinterpret_cast<const std::uint8_t*>(after.constData()), after.size(), vbr, frame);
    EXPECT_TRUE(frame.Found);
    EXPECT_EQ(frame.Position, 0);

    const QString file = m_archive + QLatin1Char('/') + QLatin1String(GetParam().name) + ".mp3";
    const test::ToolRun check = test::runTool(QStringLiteral("mpg123"), {"-t", file});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    // "rror" catches both "Error" and "error".
    EXPECT_FALSE(check.output.contains(QLatin1String("rror"))) << check.output.toStdString();
    const QString wav = file + QStringLiteral(".wav");
    ASSERT_EQ(test::runTool(QStringLiteral("mpg123"), {"-q", "-w", wav, file}).exitCode, 0);
    const test::DecodedWav decoded = test::analyseWav(wav);
    ASSERT_EQ(decoded.channels, 2);
    EXPECT_EQ(decoded.rate, 44100);
    // The whole file decodes: all but the encoder's last unfinished frames.
    EXPECT_NEAR(double(decoded.frames) / 44100.0, kSeconds * 1.0, 0.2);
    EXPECT_NEAR(decoded.tones[0].hz, 440.0, 5.0);
    EXPECT_NEAR(decoded.tones[1].hz, 1000.0, 5.0);
    // -6 and -12 dBFS are the levels twoToneBlock gives its left and right tones.
    EXPECT_NEAR(decoded.tones[0].dbfs, -6.0, 1.0);
    EXPECT_NEAR(decoded.tones[1].dbfs, -12.0, 1.0);
}

TEST_P(Mp3EncoderTest, ScriptsReplaceTheSongTagAndScriptingOffInsertsNothing)
{
    m_section->WriteBool(QStringLiteral("EmbedID3v2"), true);
    m_section->WriteBool(QStringLiteral("DataStream"), true);
    m_section->WriteString(QStringLiteral("DataTemplate"), QStringLiteral("artist=#artist#"));
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    // Half a second of audio before the song, one second after.
    encode(5);
    songChange();
    encode(10);
    m_encoder->Stop();
    QByteArray bytes = archive();
    // One ID3 tag in all, holding the script and no TPE1, so the script took the song tag's place.
    EXPECT_EQ(bytes.count("ID3"), 1);
    // The explicit length 32 keeps the embedded NULs: 6 + 1 + 4 + 1 + 20 bytes.
    EXPECT_TRUE(bytes.contains(QByteArray("SCRIPT\0data\0artist=Tone%20Artist", 32)));
    EXPECT_FALSE(bytes.contains("TPE1"));

    // The archive is cleared so the second file shows only what the second session wrote.
    QDir(m_archive).removeRecursively();
    m_section->WriteBool(QStringLiteral("Scripting"), false);
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    songChange();
    // Once Scripting is off, neither the song change nor a direct script may put a tag in the
    // file.
    m_encoder->WriteScript(QStringLiteral("data"), QStringLiteral("x"));
    encode(10);
    m_encoder->Stop();
    bytes = archive();
    EXPECT_GT(bytes.size(), 0);
    EXPECT_FALSE(bytes.contains("ID3"));
}

TEST_P(Mp3EncoderTest, ASongWithoutDurationGetsLengthZeroAndAnOverlayGetsTypeA)
{
    m_section->WriteBool(QStringLiteral("EmbedID3v2"), true);
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    // A duration that is not a number must give TLEN "0".
    songChange(QStringLiteral("&duration=abc"));
    encode(10);
    const SongInfoPtr overlay =
        ParseSongInfo(QStringLiteral("&overlay=yes&duration=5000"), QLatin1Char('&'));
    m_encoder->SongChange(*overlay);
    // SongChange writes songtype A into the overlay's own SongInfo, which the test reads back.
    EXPECT_EQ(overlay->GetValue(QStringLiteral("songtype")), QStringLiteral("A"));
    encode(10);
    m_encoder->Stop();
    const QByteArray bytes = archive();
    // TLEN size 2 is the encoding byte plus "0"; the literal is split so the hex escape does not
    // swallow the digit.
    EXPECT_TRUE(bytes.contains(QByteArray("TLEN\x00\x00\x00\x02\x00\x00\x00"
                                          "0",
                                          12)));
    // TXXX size 11 is the encoding byte, 8 bytes of "SongType", its NUL and 1 byte of "S".
    EXPECT_TRUE(bytes.contains(QByteArray("TXXX\x00\x00\x00\x0B\x00\x00\x00SongType\x00S", 21)));
    // The overlay goes out as a script: a name, a NUL and its fields, the added songtype=A among
    // them; 59 counts the NUL.
    EXPECT_TRUE(bytes.contains(
        QByteArray("merrowaudio-overlay\0action=overlay&duration=5000&songtype=A", 59)));
}

TEST_P(Mp3EncoderTest, ATagWaitingAtStopGoesOutAfterTheNextStart)
{
    m_section->WriteBool(QStringLiteral("EmbedID3v2"), true);
    // Both sessions into one file.
    m_section->GetSection(QStringLiteral("FileSink"))
        ->WriteInteger(QStringLiteral("SplitType"), TFileSink::kResumePerSession);
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    songChange();
    // Stopped before any audio, so no frame followed the song change and the tag stays pending
    // across the stop.
    m_encoder->Stop();
    EXPECT_TRUE(m_encoder->tagPending());
    m_encoder->Start(DefaultPCMFormat);
    encode(10);
    m_encoder->Stop();
    EXPECT_FALSE(m_encoder->tagPending());
    // One tag in the shared file: it went out once, after the restart.
    EXPECT_EQ(archive().count("ID3"), 1);
}

// The lengths of the MPEG frames a file holds, walked from its first byte;
// empty when it does not begin with a frame or ends inside one.
std::vector<int> wholeFrames(const QByteArray& bytes)
{
    // Any bytes that are not a frame header, or a frame running past the end, make the whole
    // result empty.
    std::vector<int> lengths;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    for (qsizetype at = 0; at < bytes.size();) {
        if (bytes.size() - at < 4 || !IsFrameHeader(data + at, bytes.size() - at))
            return {};
        MPEGFrameInfo frame;
        DecodeHeader(data + at, bytes.size() - at, frame);
        // A non-positive length would stop the walk from advancing, so it is refused.
        const int length = GetFrameLength(frame);
        if (length <= 0 || at + length > bytes.size())
            return {};
        lengths.push_back(length);
        at += length;
    }
    return lengths;
}

// An archive split by size begins every file with a frame and ends it with
// a whole one; a stop writes what the encoder still held, so the archive
// holds all the audio it was given.
TEST_P(Mp3EncoderTest, SplitsFallBetweenFramesAndAStopKeepsTheLastAudio)
{
    const ConfigDocPtr sink = m_section->GetSection(QStringLiteral("FileSink"));
    sink->WriteInteger(QStringLiteral("SplitType"), TFileSink::kNewFileEverySize);
    // The least size the settings offer, at the highest rate: a file every
    // 26 seconds.
    sink->WriteInteger(QStringLiteral("SplitSize"), 1048576);
    m_section->GetSection(QStringLiteral("Converter"))
        ->WriteInteger(GetParam().pro ? QStringLiteral("bitRate") : QStringLiteral("BitRate"),
                       320000);
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    // 140 seconds and a piece of a driver block more.
    encode(1400);
    // 300 frames, fewer than the 1152 samples of one Layer III frame, so the stop must send a
    // partial frame's worth.
    const QByteArray piece = test::twoToneBlock(300, m_frame);
    m_encoder->Encode(reinterpret_cast<const std::uint8_t*>(piece.constData()),
                      std::int32_t(piece.size()));
    // 1400 × 4410 + 300 = 6174300 frames given.
    const std::int64_t given = m_frame + 300;
    m_encoder->Stop();
    EXPECT_TRUE(m_failures.isEmpty()) << m_failures.join('\n').toStdString();

    QDir folder(m_archive);
    const QStringList files = folder.entryList({QStringLiteral("*.mp3")}, QDir::Files);
    ASSERT_GE(files.size(), 5) << files.join(',').toStdString();
    std::int64_t decodedFrames = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString file = folder.filePath(name);
        // Every file must be whole frames from its first byte to its last.
        EXPECT_FALSE(wholeFrames(test::fileBytes(file)).empty());
        const test::ToolRun check = test::runTool(QStringLiteral("mpg123"), {"-t", file});
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        // mpg123 prints these words when it meets junk or loses sync between frames.
        for (const char* remark : {"Illegal", "Skipped", "resync", "junk"})
            EXPECT_FALSE(check.output.contains(QLatin1String(remark), Qt::CaseInsensitive))
                << check.output.toStdString();
        const QString wav = file + QStringLiteral(".wav");
        ASSERT_EQ(test::runTool(QStringLiteral("mpg123"), {"-q", "-w", wav, file}).exitCode, 0);
        // A skip of 0 lets every frame of every file count towards the total.
        decodedFrames += test::analyseWav(wav, 0).frames;
    }
    // The decoder adds the encoder's start delay and the last frame's
    // padding, never less than what was given.
    EXPECT_GE(decodedFrames, given);
}

TEST_P(Mp3EncoderTest, WithoutItsDriverTheEncoderRunsOnAndSaysWhy)
{
    // No driver can be found under this folder.
    m_services.programFolder = QStringLiteral("/nonexistent");
    QStringList failures;
    const auto encoder = makeEncoder(failures);
    encoder->Load(*m_section);
    encoder->Start(DefaultPCMFormat);
    encode(0);
    EXPECT_TRUE(encoder->IsActive());
    // Still active though it cannot encode; its status is Error and its status text the one
    // failure.
    EXPECT_EQ(encoder->GetStatus(), QStringLiteral("Error"));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith(QStringLiteral("Unable to open converter (Err: ")));
    EXPECT_EQ(encoder->GetStatusText(), failures.first());
    encoder->Stop();
}

// Without a driver there is nothing to send: no server gets a login it would
// only drop (the connection was left half closed). The encoder says why
// once, tries again at its reconnect time, and logs in once the driver is
// there.
TEST_P(Mp3EncoderTest, WithoutItsDriverNoServerGetsALoginUntilTheDriverIsThere)
{
    test::LoopbackListener server;
    // With archiving off, the streamer is the only output; AutoReconnectTime 3 sets when retries
    // happen.
    m_section->WriteInteger(QStringLiteral("ServerType"), 2);
    m_section->WriteBool(QStringLiteral("MustArchiveStream"), false);
    m_section->WriteBool(QStringLiteral("AutoReconnect"), true);
    m_section->WriteInteger(QStringLiteral("AutoReconnectTime"), 3);
    const ConfigDocPtr streamer = m_section->GetSection(QStringLiteral("Streamer2"));
    streamer->WriteInteger(QStringLiteral("version"), 1);
    streamer->WriteString(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    streamer->WriteString(QStringLiteral("port"), QString::number(server.port()));
    // An empty temporary program folder has no plugins and so no driver until the test copies one
    // in.
    QTemporaryDir program;
    m_services.programFolder = program.path();
    QStringList failures;
    const auto encoder = makeEncoder(failures);
    // An encoder that cannot encode is not called started.
    QStringList started;
    // Replaces makeEncoder's logger to collect "Encoder started" lines as well; failures are still
    // gathered.
    encoder->SetLogger([&](const QString& text, const QString&, int level) {
        if (level == 0)
            failures << text;
        if (text.startsWith(QLatin1String("Encoder started")))
            started << text;
    });
    encoder->Load(*m_section);
    encoder->Start(DefaultPCMFormat);
    // Ten ticks span more than one reconnect time, and none may log again or open a connection.
    for (int second = 0; second < 10; ++second) {
        m_timers.tick();
        encoder->GetStatus();
    }
    EXPECT_TRUE(started.isEmpty()) << started.join(QLatin1Char('\n')).toStdString();
    // -1 means no connection came within 500 ms.
    EXPECT_EQ(server.accept(500), -1) << "a server got a login";
    EXPECT_TRUE(encoder->IsActive());
    EXPECT_EQ(encoder->GetStatus(), QStringLiteral("Error"));
    ASSERT_EQ(failures.size(), 1) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(failures.first().startsWith(QStringLiteral("Unable to open converter (Err: ")));
    EXPECT_EQ(encoder->GetStatusText(), failures.first());

    // Each kind's driver file, copied from the build's driver folder into the plugins folder.
    const QString driver =
        GetParam().pro ? QStringLiteral("mp3prodriver.drv") : QStringLiteral("Mp3driver.drv");
    ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("plugins")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KELVO_DRIVER_FOLDER "/") + driver,
                            program.path() + QStringLiteral("/plugins/") + driver));
    // Three ticks reach the next reconnect time, when the driver is now there.
    for (int second = 0; second < 3; ++second)
        m_timers.tick();
    const int connection = server.accept(5000);
    EXPECT_GE(connection, 0) << "no login after the driver came";
    // Still one failure, and now exactly one start message.
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(started.size(), 1);
    EXPECT_NE(encoder->GetStatus(), QStringLiteral("Error"));
    test::closeFd(connection);
    encoder->Stop();
}

TEST_P(Mp3EncoderTest, AutoStartComesOnItsTickAndAStopByHandIsFinal)
{
    m_section->WriteBool(QStringLiteral("AutoStart"), true);
    m_section->WriteInteger(QStringLiteral("AutoStartTime"), 2);
    m_encoder->Load(*m_section);
    // With AutoStartTime 2, one tick is not enough and the second starts the encoder.
    m_timers.tick();
    EXPECT_FALSE(m_encoder->IsActive());
    m_timers.tick();
    ASSERT_TRUE(m_encoder->IsActive());
    // New settings take effect at once: the encoder restarts.
    m_encoder->Load(*m_section);
    EXPECT_TRUE(m_encoder->IsActive());
    m_encoder->Stop();
    // Twenty ticks, far past the auto-start time, must not start it again after the Stop.
    for (int i = 0; i < 20; ++i)
        m_timers.tick();
    EXPECT_FALSE(m_encoder->IsActive());
}

TEST_P(Mp3EncoderTest, AnUnknownServerTypeIsRefusedAndSettingsSurviveASave)
{
    m_section->WriteInteger(QStringLiteral("ServerType"), 7);
    // An unknown server type throws out of Load.
    EXPECT_THROW(m_encoder->Load(*m_section), std::exception);
    m_section->WriteInteger(QStringLiteral("ServerType"), 0);
    m_section->WriteInteger(QStringLiteral("AutoReconnectTime"), 4);
    m_encoder->Load(*m_section);
    const auto saved = std::make_shared<TConfigDoc_XML>(QString());
    const ConfigDocPtr copy = saved->GetSection(QStringLiteral("Encoder0"));
    m_encoder->Save(*copy);
    EXPECT_EQ(copy->ReadInteger(QStringLiteral("AutoReconnectTime"), 0), 4);
    EXPECT_TRUE(copy->HasSection(QStringLiteral("Streamer0")));
    // The test never wrote irc, so this value comes from the encoder's own streamer defaults.
    EXPECT_EQ(copy->GetSection(QStringLiteral("Streamer0"))->ReadString(QStringLiteral("irc"), {}),
              QStringLiteral("#tunefold"));
    // Load ran twice, the first time throwing, and exactly one timer is left running.
    EXPECT_EQ(m_timers.running(), 1);
}

// Every TEST_P runs once per kind; the lambda names the instances after Kind::name.
INSTANTIATE_TEST_SUITE_P(Kinds, Mp3EncoderTest,
                         testing::Values(Kind{"plain", false}, Kind{"pro", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvo
