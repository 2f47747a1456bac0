/*
 * Resolves a host and port into addresses for a stream socket. An IP literal is parsed at once in
 * the constructor. A name goes to a detached thread, whose result arrives through a Pending record
 * shared with it. wait() polls the caller's stop eventfd and the record's eventfd, and takes the
 * addresses once that thread has finished.
 */
#include "broadcaster/streaming/sockets/HostLookup.h"

#include "platform/core/ThreadName.h"

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace kelvo {

// The lookup and its helper thread own this record together; its destructor runs when the last of
// them lets go and frees the results and the eventfd.
struct HostLookup::Pending
{
    QByteArray host;
    QByteArray service;
    addrinfo hints{};
    int doneEvent = -1;
    std::atomic<bool> done = false;
    int result = 0;
    addrinfo* addresses = nullptr;

    ~Pending()
    {
        if (addresses != nullptr)
            ::freeaddrinfo(addresses);
        if (doneEvent >= 0)
            ::close(doneEvent);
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
    // Cleared so that the destructor frees only a successful numeric result.
    m_numeric = nullptr;

    auto pending = std::make_shared<Pending>();
    pending->host = hostBytes;
    pending->service = service;
    pending->hints = hints;
    pending->hints.ai_flags = AI_NUMERICSERV;
    pending->doneEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (pending->doneEvent < 0) {
        // With no record kept, wait() returns Failed and this text stays.
        m_errorText = QString::fromLocal8Bit(::gai_strerror(EAI_SYSTEM));
        return;
    }
    // The name service cannot be interrupted: the lookup runs on a helper
    // that shares only this record, so a stopped socket thread need not wait
    // for it; the record goes when both sides are done with it.
    std::thread([pending] {
        nameCurrentThread(QStringLiteral("host-lookup"));
        pending->result = ::getaddrinfo(pending->host.constData(), pending->service.constData(),
                                        &pending->hints, &pending->addresses);
        // Set before the eventfd is written, so a woken waiter finds it true.
        pending->done = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(pending->doneEvent, &one, sizeof one);
    }).detach();
    m_pending = std::move(pending);
}

HostLookup::~HostLookup()
{
    if (m_numeric != nullptr)
        ::freeaddrinfo(m_numeric);
}

HostLookup::Outcome HostLookup::wait(int stopEvent, int timeoutMs)
{
    if (m_addresses != nullptr)
        return Outcome::Found;
    if (!m_pending)
        return Outcome::Failed;
    pollfd fds[2] = {{stopEvent, POLLIN, 0}, {m_pending->doneEvent, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(fds, 2, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // The stop event is checked first, so a stop wins over a lookup that finished in the same
    // poll.
    if (fds[0].revents != 0)
        return Outcome::Stopped;
    if (ready <= 0 || !m_pending->done)
        return Outcome::TimedOut;
    if (m_pending->result != 0) {
        m_errorText = QString::fromLocal8Bit(::gai_strerror(m_pending->result));
        return Outcome::Failed;
    }
    // These addresses are still owned by the record, which m_pending keeps alive for as long as
    // this object lives.
    m_addresses = m_pending->addresses;
    return Outcome::Found;
}

} // namespace kelvo
