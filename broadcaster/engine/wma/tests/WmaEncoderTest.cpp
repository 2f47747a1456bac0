/*
 * Tests TEncoder_wma end to end without a server: it writes archive files checked with ffprobe and
 * by decoding, embeds captions and data, names formats from profiles, stores settings, and handles
 * start, auto start and reconnect schedules. It also covers refused pushes and pull ports that are
 * busy or invalid. The fixture builds one encoder over a fresh archive folder, with a manual clock
 * and manual timers. Its logger keeps only level-0 lines, so m_log holds failures and a test can
 * assert that a run logged none. Each test writes keys into m_section, calls Load, then Start, and
 * feeds tone blocks through Encode. Scheduled work only happens when the test calls
 * m_timers.tick().
 */
#include "broadcaster/engine/encoder/tests/ManualEncoderTimers.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/engine/wma/TEncoder_wma.h"
#include "broadcaster/engine/wma/WMUtils.h"
#include "broadcaster/engine/wma/tests/WmaTestTools.h"
#include "broadcaster/model/TSongInfo.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "platform/core/MainLoop.h"
#include "platform/core/PercentEncoding.h"
#include "platform/winmedia/WmProfileManager.h"
#include "testsupport/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

constexpr int kBlockFrames = 2205; // 50 ms, as the capture delivers

class WmaEncoderTest : public testing::Test
{
protected:
    WmaEncoderTest()
    {
        QDir(test::suiteRoot()).removeRecursively();
        // Making the archive folder also recreates the suite root that was just removed.
        QDir().mkpath(m_archive);
        m_section = m_document->GetSection(QStringLiteral("Encoder0"));
        m_encoder = std::make_shared<TEncoder_wma>(m_services);
        // Failures only: starts and stops are told as notices.
        m_encoder->SetLogger([this](const QString& text, const QString&, int level) {
            // Lines at other levels are notices, such as starts and stops, and are left out.
            if (level == 0)
                m_log << text;
        });
    }

    // Converter keys live in a subsection of the encoder's section and are read only when Load
    // runs.
    ConfigDocPtr converterSection() { return m_section->GetSection(QStringLiteral("Converter")); }

    void encodeTone(int blocks)
    {
        for (int i = 0; i < blocks; ++i) {
            // m_frame carries the tone's position across calls, so block after block stays one
            // continuous 440 Hz wave.
            const QByteArray pcm = test::toneBlock(440, kBlockFrames, m_frame);
            m_frame += kBlockFrames;
            m_encoder->Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                              static_cast<std::int32_t>(pcm.size()));
        }
    }

    void songChange(const QString& artist, const QString& title)
    {
        // Only the artist and title are set; the caption and data templates draw on these two
        // fields.
        TSongInfo song(1, QString());
        song.SetArtist(artist);
        song.SetTitle(title);
        m_encoder->SongChange(song);
    }

    // Blocks go in until the writer has heard how its push connection went
    // (bounded: the sink answers a refused connection at once).
    bool encodeUntilError()
    {
        // Returns false if no error appears within 10 s; a block is encoded before every check.
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            encodeTone(1);
            if (!m_encoder->converter().GetLastError().isEmpty())
                return true;
            QThread::msleep(5);
        }
        return false;
    }

    // The port comes from freeLoopbackPort and nothing listens on it, so each push attempt is
    // refused.
    void pushToClosedPort()
    {
        const ConfigDocPtr converter = converterSection();
        converter->WriteBool(QStringLiteral("UsePush"), true);
        converter->WriteString(QStringLiteral("Push_Host"),
                               QStringLiteral("127.0.0.1:%1").arg(test::freeLoopbackPort()));
        converter->WriteString(QStringLiteral("Push_Mount"), QStringLiteral("live"));
    }

    ManualClock m_clock;
    ManualMainLoop m_loop;
    HttpWorker m_http{m_loop};
    StreamerFactory m_streamers{m_clock, m_http};
    OggSerialNumbers m_serials{Random(9)};
    test::ManualEncoderTimers m_timers;
    const QString m_archive = test::suiteRoot() + QStringLiteral("/archive");
    // The archive folder passed here is where relative ArchiveFile names are written.
    EncoderServices m_services{m_clock, m_streamers, m_serials, m_timers, QString(), m_archive};
    std::shared_ptr<TConfigDoc_XML> m_document = std::make_shared<TConfigDoc_XML>(QString());
    ConfigDocPtr m_section;
    // Before the encoder: its end stops it if still running, which logs.
    QStringList m_log;
    std::shared_ptr<TEncoder_wma> m_encoder;
    std::int64_t m_frame = 0;
};

