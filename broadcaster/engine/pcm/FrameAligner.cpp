/*
 * Trims each PCM block to whole frames: bytes held back from the previous call go first, and any
 * new remainder is held back in turn.
 */
#include "broadcaster/engine/pcm/FrameAligner.h"

namespace kelvo {

FrameAligner::Block FrameAligner::align(const void* data, std::int32_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (size <= 0)
        return {bytes, 0};
    if (m_tail.empty() && size % m_frameBytes == 0)
        return {bytes, size};
    m_joined.assign(m_tail.begin(), m_tail.end());
    m_joined.insert(m_joined.end(), bytes, bytes + size);
    // E.g. 4-byte frames, 2 bytes waiting and 11 new: 13 joined, 12 returned, 1 waits.
    const auto whole = std::int32_t(m_joined.size()) / m_frameBytes * m_frameBytes;
    m_tail.assign(m_joined.begin() + whole, m_joined.end());
    return {m_joined.data(), whole};
}

} // namespace kelvo
