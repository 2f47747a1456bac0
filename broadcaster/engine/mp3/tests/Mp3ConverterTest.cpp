/*
 * Tests the MP3 text helpers and format table, then both converters. It checks that each resamples
 * only when the configured format differs from the capture format, that the plain converter waits
 * for a whole block before producing output, that a missing driver leaves the converter closed
 * with the driver's message, and that the PRO converter's frames account for the audio fed in.
 */
#include "broadcaster/engine/mp3/MP3PlainUtils.h"
#include "broadcaster/engine/mp3/MPEGaudioEx.h"
#include "broadcaster/engine/mp3/TConverter_mp3_PRO.h"
#include "broadcaster/engine/mp3/TConverter_mp3_plain.h"
#include "broadcaster/engine/mp3/tests/Mp3TestTools.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The driver folder is set at build time; the tests load the real drivers from it.
const QString kDrivers = QStringLiteral(KELVO_DRIVER_FOLDER);

// One shared document is cleared on each call, so every case starts from empty settings.
ConfigDocPtr section()
{
    static const auto document = std::make_shared<TConfigDoc_XML>(QString());
    document->Clear();
    return document->GetSection(QStringLiteral("Converter"));
}

// startFrame is passed on to twoToneBlock, so successive calls can continue the same signal. The
// result is empty when the converter returns no chunk.
QByteArray encodeBytes(TConverter& converter, int frames, std::int64_t startFrame = 0)
{
    const QByteArray pcm = test::twoToneBlock(frames, startFrame);
    IChunkPtr out;
    converter.Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                     std::int32_t(pcm.size()), out);
    return out ? QByteArray(reinterpret_cast<const char*>(out->GetData()), out->GetSize())
               : QByteArray();
}

std::int32_t encode(TConverter& converter, int frames)
{
    return std::int32_t(encodeBytes(converter, frames).size());
}

// The playing time of the whole MPEG frames in the bytes, read frame by
// frame from the first one found.
double secondsOfFrames(const QByteArray& mp3)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(mp3.constData());
    VBRData vbr;
    MPEGFrameInfo frame;
    FindFrame(bytes, mp3.size(), vbr, frame);
    double seconds = 0;
    // Starts at the first frame found, or at the end when there is none, in which case the result
    // is 0 seconds.
    for (std::int64_t at = frame.Found ? frame.Position : mp3.size(); at + 4 <= mp3.size();) {
        MPEGFrameInfo info;
        DecodeHeader(bytes + at, mp3.size() - at, info);
        const int length = GetFrameLength(info);
        // Stops at a header that gives no length, or at a frame cut short by the end of the bytes.
        if (length <= 0 || at + length > mp3.size())
            break;
        // VersionID 3 counts 1152 samples per frame and any other version 576. For example, one
        // frame at 44100 Hz is about 26.1 ms.
        seconds += (info.VersionID == 3 ? 1152.0 : 576.0) / FrameSampleRate(info);
        at += length;
    }
    return seconds;
}

TEST(Mp3PlainUtilsTest, TextsAndTheFormatTable)
{
    EXPECT_EQ(MP3FormatToText({64000, 44100, 2}), QStringLiteral("64kb/s, 44.1kHz, Stereo"));
    EXPECT_EQ(MP3ErrorText(9), QStringLiteral("Unknown error (9)"));
    EXPECT_EQ(ChannelsToText(6), QStringLiteral("5.1 Surround"));
    EXPECT_EQ(ChannelsToText(4), QStringLiteral("4 channels"));
    const QList<TMP3Format>& formats = GetMP3Formats();
    // The driver makes mono and stereo only: no surround format is offered.
    ASSERT_EQ(formats.size(), 107);
    EXPECT_EQ(formats.first(), (TMP3Format{8000, 8000, 1}));
    EXPECT_EQ(formats.last(), (TMP3Format{320000, 48000, 2}));
    for (const TMP3Format& format : formats)
        EXPECT_LE(format.Channels, 2) << MP3FormatToText(format).toStdString();
}

TEST(Mp3PlainConverterTest, ResamplesOnlyForAnotherFormatAndWaitsForAWholeBlock)
{
    const struct
    {
        int rate;
        int channels;
        bool resampling;
    } cases[] = {{44100, 2, false}, {22050, 1, true}};
    for (const auto& c : cases) {
        TConverter_mp3_plain converter(kDrivers);
        const ConfigDocPtr settings = section();
        settings->WriteInteger(QStringLiteral("SampleRate"), c.rate);
        settings->WriteInteger(QStringLiteral("Channels"), c.channels);
        settings->WriteInteger(QStringLiteral("BitRate"), 64000);
        converter.Load(*settings);
        converter.Open(DefaultPCMFormat);
        ASSERT_TRUE(converter.IsOpen()) << converter.GetLastError().toStdString();
        EXPECT_EQ(converter.resampling(), c.resampling);
        // The rate is set in bits per second but reported in kb/s: 64000 is written and 64 is read
        // back.
        EXPECT_EQ(converter.GetBitrate(), 64);
        // 100 frames, about 2.3 ms, produce nothing yet, while a whole second of audio does.
        EXPECT_EQ(encode(converter, 100), 0);
        EXPECT_GT(encode(converter, 44100), 0);
    }
}