TEST_F(WmaEncoderTest, AMinuteOfCaptureBecomesAWmaFileWithCaptionsAndData)
{
    // Captions and data are only written because Scripting is also enabled below; the
    // WithoutScripting test shows they are dropped otherwise.
    m_section->WriteBool(QStringLiteral("CaptionStream"), true);
    m_section->WriteBool(QStringLiteral("DataStream"), true);
    m_section->WriteString(QStringLiteral("CaptionTemplate"), QStringLiteral("$artist$ - $title$"));
    m_section->WriteString(QStringLiteral("DataTemplate"),
                           QStringLiteral("artist=#artist#&title=#title#"));
    const ConfigDocPtr converter = converterSection();
    converter->WriteBool(QStringLiteral("Scripting"), true);
    // These values set the script stream's bitrate and buffer window.
    converter->WriteInteger(QStringLiteral("Bitrate"), 1000);
    converter->WriteInteger(QStringLiteral("BufferWindow"), 1000);
    converter->WriteBool(QStringLiteral("MustArchiveStream"), true);
    // The date placeholder in the name is filled in by the encoder when it opens the file.
    converter->WriteString(QStringLiteral("ArchiveFile"), QStringLiteral("show-%yyyy-mm-dd%.wma"));
    converter->WriteInteger(QStringLiteral("SplitType"), 1);
    converter->WriteString(QStringLiteral("Artist"), QStringLiteral("Kelvo Radio"));
    converter->WriteString(QStringLiteral("Title"), QStringLiteral("Morning Show"));
    converter->WriteString(QStringLiteral("Copyright"), QStringLiteral("(c) 2026 Kelvo"));
    // Load alone already builds the format name from the default profile, before any start.
    m_encoder->Load(*m_section);
    EXPECT_TRUE(m_encoder->GetFormat().startsWith(QLatin1String("WMA9: ")))
        << m_encoder->GetFormat().toStdString();

    m_encoder->Start(DefaultPCMFormat);
    // 200 blocks of 50 ms put the first song change at 10 s; 600 more place the second at 40 s,
    // and 400 after that end the file at 60 s.
    encodeTone(200);
    songChange(QStringLiteral("First Artist"), QStringLiteral("First Song"));
    encodeTone(600);
    songChange(QStringLiteral("Second Artist"), QStringLiteral("Second Song"));
    encodeTone(400);
    EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Encoding"));
    m_encoder->Stop();
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(QLatin1Char('\n')).toStdString();

    // The expected path is the pattern with its date placeholder filled in, and curFilename must
    // report exactly that path.
    const QString file = m_archive + QStringLiteral("/show-2026-01-05.wma");
    EXPECT_EQ(m_encoder->converter().curFilename(), file);
    const QJsonObject probe =
        test::ffprobeJson({QStringLiteral("-show_streams"), QStringLiteral("-show_format")}, file);
    const QJsonArray streams = probe[QLatin1String("streams")].toArray();
    // Exactly two streams: the wmav2 audio and one data stream that carries both the captions and
    // the data commands.
    ASSERT_EQ(streams.size(), 2) << "audio and script";
    EXPECT_EQ(streams[0].toObject()[QLatin1String("codec_name")].toString(),
              QStringLiteral("wmav2"));
    EXPECT_EQ(streams[1].toObject()[QLatin1String("codec_type")].toString(),
              QStringLiteral("data"));
    const QJsonObject format = probe[QLatin1String("format")].toObject();
    EXPECT_EQ(format[QLatin1String("format_name")].toString(), QStringLiteral("asf"));
    // 1200 blocks of 2205 frames each give 60 s of audio, allowed to be off by 0.5 s.
    EXPECT_NEAR(format[QLatin1String("duration")].toString().toDouble(), 60.0, 0.5);
    const QJsonObject tags = format[QLatin1String("tags")].toObject();
    // ffmpeg names the author "artist".
    EXPECT_EQ(tags[QLatin1String("artist")].toString(), QStringLiteral("Kelvo Radio"));
    EXPECT_EQ(tags[QLatin1String("title")].toString(), QStringLiteral("Morning Show"));
    EXPECT_EQ(tags[QLatin1String("copyright")].toString(), QStringLiteral("(c) 2026 Kelvo"));

    const QString wav = test::suiteRoot() + QStringLiteral("/show.wav");
    ASSERT_TRUE(test::decodeToWav(file, wav));
    EXPECT_NEAR(test::toneFrequency(wav), 440.0, 5.0);

    const QJsonArray packets =
        test::ffprobeJson({QStringLiteral("-show_packets"), QStringLiteral("-show_data"),
                           QStringLiteral("-select_streams"), QStringLiteral("d")},
                          file)[QLatin1String("packets")]
            .toArray();
    // The data template's values are URL-encoded, so the expected command text encodes artist and
    // title the same way.
    const auto data = [](const char* artist, const char* title) {
        return QStringLiteral("artist=%1&title=%2")
            .arg(URLEncode(QLatin1String(artist)), URLEncode(QLatin1String(title)));
    };
    const struct
    {
        QString type;
        QString command;
        double time;
    } expected[] = {
        {QStringLiteral("CAPTION"), QStringLiteral("First Artist - First Song"), 10.0},
        {QStringLiteral("data"), data("First Artist", "First Song"), 10.0},
        {QStringLiteral("CAPTION"), QStringLiteral("Second Artist - Second Song"), 40.0},
        {QStringLiteral("data"), data("Second Artist", "Second Song"), 40.0},
    };
    // Exactly four packets: each song change writes one CAPTION and one data command, and nothing
    // else is written.
    ASSERT_EQ(packets.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject packet = packets[i].toObject();
        EXPECT_NEAR(packet[QLatin1String("pts_time")].toString().toDouble(), expected[i].time, 0.5)
            << expected[i].command.toStdString();
        // Each packet's bytes must equal the sample that ScriptCommandSample builds for the same
        // type and command.
        EXPECT_EQ(test::bytesOfHexDump(packet[QLatin1String("data")].toString()),
                  ScriptCommandSample(expected[i].type, expected[i].command));
    }
}

