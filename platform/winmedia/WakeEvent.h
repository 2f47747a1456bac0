#pragma once

#include <cstdint>
#include <unistd.h>

namespace kelvo {

// The eventfd signals that wake the outputs' network threads out of poll().
inline void signalEvent(int fd)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
}

inline void drainEvent(int fd)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(fd, &count, sizeof count);
}

} // namespace kelvo
