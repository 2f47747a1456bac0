/*
 * Implements the fixed-capacity chunk: Write appends until the capacity is reached and then marks
 * it complete, Read consumes from a separate position, and reset rewinds both so the memory can be
 * reused.
 */
#include "broadcaster/engine/pcm/TChunk.h"

#include "platform/core/Error.h"

#include <algorithm>
#include <cstring>

namespace kelvo {

// A negative capacity gives a zero-byte chunk, which the first Write completes.
TChunk::TChunk(std::int32_t Capacity)
    : m_data(new std::uint8_t[std::max(Capacity, 0)]), m_capacity(std::max(Capacity, 0))
{
}

void TChunk::SetSize(std::int32_t NewSize)
{
    if (NewSize > m_capacity)
        throw Error(QStringLiteral("Data size bigger than allocated size"));
    m_size = NewSize;
}

std::int32_t TChunk::Write(const void* Source, std::int32_t Count)
{
    const std::int32_t room = m_capacity - m_size;
    // Reaching or overshooting the room completes the chunk and copies only what fits; e.g.
    // capacity 10, size 7, Count 5: 3 bytes copied, complete.
    if (Count >= room) {
        m_complete = true;
        Count = room;
    }
    if (Count > 0) {
        std::memcpy(m_data.get() + m_size, Source, Count);
        m_size += Count;
    }
    return std::max(Count, 0);
}

std::int32_t TChunk::Read(void* Dest, std::int32_t Count)
{
    // Clamped to the unread bytes, so a longer request returns fewer and a negative one returns 0.
    Count = std::max(0, std::min(Count, m_size - m_position));
    if (m_position + Count > m_size)
        throw Error(QStringLiteral("Trying to read more data than is available"));
    if (Count > 0) {
        std::memcpy(Dest, m_data.get() + m_position, Count);
        m_position += Count;
    }
    return Count;
}

void TChunk::reset()
{
    m_size = 0;
    m_position = 0;
    m_complete = false;
}

} // namespace kelvo