// The studio's song reaches an encoder that has not started yet (a Sendrix
// the bus has just started): the script stream begins with its caption.
TEST_F(WmaEncoderTest, ASongToldBeforeTheStartIsTheStreamsFirstCaption)
{
    m_section->WriteBool(QStringLiteral("CaptionStream"), true);
    m_section->WriteString(QStringLiteral("CaptionTemplate"), QStringLiteral("$artist$ - $title$"));
    const ConfigDocPtr converter = converterSection();
    converter->WriteBool(QStringLiteral("Scripting"), true);
    converter->WriteBool(QStringLiteral("MustArchiveStream"), true);
    converter->WriteString(QStringLiteral("ArchiveFile"), QStringLiteral("early.wma"));
    converter->WriteInteger(QStringLiteral("SplitType"), 1);
    m_encoder->Load(*m_section);
    // The song arrives after Load but before Start; the encoder must keep it and write it once the
    // stream exists.
    songChange(QStringLiteral("Early Artist"), QStringLiteral("Early Song"));
    m_encoder->Start(DefaultPCMFormat);
    encodeTone(100);
    m_encoder->Stop();
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(QLatin1Char('\n')).toStdString();

    const QJsonArray packets =
        test::ffprobeJson({QStringLiteral("-show_packets"), QStringLiteral("-show_data"),
                           QStringLiteral("-select_streams"), QStringLiteral("d")},
                          m_encoder->converter().curFilename())[QLatin1String("packets")]
            .toArray();
    // One packet only: the early song is written once, at the start, and never repeated.
    ASSERT_EQ(packets.size(), 1);
    const QJsonObject packet = packets[0].toObject();
    EXPECT_NEAR(packet[QLatin1String("pts_time")].toString().toDouble(), 0.0, 0.5);
    EXPECT_EQ(test::bytesOfHexDump(packet[QLatin1String("data")].toString()),
              ScriptCommandSample(QStringLiteral("CAPTION"),
                                  QStringLiteral("Early Artist - Early Song")));
}

// A new station's archive folder does not exist yet; the Ogg and MP3
// archives make it, and so does this one.
TEST_F(WmaEncoderTest, TheArchiveFolderIsMadeOnTheFirstStart)
{
    // Removing the folder that the fixture made puts the encoder in the position of a first start.
    ASSERT_TRUE(QDir(m_archive).removeRecursively());
    const ConfigDocPtr converter = converterSection();
    converter->WriteBool(QStringLiteral("MustArchiveStream"), true);
    converter->WriteString(QStringLiteral("ArchiveFile"), QStringLiteral("stream.wma"));
    converter->WriteInteger(QStringLiteral("SplitType"), 1);
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    encodeTone(20);
    EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Encoding"))
        << m_encoder->GetStatusText().toStdString();
    m_encoder->Stop();
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(QLatin1Char('\n')).toStdString();
    // A non-empty file shows the folder was created and audio was written into it.
    EXPECT_GT(QFileInfo(m_archive + QStringLiteral("/stream.wma")).size(), 0);
}

