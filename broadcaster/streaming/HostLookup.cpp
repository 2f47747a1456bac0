/*
 * Resolves a host and port into stream-socket addresses without blocking the caller. A numeric
 * address is resolved at once in the constructor; a name starts an asynchronous glibc lookup whose
 * completion callback, on another thread, writes to an eventfd that wait polls alongside the
 * caller's stop descriptor. The Pending record is shared by that callback and the HostLookup, and
 * its atomic stage decides who deletes it: whichever side finds the other already finished frees
 * it.
 */
#include "broadcaster/streaming/HostLookup.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kelvo {

struct HostLookup::Pending
{
    enum : int { kRunning, kDone, kAbandoned };

    QByteArray host;
    QByteArray service;
    addrinfo hints{};
    gaicb request{};
    int doneEvent = -1;
    std::atomic<int> stage = kRunning;

    ~Pending()
    {
        if (request.ar_result != nullptr)
            ::freeaddrinfo(request.ar_result);
        ::close(doneEvent);
    }

    static void finished(sigval value)
    {
        auto* pending = static_cast<Pending*>(value.sival_ptr);
        // If the owner was destroyed first, the callback is the record's last user and frees it;
        // otherwise it marks the lookup done and leaves freeing to the destructor.
        if (pending->stage.exchange(kDone) == kAbandoned) {
            delete pending;
            return;
        }
        // An eventfd takes an 8-byte counter value; adding 1 makes the descriptor readable for the
        // poll in wait.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(pending->doneEvent, &one, sizeof one);
    }
};

HostLookup::HostLookup(const QString& host, int port)
{
    const QByteArray hostBytes = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    // An address needs no name service and is ready at once.
    if (::getaddrinfo(hostBytes.constData(), service.constData(), &hints, &m_numeric) == 0) {
        m_addresses = m_numeric;
        return;
    }
    // The result pointer is reset after a failed call so the destructor never frees it.
    m_numeric = nullptr;

    auto* pending = new Pending;
    pending->host = hostBytes;
    pending->service = service;
    pending->hints = hints;
    // The name lookup drops AI_NUMERICHOST so the resolver may query the name service, while the
    // port stays numeric.
    pending->hints.ai_flags = AI_NUMERICSERV;
    pending->request.ar_name = pending->host.constData();
    pending->request.ar_service = pending->service.constData();
    pending->request.ar_request = &pending->hints;
    pending->doneEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sigevent notify{};
    notify.sigev_notify = SIGEV_THREAD;
    notify.sigev_notify_function = &Pending::finished;
    notify.sigev_value.sival_ptr = pending;
    gaicb* list[] = {&pending->request};
    const int started = pending->doneEvent < 0 ? EAI_SYSTEM
                                               : ::getaddrinfo_a(GAI_NOWAIT, list, 1, &notify);
    if (started != 0) {
        m_errorText = QString::fromLocal8Bit(::gai_strerror(started));
        delete pending;
        return;
    }
    m_pending = pending;
}

HostLookup::~HostLookup()
{
    if (m_numeric != nullptr)
        ::freeaddrinfo(m_numeric);
    // While the lookup is still running, the record is left for the callback to free.
    if (m_pending != nullptr && m_pending->stage.exchange(Pending::kAbandoned) == Pending::kDone)
        delete m_pending;
}

HostLookup::Outcome HostLookup::wait(int stopEvent, int timeoutMs)
{
    if (m_addresses != nullptr)
        return Outcome::Found;
    if (m_pending == nullptr)
        return Outcome::Failed;
    pollfd fds[2] = {{stopEvent, POLLIN, 0}, {m_pending->doneEvent, POLLIN, 0}};
    int ready;
    do {
        // Retries when a signal interrupts the poll, starting the full timeout again.
        ready = ::poll(fds, 2, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (fds[0].revents != 0)
        return Outcome::Stopped;
    if (ready <= 0)
        return Outcome::TimedOut;
    if (m_pending->stage.load() != Pending::kDone)
        return Outcome::TimedOut;
    const int result = ::gai_error(&m_pending->request);
    if (result != 0) {
        m_errorText = QString::fromLocal8Bit(::gai_strerror(result));
        return Outcome::Failed;
    }
    m_addresses = m_pending->request.ar_result;
    return Outcome::Found;
}

} // namespace kelvo
