/*
 * Parses MPEG audio frame headers by the standard's bit layout and finds the first real frame in a
 * buffer. FindFrame scans byte by byte and accepts a header only when a second valid header begins
 * exactly one computed frame length later. It then takes the frame size from FrameBitRate and
 * FrameSampleRate, and reads a Xing or VBRI tag at the offset the version and mode give. Header
 * checks on too little data throw Error; FindFrame turns any exception into an empty result.
 */
#include "broadcaster/engine/mp3/MPEGaudioEx.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Error.h"

#include <cstring>

namespace kelvo {

namespace {

// Header field codes from the standard: version bits 11 are MPEG-1, layer bits 01 are Layer III
// and 11 Layer I, and mode 11 is a single channel.
constexpr std::uint8_t kMpeg1 = 3;
constexpr std::uint8_t kLayer3 = 1;
constexpr std::uint8_t kLayer1 = 3;
constexpr std::uint8_t kMono = 3;

// kbit/s by bit-rate index: MPEG-1 Layers I, II, III, then MPEG-2/2.5
// Layer I and Layers II/III.
constexpr int kBitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};

// Rows by version code: 0 MPEG-2.5, 1 reserved (all zero, so it yields 0), 2 MPEG-2, 3 MPEG-1.
// Columns by sample-rate index.
constexpr int kSampleRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// True when count bytes at position lie within length; position and count must both be
// non-negative.
bool fits(std::int64_t position, std::int64_t count, std::int64_t length)
{
    return position >= 0 && count >= 0 && position + count <= length;
}

} // namespace

bool IsFrameHeader(const std::uint8_t* bytes, std::int64_t length)
{
    if (length < 4)
        throw Error(QStringLiteral("IsFrameHeader: Header data too small!"));
    // Needs the 11-bit sync and rejects each reserved or invalid code: version 01, layer 00,
    // bit-rate index 0 (free format) and 15, sample-rate index 3, and emphasis 10.
    return bytes[0] == 0xFF && bytes[1] >= 0xE0 && ((bytes[1] >> 3) & 3) != 1 &&
           ((bytes[1] >> 1) & 3) != 0 && (bytes[2] >> 4) != 0 && (bytes[2] >> 4) != 15 &&
           ((bytes[2] >> 2) & 3) != 3 && (bytes[3] & 3) != 2;
}

void DecodeHeader(const std::uint8_t* bytes, std::int64_t length, MPEGFrameInfo& info)
{
    if (length < 4)
        throw Error(QStringLiteral("DecodeHeader: Header data too small!"));
    std::memcpy(info.Header, bytes, 4);
    // Fields are cut from the big-endian 32-bit header word, most significant bits first.
    const std::uint32_t h = readBe32(bytes);
    info.VersionID = std::uint8_t((h >> 19) & 3);
    info.LayerID = std::uint8_t((h >> 17) & 3);
    // Inverted: a header bit of 0 means a CRC follows, so it is stored here as 1.
    info.ProtectionBit = std::uint8_t(((h >> 16) & 1) ^ 1);
    info.BitRateID = std::uint16_t((h >> 12) & 15);
    info.SampleRateID = std::uint16_t((h >> 10) & 3);
    info.PaddingBit = std::uint8_t((h >> 9) & 1);
    info.PrivateBit = std::uint8_t((h >> 8) & 1);
    info.ModeID = std::uint8_t((h >> 6) & 3);
    info.ModeExtensionID = std::uint8_t((h >> 4) & 3);
    info.CopyrightBit = std::uint8_t((h >> 3) & 1);
    info.OriginalBit = std::uint8_t((h >> 2) & 1);
    info.EmphasisID = std::uint8_t(h & 3);
}

int FrameBitRate(const MPEGFrameInfo& info)
{
    // A reserved layer or version gives 0.
    if (info.LayerID == 0 || info.VersionID == 1 || info.BitRateID > 15)
        return 0;
    int table = 0;
    if (info.VersionID == kMpeg1)
        table = 3 - info.LayerID; // Layer I 0, II 1, III 2
    else
        table = info.LayerID == kLayer1 ? 3 : 4;
    return kBitRates[table][info.BitRateID];
}

int FrameSampleRate(const MPEGFrameInfo& info)
{
    if (info.SampleRateID > 2)
        return 0;
    // E.g. MPEG-1 (version 3) at index 0 gives 44100.
    return kSampleRates[info.VersionID & 3][info.SampleRateID];
}

