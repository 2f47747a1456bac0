#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace kelvo::test {

// A real WMA stream made by ffmpeg, cut as the writer hands it to its
// outputs: the header (with the data object's header) and fixed-size packets.
struct AsfTestStream
{
    QByteArray header;
    std::vector<QByteArray> packets;
    std::uint32_t packetSize = 0;
    int packetMs = 0; // play time of one packet

    // A sine tone of `seconds` at 64 kbit/s, made in `folder`; a failure fails the test.
    static AsfTestStream make(const QString& folder, int seconds);
};

// One chunk of the MMS-over-HTTP framing as a listener reads it.
struct MmshChunk
{
    char type = 0;
    std::uint32_t sequence = 0;
    QByteArray payload;
};

// Takes the complete chunks off the front of `bytes`; a torn one stays.
// False when the bytes are not chunks at all.
bool takeMmshChunks(QByteArray& bytes, std::vector<MmshChunk>& chunks);

} // namespace kelvo::test
