/*
 * Splits a byte stream into ID3v2 tags, MPEG audio frames and the stray bytes between them. write
 * appends to m_pending, asks unitAt for the length of the unit at each offset, hands every
 * complete unit to the sink and then drops the bytes handed over. An incomplete unit stays in
 * m_pending until more bytes arrive, or until finish hands it over as it is.
 */
#include "broadcaster/engine/mp3/MpegUnits.h"

#include "broadcaster/engine/mp3/MPEGaudioEx.h"

namespace kelvo {

namespace {

// Size of an ID3v2 header, and of its optional footer.
constexpr std::int64_t kTagHeaderBytes = 10;

// Each byte carries 7 bits and its top bit is masked off. For example, 00 00 02 01 gives (2 << 7)
// | 1 = 257.
std::int64_t syncSafe(const std::uint8_t* bytes)
{
    return (std::int64_t(bytes[0] & 0x7F) << 21) | (std::int64_t(bytes[1] & 0x7F) << 14) |
           (std::int64_t(bytes[2] & 0x7F) << 7) | std::int64_t(bytes[3] & 0x7F);
}

// The length of a valid frame at bytes, or 0.
std::int64_t frameLength(const std::uint8_t* bytes, std::int64_t available)
{
    // The length check comes first because IsFrameHeader throws when given fewer than 4 bytes.
    if (available < 4 || !IsFrameHeader(bytes, available))
        return 0;
    MPEGFrameInfo info;
    DecodeHeader(bytes, available, info);
    return GetFrameLength(info);
}

} // namespace

std::int64_t MpegUnits::unitAt(std::int64_t offset) const
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_pending.constData()) + offset;
    const std::int64_t available = m_pending.size() - offset;
    if (available < 4)
        return 0;
    if (bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') {
        if (available < kTagHeaderBytes)
            return 0;
        // Flag 0x10 in byte 5 adds a footer. For example, size 257 with a footer gives 10 + 257 +
        // 10 = 277 bytes.
        const bool footer = (bytes[5] & 0x10) != 0;
        const std::int64_t length =
            kTagHeaderBytes + syncSafe(bytes + 6) + (footer ? kTagHeaderBytes : 0);
        return available >= length ? length : 0;
    }
    if (const std::int64_t length = frameLength(bytes, available); length > 0)
        return available >= length ? length : 0;
    // Not a unit's start: up to the next frame header it is one piece.
    for (std::int64_t skip = 1; skip + 4 <= available; ++skip) {
        if (frameLength(bytes + skip, available - skip) > 0)
            return skip;
    }
    // No frame header anywhere in the pending bytes: 0, so they wait for more input. For example,
    // 3 stray bytes followed by a header give 3.
    return 0;
}

void MpegUnits::write(const char* data, std::int64_t size, const UnitSink& sink)
{
    m_pending.append(data, qsizetype(size));
    std::int64_t offset = 0;
    // The loop stops at the first length of 0, meaning an incomplete unit or no header yet.
    for (std::int64_t length = unitAt(0); length > 0; length = unitAt(offset)) {
        sink(m_pending.constData() + offset, length);
        offset += length;
    }
    // Handed-over bytes are removed once, after the loop, so the pointers passed to sink stay
    // valid during every call.
    m_pending.remove(0, qsizetype(offset));
}

void MpegUnits::finish(const UnitSink& sink)
{
    if (!m_pending.isEmpty())
        sink(m_pending.constData(), m_pending.size());
    m_pending.clear();
}

} // namespace kelvo
