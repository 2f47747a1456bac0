/*
 * Frames ASF data for MMS over HTTP. Header and data chunks share one builder that adds the prefix
 * and refuses payloads too large for one chunk. The end chunk has a shorter, fixed form.
 */
#include "platform/winmedia/MmshFraming.h"

#include "platform/core/ByteOrder.h"

namespace kelvo::mmsh {

namespace {

QByteArray chunk(char type, std::uint32_t sequence, std::uint8_t flags, const QByteArray& payload)
{
    if (payload.size() > kMaxPayload)
        return {};
    // The length also counts sequence 4, incarnation 1, flags 1 and the repeated length 2. A
    // 3200-byte packet gives 3208 and a 3212-byte chunk.
    const auto length = static_cast<std::uint32_t>(payload.size() + 8);
    QByteArray bytes;
    bytes.reserve(kChunkPrefixSize + payload.size());
    bytes.append('$');
    bytes.append(type);
    appendLe16(bytes, length);
    appendLe32(bytes, sequence);
    bytes.append('\0'); // incarnation
    bytes.append(static_cast<char>(flags));
    appendLe16(bytes, length);
    bytes.append(payload);
    return bytes;
}

} // namespace

QByteArray headerChunk(const QByteArray& asfHeader)
{
    // Flags 0x0C: this chunk holds the first and the last part of the header.
    return chunk('H', 0, 0x0C, asfHeader);
}

QByteArray dataChunk(std::uint32_t sequence, const QByteArray& packet)
{
    return chunk('D', sequence, 0, packet);
}

QByteArray endChunk()
{
    // Only the length 4 and a four-byte reason 0 follow, with no sequence, flags or repeated
    // length.
    QByteArray bytes("$E", 2);
    appendLe16(bytes, 4);
    appendLe32(bytes, 0);
    return bytes;
}

} // namespace kelvo::mmsh