TEST(Mp3PlainConverterTest, AMissingDriverLeavesTheConverterClosedWithTheReason)
{
    TConverter_mp3_plain plain(QStringLiteral("/nonexistent"));
    plain.Open(DefaultPCMFormat);
    EXPECT_FALSE(plain.IsOpen());
    EXPECT_EQ(plain.GetLastError(),
              QStringLiteral("Unable to open converter (Err: Unable to load MP3 API driver "
                             "Mp3driver.drv. Please make sure you have MP3 drivers installed)"));
    TConverter_mp3_PRO pro(QStringLiteral("/nonexistent"));
    pro.Open(DefaultPCMFormat);
    EXPECT_FALSE(pro.IsOpen());
    EXPECT_EQ(pro.GetLastError(),
              QStringLiteral("Unable to open converter (Err: Unable to load MP3 Pro API driver "
                             "mp3prodriver.drv. Please make sure you have MP3 PRO installed)"));
    IChunkPtr out;
    // A converter that failed to open refuses to encode and returns false.
    EXPECT_FALSE(pro.Encode(nullptr, 0, out));
}

TEST(Mp3ProConverterTest, ConvertsOnlyWhenTheFormatAsksAndReportsPlainMp3)
{
    const struct
    {
        int rate;
        int channelMode;
        bool resampling;
        std::int32_t chunkSize;
        QString name;
    } cases[] = {
        {44100, 3, false, 0, QStringLiteral("MP3: 128kb/s (CBR), 44kHz, LC Stereo")},
        {44100, 1, true, 4410 * 2, QStringLiteral("MP3: 128kb/s (CBR), 44kHz, Mono")},
        {32000, 2, true, 12800, QStringLiteral("MP3: 128kb/s (CBR), 32kHz, Stereo")},
    };
    for (const auto& c : cases) {
        TConverter_mp3_PRO converter(kDrivers);
        const ConfigDocPtr settings = section();
        settings->WriteInteger(QStringLiteral("sampleRate"), c.rate);
        settings->WriteInteger(QStringLiteral("channelMode"), c.channelMode);
        settings->WriteInteger(QStringLiteral("bitRate"), 128000);
        converter.Load(*settings);
        // Before it runs too, the name says what the driver makes of the format.
        EXPECT_EQ(converter.GetName(), c.name);
        converter.Open(DefaultPCMFormat);
        ASSERT_TRUE(converter.IsOpen()) << converter.GetLastError().toStdString();
        EXPECT_EQ(converter.resampling(), c.resampling);
        // Every case, whatever its channel mode or rate, runs with the same MP3PROMode.
        EXPECT_EQ(converter.actual().MP3PROMode, 2);
        EXPECT_EQ(converter.GetName(), c.name);
        // 100 ms of capture: the converted block fits one chunk of the resampler.
        QByteArray stream = encodeBytes(converter, 4410);
        if (c.resampling) {
            // The resampler's chunk is never smaller than 1024. In the 32 kHz case it is expected
            // to be 12800.
            EXPECT_EQ(converter.resamplerChunkSize(), std::max(1024, c.chunkSize));
        }
        // Ten more blocks make 11 in all: 11 × 4410 frames at 44.1 kHz is 1.1 s of capture.
        for (int block = 1; block < 11; ++block)
            stream += encodeBytes(converter, 4410, block * 4410);
        EXPECT_TRUE(converter.GetLastError().isEmpty()) << converter.GetLastError().toStdString();
        // The frames hold the 1.1 s fed but for what is still on its way: a
        // block in the resampler and up to four frames in the encoder.
        const double frameSeconds = 1152.0 / c.rate;
        // At 44.1 kHz with no resampling, a frame is about 0.0261 s and held is about 0.104 s, so
        // the frames must cover between about 0.996 s and 1.126 s.
        const double held = (c.resampling ? 0.1 : 0.0) + 4 * frameSeconds;
        EXPECT_GT(secondsOfFrames(stream), 1.1 - held) << c.name.toStdString();
        EXPECT_LT(secondsOfFrames(stream), 1.1 + frameSeconds) << c.name.toStdString();
    }
}

} // namespace
} // namespace kelvo
