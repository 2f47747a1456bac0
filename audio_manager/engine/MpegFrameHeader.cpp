/*
 * Decodes a 4-byte MPEG audio frame header into version, layer, bitrate, sample rate and frame
 * length using fixed lookup tables. findFrame scans a buffer for the sync pattern and decodes at
 * each candidate until one is valid. The text methods format the header bits for display.
 */
#include "audio_manager/engine/MpegFrameHeader.h"

#include <algorithm>

namespace kelvo {
namespace {

// Maps the two version bits to the numbering in the header: 00 → 3 (2.5), 01 → 0 (reserved), 10 →
// 2, 11 → 1.
constexpr int kVersionOfBits[4] = {3, 0, 2, 1};

// Indexes 1 to 14; rows: MPEG-1 layers I, II, III, then MPEG-2 layer I, layers II and III.
constexpr int kBitrates[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

constexpr int kSampleRates[3][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};

int bitrateOf(int version, int layer, int index)
{
    if (version == 0 || layer == 0 || index == 15)
        return -1;
    // Index 0 is free format and index 15 is not allowed; other indexes start at table column 0.
    if (index == 0)
        return 0;
    const int row = version == 1 ? layer - 1 : (layer == 1 ? 3 : 4);
    // For example, MPEG-1 layer III with index 9 gives kBitrates[2][8] = 128 kbit/s.
    return kBitrates[row][index - 1];
}

} // namespace

bool MpegFrameHeader::decode(const std::uint8_t* bytes, qsizetype length)
{
    if (length < 4)
        return false;
    std::copy(bytes, bytes + 4, m_bytes.begin());
    m_version = kVersionOfBits[(m_bytes[1] >> 3) & 0x03];
    m_bitrate = bitrateOf(m_version, layer(), m_bytes[2] >> 4);
    const int rateIndex = (m_bytes[2] >> 2) & 0x03;
    // Rows follow the version numbers 1 to 3, and rate index 3 is not allowed.
    m_sampleRate = (m_version == 0 || rateIndex == 3) ? -1 : kSampleRates[m_version - 1][rateIndex];
    m_frameLength = 0;
    if (m_sampleRate > 0 && layer() != 0) {
        const std::int64_t k = samplesPerFrame() / 8;
        // For example, MPEG-1 layer III at 128 kbit/s and 44100 Hz without padding: k = 1152 / 8 =
        // 144, and 128 × 1000 × 144 / 44100 = 417 bytes after truncation.
        m_frameLength = int(std::int64_t(m_bitrate) * 1000 * k / m_sampleRate) + paddingSize();
    }
    // Validity does not depend on the frame length, so a free-format header (bitrate 0) can still
    // be valid.
    m_valid = sync() && m_version != 0 && layer() != 0 && m_bitrate != -1 && m_sampleRate != -1;
    return m_valid;
}

qsizetype MpegFrameHeader::findFrame(const std::uint8_t* buffer, qsizetype count)
{
    for (qsizetype i = 0; i + 4 <= count; ++i) {
        // The sync bytes are tested before decode, which then receives every remaining byte from i
        // onward.
        if (buffer[i] == 0xFF && (buffer[i + 1] & 0xE0) == 0xE0 && decode(buffer + i, count - i))
            return i;
    }
    return -1;
}

int MpegFrameHeader::layer() const
{
    // Layer bits 11, 10 and 01 give 1, 2 and 3, and 00 gives 0. For example, bits 01 give (4 − 1)
    // % 4 = 3.
    return (4 - ((m_bytes[1] >> 1) & 0x03)) % 4;
}

int MpegFrameHeader::samplesPerFrame() const
{
    switch (layer()) {
    case 1:
        return 384;
    case 2:
        return 1152;
    case 3:
        return m_version == 1 ? 1152 : 576;
    default:
        return 0;
    }
}

int MpegFrameHeader::paddingSize() const
{
    if ((m_bytes[2] & 0x02) == 0)
        return 0;
    return layer() == 1 ? 4 : 1;
}

int MpegFrameHeader::sideInfoSize() const
{
    const bool mono = channelMode() == 3;
    // MPEG-1 side information is 17 bytes for mono and 32 otherwise; the other versions use 9 and
    // 17.
    if (m_version == 1)
        return mono ? 17 : 32;
    return mono ? 9 : 17;
}

QString MpegFrameHeader::versionText() const
{
    static const char* const kTexts[4] = {"?!!", "1.0", "2.0", "2.5"};
    return QString::fromLatin1(kTexts[m_version]);
}

QString MpegFrameHeader::layerText() const
{
    static const char* const kTexts[4] = {"?!!", "I", "II", "III"};
    return QString::fromLatin1(kTexts[layer()]);
}

QString MpegFrameHeader::channelModeText() const
{
    static const char* const kTexts[4] = {"Stereo", "Joint Stereo", "Dual", "Mono"};
    return QString::fromLatin1(kTexts[channelMode()]);
}

QString MpegFrameHeader::modeExtensionText() const
{
    // The mode extension bits are read only for joint stereo (mode 1); every other mode gives an
    // empty text.
    if (channelMode() != 1)
        return {};
    const int extension = (m_bytes[3] >> 4) & 0x03;
    static const char* const kLayer3[4] = {"", "Intensity", "MS", "MS/Intensity"};
    static const char* const kBands[4] = {"Bands 4-31", "Bands 8-31", "Bands 12-31", "Bands 16-31"};
    return QString::fromLatin1(layer() == 3 ? kLayer3[extension] : kBands[extension]);
}

} // namespace kelvo
