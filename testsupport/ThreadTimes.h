#pragma once

#include <chrono>
#include <cstdint>
#include <sys/types.h>

namespace kelvo::test {

// What a thread did with its time, from the kernel's scheduler statistics.
// Of the time that passed, what it spent neither on a CPU nor waiting for
// one it slept: on a lock, an event, the network. Load lengthens the
// waiting for a CPU, never the sleeping, so a measure of sleep holds on a
// busy machine.
class ThreadTimes
{
public:
    // The thread now; a thread of another process by its ids. A thread
    // that has ended reads as the last look at it.
    static ThreadTimes ofThisThread();
    static ThreadTimes of(pid_t pid, pid_t tid);

    // How long the thread slept between an earlier look and this one.
    std::chrono::milliseconds sleptSince(const ThreadTimes& earlier) const;
    std::chrono::milliseconds since(const ThreadTimes& earlier) const;
    bool valid() const { return m_valid; }

private:
    std::chrono::steady_clock::time_point m_when;
    std::int64_t m_onCpuNs = 0;
    std::int64_t m_waitingNs = 0;
    bool m_valid = false;
};

} // namespace kelvo::test
