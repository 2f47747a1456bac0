#include "platform/winmedia/WmWriter.h"

#include "platform/winmedia/WmProfileManager.h"
#include "platform/winmedia/WmResult.h"
#include "platform/winmedia/tests/WmWriterTestTools.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::ffprobeJson;

constexpr std::uint64_t kSecond = 10000000; // 100 ns units
// The flags of the file properties: after the header object's 30 bytes, the
// object's GUID and size, the file id and six 64-bit fields.
constexpr int kFileFlagsAt = 30 + 24 + 16 + 6 * 8;

// Keeps what the writer hands an output.
class RecordingSink : public IWmWriterSink
{
public:
    QByteArray header;
    std::vector<QByteArray> packets;
    std::vector<std::uint32_t> sendTimes;
    int headers = 0;
    int ends = 0;

    void OnHeader(const QByteArray& bytes) override
    {
        header = bytes;
        ++headers;
    }
    void OnDataUnit(const QByteArray& packet, std::uint32_t sendTimeMs) override
    {
        packets.push_back(packet);
        sendTimes.push_back(sendTimeMs);
    }
    void OnEndWriting() override { ++ends; }
};

WmProfilePtr audioAndScriptProfile(std::uint32_t sampleRate = 44100, std::uint16_t channels = 2,
                                   std::uint32_t bitrate = 64000)
{
    auto profile = std::make_shared<WmProfile>();
    profile->name = QStringLiteral("Tone");
    profile->streams.push_back(test::wmaStream(1, sampleRate, channels, bitrate));
    profile->streams.push_back(test::scriptStream(2));
    return profile;
}

WmWaveFormat pcmFormat(std::uint32_t sampleRate, std::uint16_t channels)
{
    WmWaveFormat pcm;
    pcm.formatTag = 1;
    pcm.channels = channels;
    pcm.samplesPerSec = sampleRate;
    pcm.bitsPerSample = 16;
    pcm.blockAlign = std::uint16_t(channels * 2);
    pcm.avgBytesPerSec = pcm.blockAlign * sampleRate;
    return pcm;
}

// Feeds PCM in 50 ms blocks with their times, as the encoder does.
void writePcm(WmWriter& writer, int input, const QByteArray& pcm, const WmWaveFormat& format,
              std::uint64_t startTime = 0)
{
    const qsizetype block = format.avgBytesPerSec / 20;
    for (qsizetype offset = 0; offset < pcm.size(); offset += block) {
        const std::uint64_t time =
            startTime + std::uint64_t(offset) * kSecond / format.avgBytesPerSec;
        writer.WriteSample(input, time, pcm.mid(offset, block));
    }
}

class WmWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::haveFfprobe())
            GTEST_SKIP() << "ffprobe and ffmpeg are needed";
        ASSERT_TRUE(m_folder.isValid());
    }

    QString path(const char* name) const { return m_folder.filePath(QLatin1String(name)); }

    // Three seconds of a 1 kHz tone with a caption at 1 s and data at 2 s.
    QString writeToneFile()
    {
        const QString file = path("tone.wma");
        WmWriter writer;
        writer.SetProfile(audioAndScriptProfile());
        writer.SetInputFormat(0, pcmFormat(44100, 2));
        writer.AddAttribute(QStringLiteral("Title"), QStringLiteral("Old title"));
        writer.AddAttribute(QStringLiteral("Author"), QStringLiteral("Kelvo Radio"));
        writer.AddAttribute(QStringLiteral("Copyright"), QStringLiteral("(c) 2026 Kelvo"));
        writer.ModifyAttribute(writer.FindAttribute(QStringLiteral("Title")),
                               QStringLiteral("Morning Show"));
        writer.SetOutputFilename(file);
        writer.BeginWriting();
        const QByteArray pcm = test::sinePcm(44100, 2, 3.0, 1000);
        const WmWaveFormat format = pcmFormat(44100, 2);
        const qsizetype second = format.avgBytesPerSec;
        writePcm(writer, 0, pcm.left(second), format);
        writer.WriteSample(
            1, kSecond,
            test::scriptSample(QStringLiteral("CAPTION"), QStringLiteral("Artist - Song")));
        writePcm(writer, 0, pcm.mid(second, second), format, kSecond);
        writer.WriteSample(1, 2 * kSecond,
                           test::scriptSample(QStringLiteral("data"), QStringLiteral("song=42")));
        writePcm(writer, 0, pcm.mid(2 * second), format, 2 * kSecond);
        writer.Flush();
        writer.EndWriting();
        EXPECT_FALSE(writer.IsWriting());
        return file;
    }

    QTemporaryDir m_folder;
};

