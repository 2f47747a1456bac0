/*
 * Turns the termination signals into a Qt signal through a self-pipe. The handler writes each
 * signal number as one byte into the pipe's write end, which is reached through a process-wide
 * atomic. A socket notifier on the read end then calls readSignals on the owning thread.
 */
#include "platform/core/TerminationSignals.h"

#include "platform/core/Error.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kelvo {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler reaches no object: the write end of the pipe is the one
// thing it needs, held here while a TerminationSignals exists.
std::atomic<int> g_writeEnd{-1};

extern "C" void onTerminationSignal(int signalNumber)
{
    // write may change errno, and the interrupted code must see it unchanged.
    const int savedErrno = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        // Each of the three signal numbers fits in one nonzero byte.
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe holds a request already.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

sigset_t TerminationSignals::signalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : kSignals)
        sigaddset(&set, signalNumber);
    return set;
}

void TerminationSignals::blockInAllThreads()
{
    const sigset_t set = signalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    int fds[2];
    // The pipe is nonblocking, so the handler's write can never stall.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Error(QStringLiteral("Cannot watch for termination signals"));
    m_read = fds[0];
    m_write = fds[1];
    int none = -1;
    // Claiming the global slot atomically makes a second instance fail without replacing the first
    // one's pipe.
    if (!g_writeEnd.compare_exchange_strong(none, m_write)) {
        ::close(m_read);
        ::close(m_write);
        throw Error(QStringLiteral("Termination signals are watched already"));
    }
    m_notifier = new QSocketNotifier(m_read, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    // SA_RESTART resumes system calls that the signal interrupts instead of failing them with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &m_previous[i]);
    // Unblocking happens only after the handlers are installed, so a signal held back while
    // starting reaches onTerminationSignal rather than the default action.
    const sigset_t set = signalSet();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // The previous handlers are restored and the slot cleared before the pipe closes, so the
    // handler never writes to a closed descriptor.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &m_previous[i], nullptr);
    g_writeEnd.store(-1);
    delete m_notifier;
    ::close(m_read);
    ::close(m_write);
}

void TerminationSignals::readSignals()
{
    unsigned char bytes[16];
    ssize_t got = 0;
    int last = 0;
    // Drains every queued byte. Repeated signals give one emission, carrying the latest signal
    // number.
    while ((got = ::read(m_read, bytes, sizeof bytes)) > 0)
        last = bytes[got - 1];
    // A last value of 0 means nothing was read.
    if (last != 0)
        emit terminationRequested(last);
}

} // namespace kelvo
