/*
 * Shared streamer behaviour: the connected time is measured on the injected clock from
 * m_connectTick, status messages go to an optional handler, and the config and resume hooks are
 * empty defaults.
 */
#include "broadcaster/streaming/Streamer.h"

namespace kelvo {

Streamer::Streamer(Clock& clock) : m_clock(clock), m_connectTick(clock.nowMs()) {}

std::uint8_t Streamer::getState()
{
    return m_state;
}

void Streamer::load(const std::shared_ptr<IConfigDoc>&) {}

void Streamer::save(const std::shared_ptr<IConfigDoc>&) {}

void Streamer::checkResume() {}

std::int64_t Streamer::getConnectedTime() const
{
    return m_state == kConnected ? m_clock.nowMs() - m_connectTick : -1;
}

void Streamer::doStatus(const QString& text, int level)
{
    if (m_onStatus)
        m_onStatus(text, level);
}

} // namespace kelvo