TEST_F(WmWriterTest, FileHasTheAudioAndScriptStreamsTagsAndDuration)
{
    const QString file = writeToneFile();
    const QJsonObject probe =
        ffprobeJson({QStringLiteral("-show_streams"), QStringLiteral("-show_format")}, file);
    const QJsonArray streams = probe[QLatin1String("streams")].toArray();
    ASSERT_EQ(streams.size(), 2);
    const QJsonObject audio = streams[0].toObject();
    EXPECT_EQ(audio[QLatin1String("codec_type")].toString(), QStringLiteral("audio"));
    EXPECT_EQ(audio[QLatin1String("codec_name")].toString(), QStringLiteral("wmav2"));
    EXPECT_EQ(audio[QLatin1String("sample_rate")].toString(), QStringLiteral("44100"));
    EXPECT_EQ(audio[QLatin1String("channels")].toInt(), 2);
    EXPECT_EQ(streams[1].toObject()[QLatin1String("codec_type")].toString(),
              QStringLiteral("data"));

    const QJsonObject format = probe[QLatin1String("format")].toObject();
    EXPECT_EQ(format[QLatin1String("format_name")].toString(), QStringLiteral("asf"));
    EXPECT_NEAR(format[QLatin1String("duration")].toString().toDouble(), 3.0, 0.1);
    const QJsonObject tags = format[QLatin1String("tags")].toObject();
    EXPECT_EQ(tags[QLatin1String("title")].toString(), QStringLiteral("Morning Show"));
    // ffprobe names the Author field "artist".
    EXPECT_EQ(tags[QLatin1String("artist")].toString(), QStringLiteral("Kelvo Radio"));
    EXPECT_EQ(tags[QLatin1String("copyright")].toString(), QStringLiteral("(c) 2026 Kelvo"));
}

TEST_F(WmWriterTest, FileDecodesToTheTone)
{
    const QString file = writeToneFile();
    const QByteArray decoded = test::decodeMono(file);
    EXPECT_NEAR(double(decoded.size()) / 2 / 44100, 3.0, 0.2);
    EXPECT_NEAR(test::dominantFrequency(decoded, 44100), 1000.0, 5.0);
}

TEST_F(WmWriterTest, ScriptCommandsArriveAtTheirTimes)
{
    const QString file = writeToneFile();
    const QJsonObject probe =
        ffprobeJson({QStringLiteral("-show_packets"), QStringLiteral("-show_data"),
                     QStringLiteral("-select_streams"), QStringLiteral("d")},
                    file);
    const QJsonArray packets = probe[QLatin1String("packets")].toArray();
    ASSERT_EQ(packets.size(), 2);
    const struct
    {
        QString type, command;
        double time;
    } expected[] = {{QStringLiteral("CAPTION"), QStringLiteral("Artist - Song"), 1.0},
                    {QStringLiteral("data"), QStringLiteral("song=42"), 2.0}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject packet = packets[i].toObject();
        EXPECT_NEAR(packet[QLatin1String("pts_time")].toString().toDouble(), expected[i].time, 0.5);
        EXPECT_EQ(test::bytesOfHexDump(packet[QLatin1String("data")].toString()),
                  test::scriptSample(expected[i].type, expected[i].command));
    }
}

TEST_F(WmWriterTest, OtherInputFormatsAreResampledToTheStream)
{
    const QString file = path("resampled.wma");
    WmWriter writer;
    writer.SetProfile(audioAndScriptProfile(44100, 2, 64000));
    const WmWaveFormat input = pcmFormat(48000, 1);
    writer.SetInputFormat(0, input);
    writer.SetOutputFilename(file);
    writer.BeginWriting();
    writePcm(writer, 0, test::sinePcm(48000, 1, 3.0, 440), input);
    writer.EndWriting();

    const QJsonArray streams =
        ffprobeJson({QStringLiteral("-show_streams")}, file)[QLatin1String("streams")].toArray();
    ASSERT_FALSE(streams.isEmpty());
    EXPECT_EQ(streams[0].toObject()[QLatin1String("sample_rate")].toString(),
              QStringLiteral("44100"));
    EXPECT_EQ(streams[0].toObject()[QLatin1String("channels")].toInt(), 2);
    const QByteArray decoded = test::decodeMono(file);
    EXPECT_NEAR(double(decoded.size()) / 2 / 44100, 3.0, 0.2);
    EXPECT_NEAR(test::dominantFrequency(decoded, 44100), 440.0, 5.0);
}

