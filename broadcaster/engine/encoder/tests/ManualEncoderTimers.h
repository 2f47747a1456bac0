#pragma once

#include "broadcaster/engine/encoder/EncoderTimers.h"

#include <vector>

namespace kelvo::test {

// Timers that tick only when the test says so; a dropped handle stops its timer.
class ManualEncoderTimers final : public EncoderTimers
{
public:
    std::shared_ptr<void> Every(int, std::function<void()> tick) override
    {
        auto timer = std::make_shared<std::function<void()>>(std::move(tick));
        m_timers.push_back(timer);
        return timer;
    }

    void tick()
    {
        for (const auto& weak : std::vector(m_timers))
            if (const auto timer = weak.lock())
                (*timer)();
    }

    int running() const
    {
        int count = 0;
        for (const auto& weak : m_timers)
            count += weak.expired() ? 0 : 1;
        return count;
    }

private:
    std::vector<std::weak_ptr<std::function<void()>>> m_timers;
};

} // namespace kelvo::test
