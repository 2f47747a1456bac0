#pragma once

#include <chrono>
#include <thread>

namespace kelvo::test {

// Waits, bounded, until a condition that another thread brings about holds;
// false when the limit passed first. The limit is a safety net, not a speed
// measure.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace kelvo::test
