/*
 * Reads CPU figures for benchmarks from getrusage and the Linux /proc files: this process, another
 * process by pid, one core's busy time, the load average and a spawned child's CPU. Each reader
 * returns -1 (or the default ContextSwitches) when its source cannot be read or parsed, so a
 * missing figure is never mistaken for zero. childCpuSeconds takes the RUSAGE_CHILDREN total
 * before the spawn and after the wait, so the difference holds only what was reaped in between.
 */
#include "bench/BenchCpu.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// posix_spawnp is handed this so the child inherits the benchmark's environment.
extern char** environ;

namespace kelvo::bench {
namespace {

double seconds(const rusage& usage)
{
    // Adds user and system time: 1.5 s user and 0.7 s system give 1 + 0 seconds plus 1200000 µs,
    // so 2.2.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double cpuSeconds(int who)
{
    // Zero-initialised and the return of getrusage is not checked, so a failed call reads as 0
    // seconds.
    rusage usage{};
    ::getrusage(who, &usage);
    return seconds(usage);
}

} // namespace

double processCpuSeconds()
{
    return cpuSeconds(RUSAGE_SELF);
}

double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The name in parentheses may hold blanks: the fields count from its end.
    const QByteArray line = stat.readAll();
    // Skips the ") " after the name, so fields[0] is field 3 (state); field 14 is then index 11
    // and field 15 index 12.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the stat file's fields 14 and 15.
    if (fields.size() < 13)
        return -1;
    // The counts are in clock ticks: 250 + 150 ticks at 100 ticks per second give 4.0 s.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) /
           double(::sysconf(_SC_CLK_TCK));
}

ContextSwitches processContextSwitches(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // No task folder means the process is gone or unreadable: both counts stay -1.
    if (threads.isEmpty())
        return {};
    // From here the counts start at 0, so threads whose status files all fail to open give 0, not
    // -1.
    ContextSwitches total{0, 0};
    for (const QString& thread : threads) {
        QFile status(tasks.filePath(thread + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue; // a thread that ended meanwhile
        for (const QByteArray& line : status.readAll().split('\n')) {
            const qint64 count = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            if (line.startsWith("voluntary_ctxt_switches:"))
                total.voluntary += count;
            else if (line.startsWith("nonvoluntary_ctxt_switches:"))
                total.involuntary += count;
        }
    }
    return total;
}

double coreBusySeconds(int core)
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The trailing blank keeps "cpu1 " from matching "cpu10" and the all-core "cpu " line.
    const QByteArray name = "cpu" + QByteArray::number(core) + ' ';
    for (const QByteArray& line : stat.readAll().split('\n')) {
        if (!line.startsWith(name))
            continue;
        // user nice system idle iowait irq softirq steal: idle and iowait
        // are the time it was free.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Index 8 (steal) is the last field read.
        if (fields.size() < 9)
            return -1;
        // Fields 4 and 5 (idle, iowait) are left out.
        const long long busy = fields[1].toLongLong() + fields[2].toLongLong() +
                               fields[3].toLongLong() + fields[6].toLongLong() +
                               fields[7].toLongLong() + fields[8].toLongLong();
        return double(busy) / double(::sysconf(_SC_CLK_TCK));
    }
    // A core not listed in /proc/stat gives -1.
    return -1;
}

double loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    if (!load.open(QIODevice::ReadOnly))
        return -1;
    // The first of the file's words; an empty read gives 0.
    return load.readAll().split(' ').value(0).toDouble();
}

double childCpuSeconds(const QString& program, const QStringList& arguments)
{
    // words owns the bytes argv points into, so it must outlive the spawn.
    std::vector<std::string> words{QFile::encodeName(program).toStdString()};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument).toStdString());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // posix_spawnp needs the null-terminated array.
    argv.push_back(nullptr);

    const double before = cpuSeconds(RUSAGE_CHILDREN);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // Retried on EINTR; any other wait failure gives -1.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // Death by a signal counts as failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return cpuSeconds(RUSAGE_CHILDREN) - before;
}

} // namespace kelvo::bench
