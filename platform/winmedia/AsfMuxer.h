#pragma once

#include "platform/winmedia/WmProfile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace kelvo {

// A stream as the header describes it: WMA audio or script commands.
struct AsfStream
{
    std::uint16_t number = 0;
    WmMediaKind kind = WmMediaKind::Audio; // Audio or Script
    WmWaveFormat wave;                     // audio only
    std::uint32_t bitrate = 0;             // bit/s
};

struct AsfHeaderInfo
{
    std::vector<AsfStream> streams;
    std::vector<std::vector<std::uint16_t>> bitrateExclusions; // streams of one program each
    // Header attributes in their order; Title, Author and Copyright go to
    // the content description, any other name to the extended one.
    std::vector<std::pair<QString, QString>> attributes;
    std::uint32_t packetSize = 3200;
    std::uint32_t prerollMs = 3000;
    QByteArray fileId; // 16 bytes
};

// One data packet, always of the header's packet size.
struct AsfPacket
{
    QByteArray bytes;
    std::uint32_t sendTimeMs = 0;
};

// Our own small ASF writer: the header object, then media objects packed
// into fixed-size data packets (several payloads a packet, objects split
// across packets where they do not fit).
class AsfMuxer
{
public:
    explicit AsfMuxer(AsfHeaderInfo info);

    // The header object and the data object's header as a live stream or a
    // file being written sees them: broadcast, sizes and counts 0.
    QByteArray header() const;
    // The same, for a finished file: sizes, packet count and duration filled
    // in, seekable. Same length as header(). trailerBytes: what follows the
    // data object (the index).
    QByteArray finalHeader(std::uint64_t trailerBytes) const;
    // A simple index (one entry a second) over the packets made so far.
    QByteArray simpleIndex() const;

    // time, duration: 100 ns from the start of the stream (may be a little
    // negative for an encoder's delay).
    void addObject(std::uint16_t stream, std::int64_t time, std::int64_t duration,
                   const QByteArray& data);
    // Sends the packet being filled, padded.
    void flush();
    std::vector<AsfPacket> takePackets();

    std::uint64_t packetCount() const { return m_packetCount; }
    // The end of the content; the header's duration.
    void setDuration(std::int64_t duration) { m_duration = duration; }
    std::int64_t duration() const { return m_duration; }

private:
    struct Payload
    {
        std::uint16_t stream;
        std::uint8_t objectNumber;
        std::uint32_t offset;
        std::uint32_t objectSize;
        std::uint32_t presentationMs;
        QByteArray data;
    };

    QByteArray buildHeader(bool final, std::uint64_t trailerBytes) const;
    void closePacket();
    std::uint32_t presentationMs(std::int64_t time) const;

    AsfHeaderInfo m_info;
    std::vector<Payload> m_payloads; // of the packet being filled
    int m_used = 0;                  // bytes of the packet being filled
    std::int64_t m_packetStart = 0;  // earliest time in it
    std::int64_t m_packetEnd = 0;    // latest end time in it
    bool m_packetHasStart = false;   // an object begins in it
    std::uint32_t m_lastSendMs = 0;
    std::vector<std::uint8_t> m_objectNumbers = std::vector<std::uint8_t>(128, 0);
    std::vector<AsfPacket> m_ready;
    std::uint64_t m_packetCount = 0;
    std::int64_t m_duration = 0;
    // (packet number, presentation ms) of packets in which an object begins
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_objectStarts;
};

} // namespace kelvo