int GetFrameLength(const MPEGFrameInfo& info)
{
    const std::int64_t kbps = FrameBitRate(info);
    const std::int64_t rate = FrameSampleRate(info);
    // A zero from either lookup gives length 0, which FindFrame treats as no frame.
    if (kbps == 0 || rate == 0)
        return 0;
    // Layer I counts in 4-byte slots: the slot count is cut before it is
    // multiplied, as the standard has it.
    if (info.LayerID == kLayer1)
        return int((12 * kbps * 1000 / rate + info.PaddingBit) * 4);
    // Layer III outside MPEG-1 holds half the samples per frame, hence 72. E.g. MPEG-1 Layer III
    // at 128 kb/s and 44100 Hz: 144*128000/44100 cuts to 417, or 418 with padding.
    const std::int64_t coefficient =
        (info.LayerID == kLayer3 && info.VersionID != kMpeg1) ? 72 : 144;
    return int(coefficient * kbps * 1000 / rate + info.PaddingBit);
}

int GetVBRDataOffset(const MPEGFrameInfo& info)
{
    // Bytes from the header's start to a VBR tag: the 4-byte header plus side information of 32 or
    // 17 bytes for MPEG-1, and 17 or 9 bytes otherwise.
    const bool mono = info.ModeID == kMono;
    if (info.VersionID == kMpeg1)
        return mono ? 21 : 36;
    return mono ? 13 : 21;
}

bool IsXing(std::int64_t position, const std::uint8_t* data, std::int64_t length)
{
    // Needs six bytes from position and throws rather than read past length.
    if (position + 5 >= length || position < 0)
        throw Error(QStringLiteral("IsXing: Data too small!"));
    // True only when all six bytes are zero.
    for (int i = 0; i < 6; ++i)
        if (data[position + i] != 0)
            return false;
    return true;
}

void ReadVBRData(std::int64_t position, const std::uint8_t* data, std::int64_t length, VBRData& vbr)
{
    // Reset first, so Found stays false unless a whole tag was read.
    vbr = VBRData{};
    if (!fits(position, 4, length))
        return;
    const std::uint8_t* p = data + position;
    // A Xing tag is read only when 128 bytes fit: frames at +8, bytes at +12, scale at +119 and an
    // 8-byte vendor text at +120, with the numbers big-endian.
    if (std::memcmp(p, "Xing", 4) == 0) {
        if (!fits(position, 128, length))
            return;
        vbr.Found = true;
        vbr.ID = QStringLiteral("Xing");
        vbr.Frames = readBe32(p + 8);
        vbr.Bytes = readBe32(p + 12);
        vbr.Scale = p[119];
        vbr.VendorID = QString::fromLatin1(reinterpret_cast<const char*>(p + 120), 8);
    } else if (std::memcmp(p, "VBRI", 4) == 0) {
        // A VBRI tag needs 18 bytes: scale at +9, bytes at +10, frames at +14.
        if (!fits(position, 18, length))
            return;
        vbr.Found = true;
        vbr.ID = QStringLiteral("VBRI");
        vbr.Scale = p[9];
        vbr.Bytes = readBe32(p + 10);
        vbr.Frames = readBe32(p + 14);
    }
}

void FindFrame(const std::uint8_t* data, std::int64_t length, VBRData& vbr, MPEGFrameInfo& info)
{
    info = MPEGFrameInfo{};
    // With null data or under four bytes, info stays empty and vbr is left as the caller gave it.
    if (!data || length < 4)
        return;
    try {
        // Offsets stop eight bytes short of the end. A candidate counts only when another valid
        // header starts one frame length later, which rules out a chance match of the sync bits
        // inside audio data.
        for (std::int64_t offset = 0; offset <= length - 8; ++offset) {
            if (!IsFrameHeader(data + offset, length - offset))
                continue;
            MPEGFrameInfo candidate;
            DecodeHeader(data + offset, length - offset, candidate);
            const int frameLength = GetFrameLength(candidate);
            const std::int64_t next = offset + frameLength;
            if (frameLength <= 0 || !fits(next, 4, length) ||
                !IsFrameHeader(data + next, length - next))
                continue;
            info = candidate;
            info.Found = true;
            info.Position = std::int32_t(offset);
            // Size is narrowed to 16 bits and Position to 32.
            info.Size = std::uint16_t(frameLength);
            // The Xing flag tests the six bytes right after the header; the tag itself is read at
            // the offset for this version and mode.
            info.Xing = IsXing(offset + 4, data, length);
            ReadVBRData(offset + GetVBRDataOffset(info), data, length, vbr);
            return;
        }
    } catch (const std::exception&) {
        // Any exception during the scan resets info. The caller's vbr is written only in the
        // confirmed-frame step, after IsXing returns.
        info = MPEGFrameInfo{};
    }
}

} // namespace kelvo