TEST_F(WmaEncoderTest, WithoutScriptingCaptionsAndDataAreDropped)
{
    m_section->WriteBool(QStringLiteral("CaptionStream"), true);
    m_section->WriteBool(QStringLiteral("DataStream"), true);
    const ConfigDocPtr converter = converterSection();
    converter->WriteBool(QStringLiteral("MustArchiveStream"), true);
    converter->WriteString(QStringLiteral("ArchiveFile"), QStringLiteral("plain.wma"));
    converter->WriteInteger(QStringLiteral("SplitType"), 1);
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    encodeTone(20);
    songChange(QStringLiteral("Artist"), QStringLiteral("Song"));
    // A script command written directly is dropped too, as are the song captions and data.
    m_encoder->WriteScript(QStringLiteral("URL"), QStringLiteral("http://kelvo.example/"));
    encodeTone(20);
    m_encoder->Stop();
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(QLatin1Char('\n')).toStdString();

    const QJsonArray streams =
        test::ffprobeJson({QStringLiteral("-show_streams")},
                          m_archive + QStringLiteral("/plain.wma"))[QLatin1String("streams")]
            .toArray();
    // Only the audio stream exists: with Scripting off, no script stream is added at all.
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams[0].toObject()[QLatin1String("codec_type")].toString(),
              QStringLiteral("audio"));
}

TEST_F(WmaEncoderTest, AProfilesOwnScriptStreamTakesTheConfiguredRateAndWindow)
{
    WmProfileManager manager;
    const WmProfilePtr profile = WMLoadDefaultProfile(manager);
    // The profile already brings its own script stream, at 500 for both bitrate and buffer window.
    WMAddScriptStream(*profile, 500, 500);
    const ConfigDocPtr converter = converterSection();
    converter->GetSection(QStringLiteral("Profile"))
        ->WriteString(QStringLiteral("Profile"), manager.saveProfile(*profile));
    converter->WriteBool(QStringLiteral("Scripting"), true);
    converter->WriteInteger(QStringLiteral("Bitrate"), 2000);
    converter->WriteInteger(QStringLiteral("BufferWindow"), 3000);
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    const TWMEncoder& writer = m_encoder->converter().writer();
    EXPECT_TRUE(writer.Active());
    ASSERT_TRUE(writer.Profile);
    // Exactly one script stream means the encoder reused the profile's stream instead of adding a
    // second one.
    EXPECT_EQ(WMCountStreamsOfType(*writer.Profile, WmMediaKind::Script), 1);
    const WmStreamConfig* script = WMFindStreamByType(*writer.Profile, WmMediaKind::Script);
    ASSERT_TRUE(script);
    // The configured Bitrate and BufferWindow replace the profile's own values of 500.
    EXPECT_EQ(script->bitrate, 2000u);
    EXPECT_EQ(script->bufferWindow, 3000u);
    m_encoder->Stop();
}

TEST_F(WmaEncoderTest, TheNameDescribesTheProfilesAudioStreams)
{
    WmProfileManager manager;
    const WmProfilePtr single = WMLoadDefaultProfile(manager);
    WmStreamConfig audio = *WMFindAudioStream(*single);
    const WmWaveFormat wave = WMGetStreamWaveFormat(audio);
    // The single-stream name rounds the bitrate to kb/s and the sample rate to kHz with no
    // decimals, and names two channels Stereo.
    const QString singleName =
        QStringLiteral("WMA9: %1kb/s, %2kHz, %3")
            .arg(QString::number(audio.bitrate / 1000.0, 'f', 0),
                 QString::number(wave.samplesPerSec / 1000.0, 'f', 0),
                 wave.channels == 2 ? QStringLiteral("Stereo") : QStringLiteral("Mono"));

    WmProfile several = *single;
    // Three copies of the audio stream with bitrates 64000, 32000 and 48000 make a multi-bitrate
    // profile.
    several.streams.clear();
    for (const auto& [number, bitrate] : {std::pair{1, 64000}, {2, 32000}, {3, 48000}}) {
        WmStreamConfig stream = audio;
        stream.streamNumber = static_cast<std::uint16_t>(number);
        stream.bitrate = static_cast<std::uint32_t>(bitrate);
        several.streams.push_back(stream);
    }
    WmProfile none = *single;
    none.streams.clear();
    // A profile with only a script stream has no audio, and its name falls back to 0 for both ends
    // of the range.
    WMAddScriptStream(none, 1000, 1000);

    // An empty profile string loads the default profile; with several audio streams the name shows
    // the lowest and highest bitrate, 32 and 64 kb/s.
    const std::pair<QString, QString> cases[] = {
        {QString(), singleName},
        {manager.saveProfile(several), QStringLiteral("WMA9: 32kb/s - 64kb/s (MBR)")},
        {manager.saveProfile(none), QStringLiteral("WMA9: 0kb/s - 0kb/s (MBR)")},
    };
    for (const auto& [xml, name] : cases) {
        converterSection()
            ->GetSection(QStringLiteral("Profile"))
            ->WriteString(QStringLiteral("Profile"), xml);
        m_encoder->Load(*m_section);
        // The converter's name and the encoder's format must agree after every Load.
        EXPECT_EQ(m_encoder->converter().GetName(), name);
        EXPECT_EQ(m_encoder->GetFormat(), name);
    }
}

