#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace kelvo::test {

// A program run by a test fixture, started with posix_spawn. QProcess starts
// its children with a clone that shares the parent's memory, and the
// ThreadSanitizer runtime, which intercepts that clone, then marks the
// parent itself as a child forked from many threads: its next thread start
// dies or hangs. posix_spawn's own clone is not intercepted. Every wait is
// bounded.
class ChildProcess
{
public:
    enum class Output
    {
        Inherited, // the test's own standard output and error
        Captured,  // both collected, see output()
        // Both to /dev/null: a child that may outlive a crashed test then
        // holds no pipe its runner waits on.
        Discarded
    };

    ChildProcess() = default;
    // Kills a child still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Looks the program up in PATH; false when it cannot be started.
    bool start(const QString& program, const QStringList& arguments,
               Output output = Output::Inherited);
    // True once the child has ended (at once when none was started).
    bool waitForFinished(int timeoutMs);
    bool running() { return m_pid > 0 && !waitForFinished(0); }
    void terminate();
    void kill();
    // Stops the child where it is (SIGSTOP) and lets it go on (SIGCONT).
    void pause();
    void resume();

    // How the last child ended.
    bool crashed() const { return m_crashed; }
    int exitCode() const { return m_exitCode; }
    // What a captured child wrote so far.
    QByteArray output() const { return m_output; }

private:
    void drain(int timeoutMs);
    void signal(int number);

    pid_t m_pid = -1;
    int m_outputFd = -1;
    QByteArray m_output;
    bool m_crashed = false;
    int m_exitCode = -1;
};

// Runs a program to its end, bounded to timeoutMs (then killed), with its
// output captured.
struct ToolResult
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};
ToolResult runToEnd(const QString& program, const QStringList& arguments, int timeoutMs);

} // namespace kelvo::test
