/*
 * Common state of every streamer: the constructor sets the connect tick from the clock, and Load,
 * Save and CheckResume do nothing unless a subclass overrides them.
 */
#include "broadcaster/streaming/sources/Streamer.h"

namespace kelvo {

Streamer::Streamer(Clock& clock) : m_clock(clock), m_connectTick(clock.nowMs()) {}

std::uint8_t Streamer::GetState()
{
    return m_state;
}

void Streamer::Load(IConfigDoc&) {}

void Streamer::Save(IConfigDoc&) {}

void Streamer::CheckResume() {}

std::int64_t Streamer::GetConnectedTime() const
{
    // Counts from m_connectTick, so it is only meaningful once that tick was set when the
    // connection was made.
    return m_state == kConnected ? m_clock.nowMs() - m_connectTick : -1;
}

void Streamer::DoStatus(const QString& text, int level)
{
    // Without a handler the status text is dropped.
    if (m_onStatus)
        m_onStatus(text, level);
}

} // namespace kelvo