TEST_F(WmaEncoderTest, SettingsSurviveASaveToTheSettingsFile)
{
    const QString path = test::suiteRoot() + QStringLiteral("/sendrix.xml");
    // Booleans are stored as "-1" for true and "0" for false; every key is written as a string and
    // must read back unchanged.
    const std::pair<const char*, const char*> encoderValues[] = {
        {"AutoStart", "-1"},
        {"AutoStartTime", "7"},
        {"AutoReconnect", "0"},
        {"AutoReconnectTime", "9"},
        {"CaptionStream", "-1"},
        {"DataStream", "-1"},
        {"CaptionTemplate", "$artist$ - $title$"},
        {"DataTemplate", "t=#title#"},
    };
    const std::pair<const char*, const char*> converterValues[] = {
        {"MustArchiveStream", "-1"},
        {"ArchiveFile", "show.wma"},
        {"SplitType", "2"},
        {"Scripting", "-1"},
        {"BufferWindow", "3000"},
        {"Bitrate", "2000"},
        {"UsePull", "-1"},
        {"Pull_Port", "8099"},
        {"Pull_MaxClients", "7"},
        {"Pull_Address", "127.0.0.1"},
        {"UsePush", "-1"},
        {"Push_Mount", "live"},
        {"Push_AutoDestroy", "-1"},
        {"Push_AliasClone", "template"},
        {"Push_Username", "station"},
        {"Push_Password", "s3cret"},
        {"Artist", "Kelvo Radio"},
        {"Title", "Morning Show"},
        {"Copyright", "(c) 2026 Kelvo"},
    };
    {
        TConfigDoc_XML file(path);
        const ConfigDocPtr section = file.GetSection(QStringLiteral("Encoder0"));
        for (auto [key, value] : encoderValues)
            section->WriteString(QLatin1String(key), QLatin1String(value));
        const ConfigDocPtr converter = section->GetSection(QStringLiteral("Converter"));
        for (auto [key, value] : converterValues)
            converter->WriteString(QLatin1String(key), QLatin1String(value));
        // A host given without a scheme is normalised by Load into an http URL with a trailing
        // slash.
        converter->WriteString(QStringLiteral("Push_Host"), QStringLiteral("media.example:8080"));
        m_encoder->Load(*section);
        EXPECT_EQ(m_encoder->converter().writer().PushHost(),
                  QStringLiteral("http://media.example:8080/"));
        // With AutoStart on, Load only arms the timer and does not start the encoder.
        EXPECT_FALSE(m_encoder->IsActive()) << "auto start waits for the timer";

        const ConfigDocPtr saved = file.GetSection(QStringLiteral("Saved"));
        // Save writes into a separate "Saved" section, so the reread can show Save produced every
        // key itself.
        m_encoder->Save(*saved);
        file.Save();
    }
    struct stat st
    {
    };
    // The block above has ended and the document with it; stat then reads the mode of the file
    // that was saved.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the owner may read or write the file, since it stores the push password.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds the push password";

    TConfigDoc_XML reread(path);
    const ConfigDocPtr saved = reread.GetSection(QStringLiteral("Saved"));
    for (auto [key, value] : encoderValues)
        EXPECT_EQ(saved->ReadString(QLatin1String(key), QString()), QLatin1String(value)) << key;
    const ConfigDocPtr converter = saved->GetSection(QStringLiteral("Converter"));
    for (auto [key, value] : converterValues)
        EXPECT_EQ(converter->ReadString(QLatin1String(key), QString()), QLatin1String(value))
            << key;
    // The normalised form of the host is what is saved, not the text that was written.
    EXPECT_EQ(converter->ReadString(QStringLiteral("Push_Host"), QString()),
              QStringLiteral("http://media.example:8080/"));
    const QString profile = converter->GetSection(QStringLiteral("Profile"))
                                ->ReadString(QStringLiteral("Profile"), QString());
    // Even with no profile configured, Save stores the default profile's XML.
    EXPECT_FALSE(profile.isEmpty()) << "the default profile is stored as XML";

    // The stored profile loads back to the same name in a new encoder.
    TEncoder_wma again(m_services);
    // A second encoder loading the saved section must produce the same format name from the stored
    // profile.
    again.Load(*saved);
    EXPECT_EQ(again.GetFormat(), m_encoder->GetFormat());
    // No level-0 line logged while loading or saving may contain the password.
    for (const QString& line : m_log)
        EXPECT_FALSE(line.contains(QLatin1String("s3cret"))) << line.toStdString();
}

