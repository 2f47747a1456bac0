#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace kelvo {

// One 4-byte MPEG audio frame header and the values derived from it.
class MpegFrameHeader
{
public:
    // Takes the first four bytes; with fewer it returns false and changes
    // nothing. Returns whether they make a usable header.
    bool decode(const std::uint8_t* bytes, qsizetype length);
    // The position of the first usable header in the buffer, else -1. Every
    // attempt overwrites the fields, so a failed search leaves the values of
    // the last position tried.
    qsizetype findFrame(const std::uint8_t* buffer, qsizetype count);

    bool valid() const { return m_valid; }
    // The values stay; the header no longer counts as a frame.
    void invalidate() { m_valid = false; }
    // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5, 0 reserved.
    int version() const { return m_version; }
    // 1 to 3; 0 reserved.
    int layer() const;
    // kbit/s; 0 free format, -1 not allowed.
    int bitrate() const { return m_bitrate; }
    // Hz; -1 not allowed.
    int sampleRate() const { return m_sampleRate; }
    // Bytes of the whole frame, header included; 0 when it cannot be known.
    int frameLength() const { return m_frameLength; }
    int samplesPerFrame() const;
    int paddingSize() const;
    int channelMode() const { return m_bytes[3] >> 6; }
    // Bytes of side information after the header (and its CRC): where a
    // Xing header begins.
    int sideInfoSize() const;

    bool sync() const { return m_bytes[0] == 0xFF && (m_bytes[1] & 0xE0) == 0xE0; }
    bool crc() const { return (m_bytes[1] & 0x01) == 0; }
    bool copyright() const { return (m_bytes[3] & 0x08) != 0; }
    bool original() const { return (m_bytes[3] & 0x04) != 0; }

    QString versionText() const;
    QString layerText() const;
    QString channelModeText() const;
    QString modeExtensionText() const;

private:
    std::array<std::uint8_t, 4> m_bytes{};
    bool m_valid = false;
    int m_version = 0;
    int m_bitrate = 0;
    int m_sampleRate = 0;
    int m_frameLength = 0;
};

} // namespace kelvo
