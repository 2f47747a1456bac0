#pragma once

#include "broadcaster/engine/encoder/EncoderTimers.h"
#include "broadcaster/shell/core/THeartBeat.h"

namespace kelvo {

// Encoder timers on the program's heart beat, which the shell creates
// before the encoders load and shuts down after they are gone.
class HeartBeatTimers final : public EncoderTimers
{
public:
    explicit HeartBeatTimers(std::function<THeartBeat&()> heartBeat)
        : m_heartBeat(std::move(heartBeat))
    {
    }

    std::shared_ptr<void> Every(int intervalMs, std::function<void()> tick) override;

private:
    std::function<THeartBeat&()> m_heartBeat;
};

} // namespace kelvo
