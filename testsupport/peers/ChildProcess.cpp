/*
 * Runs one child at a time with posix_spawnp, optionally sending both its standard output and
 * error into one non-blocking pipe that drain() empties into m_output. waitForFinished polls
 * waitpid without blocking and, between looks, drains the pipe for up to 10 ms, so a child that
 * writes a lot cannot stall on a full pipe while the wait runs. Once the child is reaped, m_pid
 * becomes -1, so later signals are skipped and later waits return at once. runToEnd builds on
 * start and waitForFinished and kills a child that outlives its bound.
 */
#include "testsupport/peers/ChildProcess.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kelvo::test {

// A child still running is killed and reaped, with at most five seconds' wait, before the read end
// is closed.
ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        kill();
        waitForFinished(5000);
    }
    if (m_outputFd >= 0)
        ::close(m_outputFd);
}

bool ChildProcess::start(const QString& program, const QStringList& arguments, Output output)
{
    if (m_pid > 0)
        return false;
    // The QByteArrays own the bytes argv points into, so words must outlive the posix_spawnp call.
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == Output::Captured) {
        // O_CLOEXEC keeps both ends out of the child; the dup2 actions give it copies on 1 and 2
        // that do not carry the flag.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return false;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    } else if (output == Output::Discarded) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // Error is copied from the /dev/null just opened on standard output, so this action must
        // follow the open.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed whether or not the spawn worked, so end-of-file reaches
    // drain only once every holder of the write end has closed it.
    if (pipeFds[1] >= 0)
        ::close(pipeFds[1]);
    if (failed != 0) {
        if (pipeFds[0] >= 0)
            ::close(pipeFds[0]);
        return false;
    }
    // Earlier state is reset only after a successful spawn; a failed start leaves crashed() and
    // exitCode() as they were.
    m_pid = pid;
    m_output.clear();
    m_crashed = false;
    m_exitCode = -1;
    if (m_outputFd >= 0)
        ::close(m_outputFd);
    m_outputFd = pipeFds[0];
    if (m_outputFd >= 0)
        ::fcntl(m_outputFd, F_SETFL, ::fcntl(m_outputFd, F_GETFL) | O_NONBLOCK);
    return true;
}

void ChildProcess::drain(int timeoutMs)
{
    // Without a pipe the call still sleeps for timeoutMs, which keeps waitForFinished's loop from
    // spinning.
    if (m_outputFd < 0) {
        ::poll(nullptr, 0, timeoutMs);
        return;
    }
    pollfd wait{m_outputFd, POLLIN, 0};
    if (::poll(&wait, 1, timeoutMs) <= 0)
        return;
    char buffer[4096];
    for (;;) {
        const auto got = ::read(m_outputFd, buffer, sizeof buffer);
        if (got > 0) {
            m_output.append(buffer, got);
            continue;
        }
        // EINTR retries; any other error, such as an emptied pipe, ends this round with the
        // descriptor kept open.
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0) {
            // Everybody holding the pipe has gone.
            ::close(m_outputFd);
            m_outputFd = -1;
        }
        return;
    }
}

bool ChildProcess::waitForFinished(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_pid > 0) {
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            m_crashed = WIFSIGNALED(status);
            // A child ended by a signal reports crashed true and exit code -1.
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // A waitpid error other than EINTR, such as ECHILD, also counts as ended, keeping the
        // crash flag and exit code as they were.
        if (ended == m_pid || (ended < 0 && errno != EINTR)) {
            m_pid = -1;
            // One last non-blocking drain collects what was already in the pipe.
            drain(0);
            break;
        }
        if (deadline.hasExpired())
            return false;
        // Waits at most 10 ms for output before the next waitpid; with 3 ms left it waits 3.
        drain(static_cast<int>(std::min<qint64>(10, deadline.remainingTime())));
    }
    return true;
}

void ChildProcess::signal(int number)
{
    // After reaping, m_pid is -1 and nothing is sent.
    if (m_pid > 0)
        ::kill(m_pid, number);
}

void ChildProcess::pause()
{
    signal(SIGSTOP);
}

void ChildProcess::resume()
{
    signal(SIGCONT);
}

void ChildProcess::terminate()
{
    signal(SIGTERM);
}

void ChildProcess::kill()
{
    signal(SIGKILL);
}

ToolResult runToEnd(const QString& program, const QStringList& arguments, int timeoutMs)
{
    ChildProcess child;
    ToolResult result;
    // A failed start gives finished false, exit code -1 and empty output.
    if (!child.start(program, arguments, ChildProcess::Output::Captured))
        return result;
    result.finished = child.waitForFinished(timeoutMs);
    // A child past its bound is killed and reaped; the result keeps what it wrote before, and its
    // exit code is -1.
    if (!result.finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    result.exitCode = child.exitCode();
    result.output = child.output();
    return result;
}

} // namespace kelvo::test