TEST_F(WmaEncoderTest, AnEmptySectionGivesTheDefaultsSavedInTheirOrder)
{
    // Load on an empty section fills in every default, and Save then writes all of them out.
    m_encoder->Load(*m_section);
    const ConfigDocPtr saved = m_document->GetSection(QStringLiteral("Saved"));
    m_encoder->Save(*saved);
    const std::pair<const char*, const char*> encoderDefaults[] = {
        {"AutoStart", "0"},          {"AutoStartTime", "5"}, {"AutoReconnect", "-1"},
        {"AutoReconnectTime", "15"}, {"CaptionStream", "0"}, {"DataStream", "0"},
        {"CaptionTemplate", ""},     {"DataTemplate", ""},
    };
    const std::pair<const char*, const char*> converterDefaults[] = {
        {"MustArchiveStream", "0"},
        {"ArchiveFile", ""},
        {"SplitType", "0"},
        {"CurFilename", ""},
        {"Scripting", "0"},
        {"BufferWindow", "0"},
        {"Bitrate", "0"},
        {"UsePull", "0"},
        {"Pull_Port", "0"},
        {"Pull_MaxClients", "0"},
        {"Pull_Address", ""},
        {"UsePush", "0"},
        {"Push_Host", "http://"},
        {"Push_Mount", ""},
        {"Push_AutoDestroy", "0"},
        {"Push_AliasClone", ""},
        {"Push_Username", ""},
        {"Push_Password", ""},
        {"Artist", ""},
        {"Title", ""},
        {"Copyright", ""},
    };
    // Each key is read back and its tag located in the section's text; rising offsets prove the
    // keys were saved in this order.
    const auto checkInOrder = [](const IConfigDoc& section, const auto& defaults) {
        const QString text = section.GetSectionText();
        qsizetype previous = -1;
        for (auto [key, value] : defaults) {
            // The fallback "?" distinguishes a missing key from a key whose saved value is empty.
            EXPECT_EQ(section.ReadString(QLatin1String(key), QStringLiteral("?")),
                      QLatin1String(value))
                << key;
            // Searching for "<" plus the key finds where the key's tag begins in the saved XML.
            const qsizetype at = text.indexOf(QLatin1Char('<') + QLatin1String(key));
            EXPECT_GT(at, previous) << key << " follows the key before it";
            previous = at;
        }
    };
    checkInOrder(*saved, encoderDefaults);
    checkInOrder(*saved->GetSection(QStringLiteral("Converter")), converterDefaults);
}

TEST_F(WmaEncoderTest, AutoStartComesOnTheConfiguredTickAndAStopIsFinal)
{
    m_section->WriteBool(QStringLiteral("AutoStart"), true);
    m_section->WriteInteger(QStringLiteral("AutoStartTime"), 3);
    m_encoder->Load(*m_section);
    // Load arms exactly one timer for the auto start.
    EXPECT_EQ(m_timers.running(), 1);
    // With AutoStartTime 3, ticks one and two leave the encoder stopped; the third starts it.
    for (int tick = 1; tick <= 2; ++tick) {
        m_timers.tick();
        EXPECT_FALSE(m_encoder->IsActive()) << "tick " << tick;
    }
    m_timers.tick();
    EXPECT_TRUE(m_encoder->IsActive());
    EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Encoding"));

    // After a manual Stop, 30 ticks must not start the encoder again.
    m_encoder->Stop();
    for (int tick = 0; tick < 30; ++tick)
        m_timers.tick();
    EXPECT_FALSE(m_encoder->IsActive());
    // Destroying the encoder must also stop its timer, leaving none running.
    m_encoder.reset();
    EXPECT_EQ(m_timers.running(), 0);
}

