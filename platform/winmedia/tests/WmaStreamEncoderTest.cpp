/*
 * Tests WmaStreamEncoder on sine PCM in three ways. Every output block must have the profile's
 * block size and follow the previous block in time. Input cut at arbitrary byte offsets must give
 * the same blocks and times as input written whole. A stream whose codec data differs from the
 * encoder's must be refused with a message naming the bytes.
 */
#include "platform/winmedia/WmaStreamEncoder.h"

#include "platform/winmedia/WmResult.h"
#include "platform/winmedia/tests/WmWriterTestTools.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

std::vector<WmaPacket> encode(const QByteArray& pcm, qsizetype chunk)
{
    // Each call builds a fresh encoder, so two calls with the same PCM start from the same state.
    WmaStreamEncoder encoder(test::wmaStream(1, 44100, 2, 64000));
    for (qsizetype offset = 0; offset < pcm.size(); offset += chunk)
        encoder.write(pcm.constData() + offset, std::min(chunk, pcm.size() - offset));
    encoder.finish();
    return encoder.takePackets();
}

TEST(WmaStreamEncoderTest, BlocksHaveTheProfilesSizeAndFollowEachOther)
{
    const WmStreamConfig stream = test::wmaStream(1, 44100, 2, 64000);
    // 8820 bytes are 2205 stereo 16-bit frames, 50 ms per write.
    const std::vector<WmaPacket> packets = encode(test::sinePcm(44100, 2, 1.0, 1000), 8820);
    ASSERT_GT(packets.size(), 20u);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].data.size(), stream.wave.blockAlign);
        if (i > 0) {
            EXPECT_EQ(packets[i].time, packets[i - 1].time + packets[i - 1].duration);
        }
    }
    // A second of input plus the encoder's delay and the last padded block.
    const std::int64_t end = packets.back().time + packets.back().duration;
    // Times are in 100 ns units: 10000000 is one second, and the upper bound 12000000 allows 0.2 s
    // for delay and padding.
    EXPECT_GE(end, 10000000);
    EXPECT_LT(end, 12000000);
}

TEST(WmaStreamEncoderTest, SplitSampleFramesMakeTheSameStream)
{
    const QByteArray pcm = test::sinePcm(44100, 2, 0.5, 700);
    const std::vector<WmaPacket> whole = encode(pcm, pcm.size());
    // 1001 is not a multiple of the 4-byte stereo frame, so writes end mid-frame and the encoder
    // must carry partial frames into the next write.
    const std::vector<WmaPacket> odd = encode(pcm, 1001); // cuts through sample frames
    ASSERT_EQ(whole.size(), odd.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(whole[i].data, odd[i].data) << "block " << i;
        EXPECT_EQ(whole[i].time, odd[i].time);
    }
}

TEST(WmaStreamEncoderTest, DifferentCodecDataIsRefused)
{
    WmStreamConfig stream = test::wmaStream(1, 44100, 2, 64000);
    stream.wave.codecData = QByteArray::fromHex("00880000 0f000000 0000");
    try {
        WmaStreamEncoder encoder(stream);
        FAIL() << "no failure";
    } catch (const WmFailure& failure) {
        EXPECT_EQ(failure.hr(), wmhr::kCodecUnavailable);
        EXPECT_TRUE(failure.text().contains(QLatin1String("00 88 00 00 0f 00 00 00 00 00")))
            << failure.text().toStdString();
    }
}

} // namespace
} // namespace kelvo
