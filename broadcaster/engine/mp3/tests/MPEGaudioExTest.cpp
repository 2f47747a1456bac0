/*
 * Tests the MPEG audio header helpers. It checks frame lengths across versions, layers and
 * padding; that FindFrame accepts a frame only when another header follows it; that reserved
 * header fields and buffers shorter than a header are refused; and that a Xing header inside the
 * found frame is read into VBRData.
 */
#include "broadcaster/engine/mp3/MPEGaudioEx.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A frame of the header's own length, zero-filled after the header.
QByteArray frame(const char header[4])
{
    // The length comes from the header's own fields, so kL3_128 yields a 417-byte frame and the
    // padded form yields 418.
    MPEGFrameInfo info;
    DecodeHeader(reinterpret_cast<const std::uint8_t*>(header), 4, info);
    QByteArray bytes(GetFrameLength(info), '\0');
    bytes.replace(0, 4, QByteArray(header, 4));
    return bytes;
}

// Callers that want the Xing data pass vbr; the others have the result go to a local they ignore.
MPEGFrameInfo find(const QByteArray& bytes, VBRData* vbr = nullptr)
{
    VBRData unused;
    MPEGFrameInfo info;
    FindFrame(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size(),
              vbr ? *vbr : unused, info);
    return info;
}

int lengthOf(const char header[4])
{
    MPEGFrameInfo info;
    DecodeHeader(reinterpret_cast<const std::uint8_t*>(header), 4, info);
    return GetFrameLength(info);
}

constexpr char kL3_128[] = "\xFF\xFB\x90\x00";       // MPEG-1 L3 128k 44.1 kHz
constexpr char kL3_128Padded[] = "\xFF\xFB\x92\x00"; // the same, padded

TEST(MPEGaudioExTest, FrameLengthsOfEveryVersionAndLayer)
{
    const struct
    {
        const char* header;
        int length;
    } cases[] = {
        {kL3_128, 417},
        {kL3_128Padded, 418},
        {"\xFF\xF3\x30\x00", 78},  // MPEG-2 L3 24k 22.05 kHz: 78.37 cut to 78
        {"\xFF\xFD\x84\x00", 384}, // MPEG-1 L2 128k 48 kHz
        {"\xFF\xFF\x10\x00", 32},  // MPEG-1 L1 32k 44.1 kHz: 8 slots of 4 bytes
        {"\xFF\xFF\x12\x00", 36},  // the same, padded by one slot
    };
    // The header's hex is printed with any failure, so the case that failed can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(lengthOf(c.header), c.length) << QByteArray(c.header, 4).toHex().constData();
}

TEST(MPEGaudioExTest, AFrameCountsOnlyWhenTheNextHeaderConfirmsIt)
{
    const QByteArray one = frame(kL3_128);
    // A single frame is not found, because no following header confirms it.
    EXPECT_FALSE(find(one).Found);
    const MPEGFrameInfo found = find(one + QByteArray(kL3_128, 4));
    EXPECT_TRUE(found.Found);
    EXPECT_EQ(found.Position, 0);
    EXPECT_EQ(found.Size, 417);
    EXPECT_EQ(find(frame(kL3_128Padded) + QByteArray(kL3_128, 4)).Size, 418);

    // A lone sync pair in the garbage is passed over.
    const QByteArray garbage = QByteArray("ab\xFF\xFB\x90\x00xyz", 9) + QByteArray(20, 'g');
    // The sync bytes in the garbage are skipped, because no confirming header follows them at the
    // right distance, and the search goes on to the real frame.
    const MPEGFrameInfo late = find(garbage + one + QByteArray(kL3_128, 4));
    EXPECT_TRUE(late.Found);
    EXPECT_EQ(late.Position, garbage.size());
}

TEST(MPEGaudioExTest, ReservedIndexesAreNeverAccepted)
{
    const char* refused[] = {"\xFF\xFB\xF0\x00", "\xFF\xFB\x9C\x00", "\xFF\xFB\x00\x00",
                             "\xFF\xEB\x90\x00", "\xFF\xF9\x90\x00", "\xFF\xFB\x90\x02"};
    for (const char* header : refused)
        EXPECT_FALSE(IsFrameHeader(reinterpret_cast<const std::uint8_t*>(header), 4))
            << QByteArray(header, 4).toHex().constData();
    // A buffer shorter than four bytes throws instead of returning false.
    EXPECT_THROW(IsFrameHeader(reinterpret_cast<const std::uint8_t*>(kL3_128), 3), std::exception);
}

TEST(MPEGaudioExTest, AXingHeaderInTheFoundFrameIsRead)
{
    QByteArray first = frame(kL3_128);
    QByteArray xing("Xing\x00\x00\x00\x03\x00\x00\x01\x2C\x00\x01\x86\xA0", 16);
    first.replace(36, xing.size(), xing);
    VBRData vbr;
    const MPEGFrameInfo info = find(first + QByteArray(kL3_128, 4), &vbr);
    ASSERT_TRUE(info.Found);
    EXPECT_TRUE(info.Xing);
    EXPECT_TRUE(vbr.Found);
    EXPECT_EQ(vbr.ID, QStringLiteral("Xing"));
    // These counts are read from the Xing bytes written into the frame above.
    EXPECT_EQ(vbr.Frames, 300u);
    EXPECT_EQ(vbr.Bytes, 100000u);
}

} // namespace
} // namespace kelvo
