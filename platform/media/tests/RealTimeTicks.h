#pragma once

#include "platform/core/Clock.h"

#include <cstdint>
#include <functional>

namespace kelvo::test {

// Real-time tests poll a player as the programs do, at their 100 ms tick. Time-outs are
// generous: they only stop a test that would otherwise hang.
inline constexpr std::int64_t kTickMs = 100;
inline constexpr std::int64_t kGenerousTimeoutMs = 20000;

// Ticks until the condition holds; false when the time-out passed first.
inline bool tickUntil(Clock& clock, const std::function<bool()>& condition,
                      std::int64_t timeoutMs = kGenerousTimeoutMs)
{
    const std::int64_t deadline = clock.nowMs() + timeoutMs;
    while (!condition()) {
        if (clock.nowMs() >= deadline)
            return false;
        clock.sleepFor(kTickMs);
    }
    return true;
}

} // namespace kelvo::test
