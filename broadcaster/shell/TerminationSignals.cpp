/*
 * Turns SIGTERM and SIGINT into a Qt signal: the signals are blocked and read through a signalfd
 * that a socket notifier watches on the main loop, which emits terminationRequested once per
 * wake-up.
 */
#include "broadcaster/shell/TerminationSignals.h"

#include "platform/core/Error.h"

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace kelvo {
sigset_t TerminationSignals::signalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

void TerminationSignals::blockInAllThreads()
{
    // This changes the mask of the calling thread only; threads created after it inherit the mask.
    const sigset_t set = signalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    const sigset_t set = signalSet();
    // A signalfd only receives signals that are blocked; SFD_NONBLOCK lets the loop below stop at
    // an empty queue.
    m_fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_fd < 0)
        throw Error(QStringLiteral("Cannot watch for termination signals"));
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info{};
        // All pending records are read, so several signals arriving together give a single
        // emission.
        while (::read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        emit terminationRequested();
    });
}

TerminationSignals::~TerminationSignals()
{
    // The notifier goes before the descriptor it watches is closed.
    delete m_notifier;
    ::close(m_fd);
}

} // namespace kelvo
