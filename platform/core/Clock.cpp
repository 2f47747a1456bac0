/*
 * SystemClock reads the steady clock and the local wall time, and its sleeps really sleep.
 * ManualClock keeps a millisecond counter under a mutex and derives its wall time from a base plus
 * that counter. It wakes its waiters through a condition variable each time the counter moves.
 */
#include "platform/core/Clock.h"

#include <chrono>
#include <thread>

namespace kelvo {

std::int64_t SystemClock::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QDateTime SystemClock::wallTime() const
{
    return QDateTime::currentDateTime();
}

void SystemClock::sleepFor(std::int64_t ms) const
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SystemClock::waitUntil(std::int64_t deadlineMs) const
{
    sleepFor(deadlineMs - nowMs());
}

ManualClock::ManualClock(QDateTime wallStart) : m_wallAtZero(std::move(wallStart)) {}

std::int64_t ManualClock::nowMs() const
{
    std::lock_guard lock(m_mutex);
    return m_nowMs;
}

QDateTime ManualClock::wallTime() const
{
    std::lock_guard lock(m_mutex);
    return m_wallAtZero.addMSecs(m_nowMs);
}

void ManualClock::sleepFor(std::int64_t ms) const
{
    if (ms > 0)
        step(ms);
}

void ManualClock::waitUntil(std::int64_t deadlineMs) const
{
    std::unique_lock lock(m_mutex);
    // Only an advance or sleep on another thread can wake this, so a future deadline never returns
    // on a lone thread.
    m_advanced.wait(lock, [&] { return m_nowMs >= deadlineMs; });
}

void ManualClock::advance(std::int64_t ms)
{
    step(ms);
}

void ManualClock::step(std::int64_t ms) const
{
    {
        std::lock_guard lock(m_mutex);
        m_nowMs += ms;
    }
    // Notifies after the lock is released, so woken waiters can take the mutex at once.
    m_advanced.notify_all();
}

void ManualClock::setWallTime(const QDateTime& wall)
{
    std::lock_guard lock(m_mutex);
    // Stores the base behind the counter: at 5000 ms, setting 12:00:10 stores 12:00:05, so
    // wallTime() returns 12:00:10 now.
    m_wallAtZero = wall.addMSecs(-m_nowMs);
}

} // namespace kelvo
