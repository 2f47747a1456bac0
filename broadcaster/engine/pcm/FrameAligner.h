#pragma once

#include <cstdint>
#include <vector>

namespace kelvo {

// Keeps PCM blocks whole frames: an incomplete frame at the end of a block
// waits (fewer than frameBytes bytes) and goes first in the next block, so
// nothing is lost and the waiting tail never grows.
class FrameAligner
{
public:
    explicit FrameAligner(std::int32_t frameBytes = 4) : m_frameBytes(frameBytes) {}

    struct Block
    {
        const std::uint8_t* data;
        std::int32_t size;
    };

    // The aligned block: the caller's own memory when nothing waits and the
    // block is whole frames, else the aligner's. Valid until the next call.
    Block align(const void* data, std::int32_t size);
    std::int32_t waiting() const { return std::int32_t(m_tail.size()); }
    void clear() { m_tail.clear(); }

private:
    std::int32_t m_frameBytes;
    std::vector<std::uint8_t> m_tail;
    std::vector<std::uint8_t> m_joined;
};

} // namespace kelvo
