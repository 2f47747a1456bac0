/*
 * Reads a thread's nanoseconds on a CPU and waiting for one from its schedstat file, stamped with
 * steady-clock time; sleep between two readings is the elapsed time minus both.
 */
#include "testsupport/ThreadTimes.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace kelvo::test {

ThreadTimes ThreadTimes::ofThisThread()
{
    return of(::getpid(), ::gettid());
}

ThreadTimes ThreadTimes::of(pid_t pid, pid_t tid)
{
    ThreadTimes times;
    times.m_when = std::chrono::steady_clock::now();
    const std::string path =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat";
    if (std::FILE* file = std::fopen(path.c_str(), "r")) {
        long long onCpu = 0;
        long long waiting = 0;
        // Valid only when both numbers parse; an unopenable file leaves zeros and invalid.
        times.m_valid = std::fscanf(file, "%lld %lld", &onCpu, &waiting) == 2;
        times.m_onCpuNs = onCpu;
        times.m_waitingNs = waiting;
        std::fclose(file);
    }
    return times;
}

std::chrono::milliseconds ThreadTimes::since(const ThreadTimes& earlier) const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_when - earlier.m_when);
}

std::chrono::milliseconds ThreadTimes::sleptSince(const ThreadTimes& earlier) const
{
    const std::int64_t busyNs =
        (m_onCpuNs - earlier.m_onCpuNs) + (m_waitingNs - earlier.m_waitingNs);
    // Example: 1000 ms elapsed, 300 ms on CPU and 200 ms waiting give 500 ms slept; the busy part
    // is truncated to whole milliseconds.
    return since(earlier) - std::chrono::milliseconds(busyNs / 1000000);
}

} // namespace kelvo::test
