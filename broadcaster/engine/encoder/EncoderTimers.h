#pragma once

#include <functional>
#include <memory>

namespace kelvo {

// Repeating main-thread timers for encoders that act by themselves
// (auto-start, reconnection). The program runs them on its heart beat;
// tests fire them by hand.
class EncoderTimers
{
public:
    virtual ~EncoderTimers() = default;
    // Runs tick every intervalMs until the returned handle is dropped.
    virtual std::shared_ptr<void> Every(int intervalMs, std::function<void()> tick) = 0;
};

} // namespace kelvo
