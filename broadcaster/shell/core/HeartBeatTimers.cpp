#include "broadcaster/shell/core/HeartBeatTimers.h"

namespace kelvo {

std::shared_ptr<void> HeartBeatTimers::Every(int intervalMs, std::function<void()> tick)
{
    THeartBeat& heartBeat = m_heartBeat();
    // The handle's own address is the subscription's key.
    auto handle = std::shared_ptr<char>(new char, [&heartBeat](char* key) {
        heartBeat.Remove(key);
        delete key;
    });
    heartBeat.Add(intervalMs, handle.get(), std::move(tick));
    return handle;
}

} // namespace kelvo
