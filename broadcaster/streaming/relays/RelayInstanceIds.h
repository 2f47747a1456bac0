#pragma once

#include <cstdint>
#include <limits>

namespace kelvo {

// Hands out the identities of live relays: positive 32-bit numbers, unique
// for the life of the process that owns the one counter (a pointer does not
// fit in 32 bits). Main thread only.
class RelayInstanceIds
{
public:
    // The number handed out last; 0 for a new process.
    explicit RelayInstanceIds(std::uint32_t last = 0) : m_last(last) {}

    std::uint32_t next()
    {
        if (m_last == std::uint32_t(std::numeric_limits<std::int32_t>::max()))
            m_last = 0;
        return ++m_last;
    }

private:
    std::uint32_t m_last;
};

} // namespace kelvo
