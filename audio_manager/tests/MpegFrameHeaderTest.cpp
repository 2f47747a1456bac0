/*
 * Checks MpegFrameHeader against fixed four-byte headers: the version, layer, bitrate, sample
 * rate, frame length and validity it reports, its text forms and flags, that a short buffer leaves
 * the previous decode in place, and how findFrame scans a buffer for a position that decodes.
 * Every expected value is stated in the tests; the tests do not derive any of them.
 */
#include "audio_manager/engine/MpegFrameHeader.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace kelvo {
namespace {

// One table row holds the input bytes and every value the header must report after decoding them.
struct HeaderCase
{
    std::array<std::uint8_t, 4> bytes;
    bool valid;
    int version;
    int layer;
    int bitrate;
    int sampleRate;
    // A negative value means the frame length of this row is not checked.
    int frameLength;
};

TEST(MpegFrameHeaderTest, DecodesVersionLayerBitrateRateAndLength)
{
    // Invalid rows still list version, layer, bitrate and rate, so decode must fill every field
    // even when it returns false.
    const std::vector<HeaderCase> cases = {
        {{0xFF, 0xFB, 0x90, 0x00}, true, 1, 3, 128, 44100, 417},
        {{0xFF, 0xFB, 0x92, 0x00}, true, 1, 3, 128, 44100, 418},
        {{0xFF, 0xF3, 0x30, 0x00}, true, 2, 3, 24, 22050, 78},
        {{0xFF, 0xE3, 0x30, 0x00}, true, 3, 3, 24, 11025, 156},
        {{0xFF, 0xFD, 0x84, 0x00}, true, 1, 2, 128, 48000, 384},
        {{0xFF, 0xFF, 0x92, 0x00}, true, 1, 1, 288, 44100, 317},
        // Free format: usable, but its length cannot be known.
        {{0xFF, 0xFB, 0x00, 0x00}, true, 1, 3, 0, 44100, 0},
        // Bitrate index 15, sample-rate index 3, reserved version, reserved layer, no sync.
        {{0xFF, 0xFB, 0xF0, 0x00}, false, 1, 3, -1, 44100, -1},
        {{0xFF, 0xFB, 0x9C, 0x00}, false, 1, 3, 128, -1, 0},
        {{0xFF, 0xEB, 0x90, 0x00}, false, 0, 3, -1, -1, 0},
        {{0xFF, 0xF9, 0x90, 0x00}, false, 1, 0, -1, 44100, 0},
        {{0xFE, 0xFB, 0x90, 0x00}, false, 1, 3, 128, 44100, 417},
    };
    for (const HeaderCase& c : cases) {
        MpegFrameHeader header;
        // Labels any failure with the row's bytes, because all rows run in one loop.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(header.decode(c.bytes.data(), 4), c.valid);
        EXPECT_EQ(header.valid(), c.valid);
        EXPECT_EQ(header.version(), c.version);
        EXPECT_EQ(header.layer(), c.layer);
        EXPECT_EQ(header.bitrate(), c.bitrate);
        EXPECT_EQ(header.sampleRate(), c.sampleRate);
        // Skipped for rows whose length is left open.
        if (c.frameLength >= 0) {
            EXPECT_EQ(header.frameLength(), c.frameLength);
        }
    }
}

TEST(MpegFrameHeaderTest, FewerThanFourBytesChangeNothing)
{
    MpegFrameHeader header;
    const std::array<std::uint8_t, 4> good = {0xFF, 0xFB, 0x90, 0x00};
    ASSERT_TRUE(header.decode(good.data(), 4));
    const std::array<std::uint8_t, 3> shortBytes = {0xFF, 0xF3, 0x30};
    // With only three bytes, decode returns false and reads nothing.
    EXPECT_FALSE(header.decode(shortBytes.data(), 3));
    // The header still holds the values from the earlier four-byte decode.
    EXPECT_TRUE(header.valid());
    EXPECT_EQ(header.bitrate(), 128);
}

TEST(MpegFrameHeaderTest, TextsOfTheHeader)
{
    MpegFrameHeader header;
    // Joint stereo with MS, copyright, original, CRC.
    const std::array<std::uint8_t, 4> joint = {0xFF, 0xFA, 0x90, 0x6C};
    ASSERT_TRUE(header.decode(joint.data(), 4));
    EXPECT_EQ(header.versionText(), QStringLiteral("1.0"));
    EXPECT_EQ(header.layerText(), QStringLiteral("III"));
    EXPECT_EQ(header.channelModeText(), QStringLiteral("Joint Stereo"));
    EXPECT_EQ(header.modeExtensionText(), QStringLiteral("MS"));
    EXPECT_TRUE(header.crc());
    EXPECT_TRUE(header.copyright());
    EXPECT_TRUE(header.original());

    const std::array<std::uint8_t, 4> layer2 = {0xFF, 0xFD, 0x94, 0x70};
    // Decoding again on the same object replaces all of its earlier fields, CRC included.
    ASSERT_TRUE(header.decode(layer2.data(), 4));
    EXPECT_EQ(header.layerText(), QStringLiteral("II"));
    EXPECT_EQ(header.modeExtensionText(), QStringLiteral("Bands 16-31"));
    EXPECT_FALSE(header.crc());

    const std::array<std::uint8_t, 4> mono = {0xFF, 0xF3, 0x30, 0xC0};
    ASSERT_TRUE(header.decode(mono.data(), 4));
    EXPECT_EQ(header.versionText(), QStringLiteral("2.0"));
    EXPECT_EQ(header.channelModeText(), QStringLiteral("Mono"));
    // In mono the mode extension text is empty.
    EXPECT_EQ(header.modeExtensionText(), QString());
}

TEST(MpegFrameHeaderTest, FindFrameSkipsSyncLikeBytesThatAreNoHeader)
{
    // Offset 1 starts the same four bytes as the first invalid table row, so the scan passes over
    // it; offset 5 repeats the first valid row.
    const std::vector<std::uint8_t> bytes = {0x00, 0xFF, 0xFB, 0xF0, 0x00, 0xFF,
                                             0xFB, 0x90, 0x00, 0x11, 0x22};
    MpegFrameHeader header;
    EXPECT_EQ(header.findFrame(bytes.data(), qsizetype(bytes.size())), 5);
    EXPECT_EQ(header.bitrate(), 128);

    const std::vector<std::uint8_t> none = {0xFF, 0xFB, 0xF0, 0x00, 0x00};
    // With no valid position the result is -1 and the header is left invalid.
    EXPECT_EQ(header.findFrame(none.data(), qsizetype(none.size())), -1);
    EXPECT_FALSE(header.valid());
    // The last position tried stays in the header.
    EXPECT_EQ(header.bitrate(), -1);
}

} // namespace
} // namespace kelvo