TEST_F(WmaEncoderTest, AStartBeforeAnySettingsShowsTheMissingProfile)
{
    // Without Load there is no profile: Start still marks the encoder active, and the error goes
    // to its status.
    m_encoder->Start(DefaultPCMFormat);
    EXPECT_TRUE(m_encoder->IsActive());
    EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Error"));
    EXPECT_EQ(m_encoder->GetStatusText(),
              QStringLiteral("Unable to open converter (Err: Profile is NULL)"));
    // Encoding with no open converter must not fail or crash.
    encodeTone(2);
    m_encoder->Stop();
}

TEST_F(WmaEncoderTest, ARefusedPushShowsTheReasonAndIsRetriedOnSchedule)
{
    // Each push attempt is refused at once because nothing listens on the port.
    pushToClosedPort();
    converterSection()->WriteString(QStringLiteral("Push_Password"), QStringLiteral("s3cret"));
    m_section->WriteBool(QStringLiteral("AutoReconnect"), true);
    m_section->WriteInteger(QStringLiteral("AutoStartTime"), 2);
    m_section->WriteInteger(QStringLiteral("AutoReconnectTime"), 4);
    m_encoder->Load(*m_section);
    TWMEncoder& writer = m_encoder->converter().writer();

    // This is the exact status text the encoder shows for a refused connection.
    const QString refused =
        QStringLiteral("Push error. Unable to connect to server. (hr=$c00d0035)");
    // The start returns before the refusal arrives, so either status may be seen right afterwards.
    m_encoder->Start(DefaultPCMFormat);
    EXPECT_TRUE(m_encoder->IsActive()) << "the start does not wait for the server";
    // On a loaded machine the refusal can come before this line runs.
    if (writer.Connecting()) {
        EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Connecting"));
        EXPECT_TRUE(
            m_encoder->GetStatusText().startsWith(QLatin1String("Connecting to http://127.0.0.1:")))
            << m_encoder->GetStatusText().toStdString();
    } else {
        EXPECT_EQ(m_encoder->GetStatusText(), refused);
    }

    // The first recovery comes the start time after the error shows, the
    // next ones every reconnect time.
    for (const int wait : {2, 4, 4}) {
        // Each round first waits for the refusal to show, then counts ticks until the next
        // attempt.
        ASSERT_TRUE(encodeUntilError());
        EXPECT_FALSE(writer.Connecting());
        EXPECT_FALSE(writer.IsOpen()) << "the failed session is released";
        EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Error"));
        EXPECT_EQ(m_encoder->GetStatusText(), refused);
        // No block was written, so SampleTime stays 0 in every failed session.
        EXPECT_EQ(writer.SampleTime(), 0.0) << "no block was written";
        // Every tick before the wait ends leaves the writer idle: 1 tick after the first error,
        // then 3 after each later one.
        for (int tick = 1; tick < wait; ++tick) {
            m_timers.tick();
            EXPECT_FALSE(writer.Connecting()) << "tick " << tick << " of " << wait;
        }
        // The final tick of the wait starts a new attempt, and the encoder stays active
        // throughout.
        m_timers.tick();
        EXPECT_TRUE(writer.Connecting()) << "restarted after " << wait;
        EXPECT_TRUE(m_encoder->IsActive());
    }
    // Repeated failures and retries must still never log the password.
    for (const QString& line : m_log)
        EXPECT_FALSE(line.contains(QLatin1String("s3cret"))) << line.toStdString();
    m_encoder->Stop();
    EXPECT_FALSE(writer.IsOpen());
}

TEST_F(WmaEncoderTest, WithoutAutoReconnectARefusedPushStaysAnError)
{
    pushToClosedPort();
    m_section->WriteBool(QStringLiteral("AutoReconnect"), false);
    m_section->WriteInteger(QStringLiteral("AutoStartTime"), 1);
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    ASSERT_TRUE(encodeUntilError());
    // With AutoReconnect off, 20 ticks bring no new attempt, even though AutoStartTime is 1.
    for (int tick = 0; tick < 20; ++tick)
        m_timers.tick();
    EXPECT_FALSE(m_encoder->converter().writer().Connecting());
    EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Error"));
    m_encoder->Stop();
}