TEST_F(WmWriterTest, AudioAfterAGapInTheInputKeepsItsTime)
{
    // A second of blocks that never came (a push output dropping them):
    // the audio after the gap plays at the time it was given.
    const QString file = path("gap.wma");
    WmWriter writer;
    writer.SetProfile(audioAndScriptProfile());
    writer.SetOutputFilename(file);
    writer.BeginWriting();
    const QByteArray second = test::sinePcm(44100, 2, 1.0, 1000);
    writePcm(writer, 0, second, pcmFormat(44100, 2));
    writePcm(writer, 0, second, pcmFormat(44100, 2), 2 * kSecond);
    writer.EndWriting();
    const QJsonObject probe =
        ffprobeJson({QStringLiteral("-show_format"), QStringLiteral("-show_packets")}, file);
    EXPECT_NEAR(
        probe[QLatin1String("format")].toObject()[QLatin1String("duration")].toString().toDouble(),
        3.0, 0.1);
    const QJsonArray packets = probe[QLatin1String("packets")].toArray();
    ASSERT_FALSE(packets.isEmpty());
    EXPECT_NEAR(packets.last().toObject()[QLatin1String("pts_time")].toString().toDouble(), 3.0,
                0.15);
}

TEST_F(WmWriterTest, LiveSinkGetsTheHeaderThenFixedSizePackets)
{
    auto sink = std::make_shared<RecordingSink>();
    WmWriter writer;
    writer.SetProfile(audioAndScriptProfile());
    writer.SetInputFormat(0, pcmFormat(44100, 2));
    writer.SetLiveSource(true);
    writer.AddSink(sink);
    writer.BeginWriting();
    EXPECT_EQ(sink->headers, 1);
    EXPECT_TRUE(sink->packets.empty());
    writePcm(writer, 0, test::sinePcm(44100, 2, 2.0, 1000), pcmFormat(44100, 2));
    writer.EndWriting();
    EXPECT_EQ(sink->ends, 1);

    // The header object, then the data object's 50-byte header with its
    // size and packet count left 0 for a stream without end.
    const QByteArray& header = sink->header;
    ASSERT_GT(header.size(), 50);
    EXPECT_EQ(header.left(16).toHex(), QByteArray("3026b2758e66cf11a6d900aa0062ce6c"));
    const QByteArray data = header.right(50);
    EXPECT_EQ(data.left(16).toHex(), QByteArray("3626b2758e66cf11a6d900aa0062ce6c"));
    EXPECT_EQ(qFromLittleEndian<std::uint64_t>(data.constData() + 16), 0u);
    EXPECT_EQ(qFromLittleEndian<std::uint64_t>(data.constData() + 40), 0u);
    EXPECT_EQ(qFromLittleEndian<std::uint64_t>(header.constData() + 16), header.size() - 50);
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(header.constData() + kFileFlagsAt), 1u)
        << "broadcast";

    ASSERT_GE(sink->packets.size(), 5u); // 16 kB at 64 kbit/s
    for (std::size_t i = 0; i < sink->packets.size(); ++i) {
        EXPECT_EQ(sink->packets[i].size(), 3200) << "packet " << i;
        if (i > 0) {
            EXPECT_GE(sink->sendTimes[i], sink->sendTimes[i - 1]);
        }
    }
    EXPECT_NEAR(sink->sendTimes.back(), 2000, 200);

    // What a listener receives plays.
    QByteArray stream = header;
    for (const QByteArray& packet : sink->packets)
        stream += packet;
    const QString file = path("live.asf");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(stream);
    out.close();
    EXPECT_NEAR(test::dominantFrequency(test::decodeMono(file), 44100), 1000.0, 5.0);
}

TEST_F(WmWriterTest, FileAndSinkGetTheSamePackets)
{
    auto sink = std::make_shared<RecordingSink>();
    const QString file = path("both.wma");
    WmWriter writer;
    writer.SetProfile(audioAndScriptProfile());
    writer.AddSink(sink);
    writer.SetOutputFilename(file);
    writer.BeginWriting();
    writePcm(writer, 0, test::sinePcm(44100, 2, 1.0, 1000), pcmFormat(44100, 2));
    writer.EndWriting();

    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // The file's header was rewritten with the sizes, at the same length.
    ASSERT_GE(bytes.size(), sink->header.size());
    QByteArray packets;
    for (const QByteArray& packet : sink->packets)
        packets += packet;
    EXPECT_EQ(bytes.mid(sink->header.size(), packets.size()), packets);
    const QByteArray data = bytes.mid(sink->header.size() - 50, 50);
    EXPECT_EQ(qFromLittleEndian<std::uint64_t>(data.constData() + 16), 50u + packets.size());
    EXPECT_EQ(qFromLittleEndian<std::uint64_t>(data.constData() + 40), sink->packets.size());
    // File properties: the file size, and seekable rather than broadcast.
    EXPECT_EQ(qFromLittleEndian<std::uint64_t>(bytes.constData() + 30 + 24 + 16), bytes.size());
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(bytes.constData() + kFileFlagsAt), 2u);
}

