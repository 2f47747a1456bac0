#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kelvo::bench {

// CPU seconds (user and system, every thread) this process has used so far.
double processCpuSeconds();

// CPU seconds (user and system, every thread) another running process has
// used so far, from /proc/<pid>/stat; -1 when it cannot be read.
double processCpuSeconds(qint64 pid);

// Context switches of every thread of a running process, from
// /proc/<pid>/task/*/status: a voluntary one is a thread going to sleep, so
// one wake-up; an involuntary one a preemption. -1 each when unreadable.
struct ContextSwitches
{
    std::int64_t voluntary = -1;
    std::int64_t involuntary = -1;
};
ContextSwitches processContextSwitches(qint64 pid);

// CPU seconds core `core` has been busy (user, nice, system, interrupts),
// from /proc/stat; -1 when it cannot be read.
double coreBusySeconds(int core);

// The machine's load average over the last minute, from /proc/loadavg.
double loadAverage();

// Runs program with arguments to its end and returns the CPU seconds (user
// and system) it used, as getrusage(RUSAGE_CHILDREN) counts them once it has
// been waited for: its start-up is counted, the time it waited is not.
// -1 when it cannot be started or does not exit with 0.
double childCpuSeconds(const QString& program, const QStringList& arguments);

} // namespace kelvo::bench