// Another program listening on the pull port: the encoder says so once,
// not at every retry, and shows it in its status.
TEST_F(WmaEncoderTest, APullPortInUseIsLoggedOnceAndShown)
{
    // This socket takes a port on loopback first, so the encoder's pull listener finds it in use.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), length), 0);
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back.
    ASSERT_EQ(::listen(holder, 1), 0);
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const ConfigDocPtr converter = converterSection();
    converter->WriteBool(QStringLiteral("UsePull"), true);
    converter->WriteString(QStringLiteral("Pull_Address"), QStringLiteral("127.0.0.1"));
    converter->WriteInteger(QStringLiteral("Pull_Port"), ntohs(address.sin_port));
    m_section->WriteBool(QStringLiteral("AutoReconnect"), true);
    m_section->WriteInteger(QStringLiteral("AutoReconnectTime"), 2);
    m_encoder->Load(*m_section);

    m_encoder->Start(DefaultPCMFormat);
    // With AutoReconnectTime 2, 12 ticks give six retries, and every one of them fails on the busy
    // port.
    for (int tick = 0; tick < 12; ++tick) // six retries
        m_timers.tick();
    EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Error"));
    EXPECT_TRUE(m_encoder->GetStatusText().contains(QLatin1String("Address already in use")))
        << m_encoder->GetStatusText().toStdString();
    // Only one line is logged across all of those retries, and it matches the status text.
    ASSERT_EQ(m_log.size(), 1) << m_log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_log.first(), m_encoder->GetStatusText());

    // Once the port is free the next retry takes it, and a new failure is told again.
    ::close(holder);
    // Four ticks span two retry periods, so a retry comes once the port has been freed.
    for (int tick = 0; tick < 4; ++tick)
        m_timers.tick();
    EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Encoding"));
    // The recovery is not a failure, so nothing is added to m_log.
    EXPECT_EQ(m_log.size(), 1);
    m_encoder->Stop();
    // 70000 is no valid port: Load logs one refusal and Start logs another, making three lines in
    // all.
    converter->WriteString(QStringLiteral("Pull_Port"), QStringLiteral("70000"));
    m_encoder->Load(*m_section);
    m_encoder->Start(DefaultPCMFormat);
    EXPECT_EQ(m_log.size(), 3) << m_log.join(QLatin1Char('\n')).toStdString();
    m_encoder->Stop();
}

// A stored pull port that is no port is refused with a message, never cut
// to some other port, and saved back as it was.
TEST_F(WmaEncoderTest, APullPortThatIsNoPortIsRefusedAndKept)
{
    // Each value is either out of the range 1 to 65535 or not a number at all.
    for (const char* stored : {"99999999999", "65536", "-1", "port"}) {
        m_log.clear();
        const ConfigDocPtr converter = converterSection();
        converter->WriteBool(QStringLiteral("UsePull"), true);
        converter->WriteString(QStringLiteral("Pull_Port"), QLatin1String(stored));
        m_encoder->Load(*m_section);
        const QString refused =
            QStringLiteral("Pull port \"%1\" refused: a port is a number from 1 to 65535; set "
                           "one in the encoder's settings")
                .arg(QLatin1String(stored));
        // At Load the refusal is logged once, with a note that the stored value is kept.
        EXPECT_EQ(m_log, QStringList{refused + QStringLiteral("; the stored value is kept")});

        m_encoder->Start(DefaultPCMFormat);
        EXPECT_EQ(m_encoder->GetStatus(), QStringLiteral("Error")) << stored;
        // Start fails with the same refusal wrapped in the converter's open error, and logs it as
        // a second line.
        EXPECT_EQ(m_encoder->GetStatusText(),
                  QStringLiteral("Unable to open converter (Err: %1)").arg(refused));
        EXPECT_EQ(m_log.size(), 2) << stored;
        m_encoder->Stop();

        const ConfigDocPtr saved = m_document->GetSection(QStringLiteral("Saved"));
        m_encoder->Save(*saved);
        // Save writes back the stored text exactly as it was, not a port clamped into range.
        EXPECT_EQ(saved->GetSection(QStringLiteral("Converter"))
                      ->ReadString(QStringLiteral("Pull_Port"), QString()),
                  QLatin1String(stored));
    }
}

} // namespace
} // namespace kelvo