TEST_F(WmWriterTest, AnArchiveFileThatFillsUpIsReportedOnceAndSinksGoOn)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    auto sink = std::make_shared<RecordingSink>();
    WmWriter writer;
    writer.SetProfile(audioAndScriptProfile());
    writer.AddSink(sink);
    writer.SetOutputFilename(QStringLiteral("/dev/full"));
    const QByteArray pcm = test::sinePcm(44100, 2, 0.05, 1000);
    int failures = 0;
    auto attempt = [&](auto&& call) {
        try {
            call();
        } catch (const WmFailure& failure) {
            EXPECT_TRUE(failure.text().contains(QLatin1String("/dev/full")))
                << failure.text().toStdString();
            ++failures;
        }
    };
    attempt([&] { writer.BeginWriting(); });
    ASSERT_TRUE(writer.IsWriting());
    for (int block = 0; block < 200; ++block)
        attempt([&] { writer.WriteSample(0, std::uint64_t(block) * 500000, pcm); });
    attempt([&] { writer.EndWriting(); });
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(writer.IsWriting());
    EXPECT_GT(sink->packets.size(), 20u); // 10 s at 64 kbit/s
    EXPECT_EQ(sink->ends, 1);
}

TEST_F(WmWriterTest, AFileThatCannotBeCreatedIsNamed)
{
    const QString file = path("missing/folder/out.wma");
    WmWriter writer;
    writer.SetProfile(audioAndScriptProfile());
    writer.SetOutputFilename(file);
    try {
        writer.BeginWriting();
        FAIL() << "no failure";
    } catch (const WmFailure& failure) {
        EXPECT_TRUE(failure.text().contains(file)) << failure.text().toStdString();
    }
    EXPECT_FALSE(writer.IsWriting());
}

TEST_F(WmWriterTest, SamplesOutsideASessionFail)
{
    WmWriter writer;
    writer.SetProfile(audioAndScriptProfile());
    EXPECT_THROW(writer.WriteSample(0, 0, test::sinePcm(44100, 2, 0.05, 1000)), WmFailure);
    writer.BeginWriting();
    EXPECT_THROW(writer.WriteSample(2, 0, QByteArray(4, '\0')), WmFailure);
    EXPECT_THROW(writer.SetProfile(audioAndScriptProfile()), WmFailure);
    writer.EndWriting();
    EXPECT_THROW(writer.WriteSample(0, 0, test::sinePcm(44100, 2, 0.05, 1000)), WmFailure);
    EXPECT_THROW(writer.EndWriting(), WmFailure);
}

TEST_F(WmWriterTest, InputsFollowTheStreamsWithBitrateGroupsSharingOne)
{
    auto profile = std::make_shared<WmProfile>();
    profile->streams = {test::wmaStream(1, 44100, 2, 64000), test::scriptStream(2),
                        test::wmaStream(3, 44100, 2, 32000), test::wmaStream(4, 22050, 1, 32000)};
    profile->exclusions.push_back(
        WmMutualExclusion{QString::fromLatin1(kWmBitrateExclusion), {1, 3}});
    WmWriter writer;
    writer.SetProfile(profile);
    ASSERT_EQ(writer.GetInputCount(), 3);
    EXPECT_EQ(writer.GetInputType(0), WmMediaKind::Audio);
    EXPECT_EQ(writer.GetInputType(1), WmMediaKind::Script);
    EXPECT_EQ(writer.GetInputType(2), WmMediaKind::Audio);
    EXPECT_THROW(writer.GetInputType(3), WmFailure);

    // One input feeds both programs of the group; each decodes to the tone.
    const QString file = path("mbr.wma");
    writer.SetOutputFilename(file);
    writer.BeginWriting();
    writePcm(writer, 0, test::sinePcm(44100, 2, 2.0, 1000), pcmFormat(44100, 2));
    writePcm(writer, 2, test::sinePcm(22050, 1, 2.0, 500), pcmFormat(22050, 1));
    writer.EndWriting();
    const QJsonArray streams =
        ffprobeJson({QStringLiteral("-show_streams")}, file)[QLatin1String("streams")].toArray();
    ASSERT_EQ(streams.size(), 4);
    EXPECT_NEAR(test::dominantFrequency(test::decodeMono(file, 0), 44100), 1000.0, 5.0);
    EXPECT_NEAR(test::dominantFrequency(test::decodeMono(file, 1), 44100), 1000.0, 5.0);
    EXPECT_NEAR(test::dominantFrequency(test::decodeMono(file, 2), 22050), 500.0, 5.0);
}

