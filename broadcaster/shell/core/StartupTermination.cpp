/*
 * While the program starts, a watcher thread reads the termination signals through a signalfd and
 * ends the process on the first one. finish stops the thread through an eventfd and joins it, and
 * after that the signals stay pending for the event loop. If either descriptor cannot be made, no
 * thread starts.
 */
#include "broadcaster/shell/core/StartupTermination.h"

#include "platform/core/TerminationSignals.h"
#include "platform/core/ThreadName.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace kelvo {
namespace {

// Ends the process the way the signal would have, had it not been blocked.
[[noreturn]] void endBy(int signalNumber)
{
    std::fprintf(stderr, "sendrix: ended while starting (%s)\n", ::strsignal(signalNumber));
    // With the default action restored and the signal unblocked in this thread, raise ends the
    // process as the signal would. _Exit with the usual 128-plus-number status covers the case
    // where it does not.
    std::signal(signalNumber, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signalNumber);
    std::_Exit(128 + signalNumber);
}

} // namespace

StartupTermination::StartupTermination()
{
    const sigset_t set = TerminationSignals::signalSet();
    m_signals = ::signalfd(-1, &set, SFD_CLOEXEC);
    m_finished = ::eventfd(0, EFD_CLOEXEC);
    // Without a watch the signals stay pending until the event loop reads them.
    if (m_signals < 0 || m_finished < 0)
        return;
    m_thread = std::thread([this] {
        nameCurrentThread(QStringLiteral("signal-watch"));
        watch();
    });
}

StartupTermination::~StartupTermination()
{
    finish();
    for (const int fd : {m_signals, m_finished}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void StartupTermination::finish()
{
    if (!m_thread.joinable())
        return;
    const std::uint64_t one = 1;
    // The write is retried when a signal interrupts it, because without it the watcher never wakes
    // and join would wait for ever.
    while (::write(m_finished, &one, sizeof one) < 0 && errno == EINTR) {
    }
    m_thread.join();
}

void StartupTermination::watch()
{
    pollfd fds[2] = {{m_signals, POLLIN, 0}, {m_finished, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        signalfd_siginfo info{};
        if (::read(m_signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            endBy(static_cast<int>(info.ssi_signo));
    }
}

} // namespace kelvo
