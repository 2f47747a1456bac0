/*
 * Throttles song changes: offer either passes a change at once or holds it, and tick later passes
 * the held change. Both use due to compare the clock with the time of the last pass.
 */
#include "broadcaster/shell/core/SongChangeGate.h"

#include <algorithm>
#include <utility>

namespace kelvo {

SongChangeGate::SongChangeGate(Clock& clock, PassOn passOn, Note note)
    : m_clock(clock), m_passOn(std::move(passOn)), m_note(std::move(note))
{
}

void SongChangeGate::setIntervalSeconds(std::int64_t seconds)
{
    m_intervalSeconds =
        static_cast<int>(std::clamp<std::int64_t>(seconds, 0, kLongestIntervalSeconds));
}

bool SongChangeGate::due(std::int64_t now) const
{
    // For example, with an interval of 5 s and the last pass at 10000 ms, a change at 14000 ms is
    // not due and one at 15000 ms is; before the first pass every change is due.
    return !m_lastPassedMs || now - *m_lastPassedMs >= std::int64_t(m_intervalSeconds) * 1000;
}

void SongChangeGate::offer(const SongInfoPtr& song)
{
    const std::int64_t now = m_clock.nowMs();
    // While a change is held, even a due offer only replaces it, so the held change never gets
    // overtaken.
    if (!m_held && due(now)) {
        m_holding = false;
        pass(song, now);
        return;
    }
    m_held = song;
    if (std::exchange(m_holding, true))
        return;
    m_note(QStringLiteral("Song changes come faster than one every %1 s: until they slow "
                          "down only the latest is passed on, one every %1 s")
               .arg(m_intervalSeconds));
}

void SongChangeGate::tick()
{
    const std::int64_t now = m_clock.nowMs();
    if (m_held && due(now))
        pass(std::exchange(m_held, nullptr), now);
}

void SongChangeGate::pass(const SongInfoPtr& song, std::int64_t now)
{
    m_lastPassedMs = now;
    m_passOn(song);
}

} // namespace kelvo