TEST_F(WmWriterTest, TheProfileIsTakenAsItWasWhenSet)
{
    const WmProfilePtr profile = audioAndScriptProfile();
    const QString file = path("kept.wma");
    WmWriter writer;
    writer.SetProfile(profile);
    profile->streams.erase(profile->streams.begin());
    profile->streams.front().streamNumber = 9;
    writer.SetOutputFilename(file);
    writer.BeginWriting();
    writePcm(writer, 0, test::sinePcm(44100, 2, 1.0, 1000), pcmFormat(44100, 2));
    writer.EndWriting();
    const QJsonArray streams =
        ffprobeJson({QStringLiteral("-show_streams")}, file)[QLatin1String("streams")].toArray();
    ASSERT_EQ(streams.size(), 2);
    EXPECT_EQ(streams[0].toObject()[QLatin1String("codec_name")].toString(),
              QStringLiteral("wmav2"));
}

TEST_F(WmWriterTest, FormatsLibavcodecCannotMakeFailWithTheirName)
{
    WmStreamConfig pro = test::wmaStream(1, 44100, 2, 64000);
    pro.wave.formatTag = 0x162;
    WmStreamConfig tooLow = test::wmaStream(1, 44100, 2, 64000);
    tooLow.bitrate = 8000;
    tooLow.wave.avgBytesPerSec = 1000;
    WmStreamConfig tooFast = test::wmaStream(1, 44100, 2, 64000);
    tooFast.wave.samplesPerSec = 96000;
    WmStreamConfig otherBlocks = test::wmaStream(1, 44100, 2, 64000);
    otherBlocks.wave.blockAlign = 2973;
    const struct
    {
        WmStreamConfig stream;
        const char* named;
    } cases[] = {{pro, "WMA Pro, 44.1 kHz, stereo, 64 kbit/s"},
                 {tooLow, "WMA 2, 44.1 kHz, stereo, 8 kbit/s"},
                 {tooFast, "WMA 2, 96 kHz, stereo, 64 kbit/s"},
                 {otherBlocks, "2973"}};
    for (const auto& c : cases) {
        auto profile = std::make_shared<WmProfile>();
        profile->streams = {c.stream};
        WmWriter writer;
        try {
            writer.SetProfile(profile);
            ADD_FAILURE() << c.named << ": no failure";
        } catch (const WmFailure& failure) {
            EXPECT_EQ(failure.hr(), wmhr::kCodecUnavailable) << c.named;
            EXPECT_TRUE(failure.text().contains(QLatin1String(c.named)))
                << failure.text().toStdString();
        }
        EXPECT_EQ(writer.GetInputCount(), 0);
    }
}

TEST_F(WmWriterTest, EverySystemProfileCanBeWritten)
{
    WmProfileManager manager;
    ASSERT_GT(manager.systemProfileCount(), 0);
    for (int i = 0; i < manager.systemProfileCount(); ++i) {
        const WmProfilePtr profile = manager.loadSystemProfile(i);
        WmWriter writer;
        EXPECT_NO_THROW(writer.SetProfile(profile)) << profile->name.toStdString();
    }

    // The default profile, as the broadcaster uses it, makes a file that plays.
    const WmProfilePtr profile = manager.loadProfileByID(QString::fromLatin1(kWmDefaultProfileId));
    const QString file = path("default.wma");
    WmWriter writer;
    writer.SetProfile(profile);
    writer.SetOutputFilename(file);
    writer.BeginWriting();
    for (int input = 0; input < writer.GetInputCount(); ++input)
        if (writer.GetInputType(input) == WmMediaKind::Audio)
            writePcm(writer, input, test::sinePcm(44100, 2, 1.0, 1000), pcmFormat(44100, 2));
    writer.EndWriting();
    const QByteArray decoded = test::decodeMono(file);
    ASSERT_FALSE(decoded.isEmpty());
    const int rate = ffprobeJson({QStringLiteral("-show_streams")}, file)[QLatin1String("streams")]
                         .toArray()[0]
                         .toObject()[QLatin1String("sample_rate")]
                         .toString()
                         .toInt();
    EXPECT_NEAR(test::dominantFrequency(decoded, rate), 1000.0, 5.0);
}

} // namespace
} // namespace kelvo
