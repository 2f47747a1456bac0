#include "platform/winmedia/WmNetworkServer.h"

#include "platform/core/ThreadName.h"
#include "platform/winmedia/MmshFraming.h"
#include "platform/winmedia/WakeEvent.h"
#include "platform/winmedia/WmPullRequest.h"
#include "platform/winmedia/WmResult.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kelvo {

namespace {

// A closing listener that has not taken the rest within this is not waited for.
constexpr std::int64_t kClosingMs = 10000;

QString errnoText(int code)
{
    return QString::fromStdString(std::generic_category().message(code));
}

// The peer's address and port, numeric.
void peerText(const sockaddr_storage& address, socklen_t length, QString& host, QString& port)
{
    char hostText[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, hostText,
                      sizeof hostText, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        host = QStringLiteral("?");
        return;
    }
    host = QString::fromLatin1(hostText);
    port = QString::fromLatin1(service);
}

} // namespace

struct WmNetworkServer::Listener
{
    enum class State
    {
        Request,    // reading the request
        Waiting,    // asked for the stream before there is a header
        Describing, // sends the header, then closes
        Playing,    // receives the stream
        Closing,    // sends what is queued, then closes
        Gone
    };

    int fd = -1;
    QString host; // the peer's address
    QString peer; // address:port, for the log
    std::int64_t acceptedMs = 0;
    State state = State::Request;
    bool granted = false; // sent a valid request within the maximum
    bool play = false;    // the request asked for the stream, not its description
    QByteArray request;
    std::int64_t deadlineMs = 0;
    // Bytes handed to the kernel and those the listener acknowledged, and
    // when it last acknowledged some (or had nothing waiting).
    std::int64_t sent = 0;
    std::int64_t acknowledged = 0;
    std::int64_t progressMs = 0;
    std::deque<QByteArray> queue;
    qsizetype queuedBytes = 0;
    qsizetype frontOffset = 0;
    std::uint32_t sequence = 0;
};

WmNetworkServer::WmNetworkServer(Clock& clock, QString bindAddress)
    : m_clock(clock), m_bindAddress(std::move(bindAddress))
{
}

WmNetworkServer::~WmNetworkServer()
{
    close();
}

std::uint16_t WmNetworkServer::open(std::uint16_t port)
{
    if (isOpen())
        throw WmFailure(wmhr::kUnexpected, QStringLiteral("The network output is already open"));
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_family = m_bindAddress.isEmpty() ? AF_INET : AF_UNSPEC;
    addrinfo* found = nullptr;
    const QByteArray host = m_bindAddress.toUtf8();
    const QByteArray service = QByteArray::number(port);
    const int looked = ::getaddrinfo(host.isEmpty() ? nullptr : host.constData(),
                                     service.constData(), &hints, &found);
    if (looked != 0 || found == nullptr)
        throw WmFailure(wmhr::kPortInUse,
                        QStringLiteral("%1 is not an address of this computer").arg(m_bindAddress));

    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        // A port left in TIME_WAIT by an earlier session can be bound again;
        // one another program listens on still cannot.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 16) != 0)
            error = errno;
    }
    ::freeaddrinfo(found);
    if (error != 0) {
        if (fd >= 0)
            ::close(fd);
        throw WmFailure(wmhr::kPortInUse, errnoText(error));
    }

    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    const std::uint16_t boundPort =
        bound.ss_family == AF_INET6
            ? ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port)
            : ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);

    m_stopEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_wakeEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopEvent < 0 || m_wakeEvent < 0) {
        error = errno;
        ::close(fd);
        close();
        throw WmFailure(wmhr::kPortInUse, errnoText(error));
    }
    m_listenFd = fd;
    m_thread = std::thread([this] { run(); });
    return boundPort;
}

void WmNetworkServer::close()
{
    if (m_thread.joinable()) {
        signalEvent(m_stopEvent);
        m_thread.join();
    }
    std::lock_guard lock(m_mutex);
    for (Listener& listener : m_listeners)
        closeListener(listener);
    m_listeners.clear();
    for (int* fd : {&m_listenFd, &m_stopEvent, &m_wakeEvent}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool WmNetworkServer::isOpen() const
{
    return m_listenFd >= 0;
}

void WmNetworkServer::setMaximumClients(std::uint32_t maxClients)
{
    std::lock_guard lock(m_mutex);
    m_maxClients = maxClients;
}

int WmNetworkServer::clientCount() const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const Listener& listener : m_listeners)
        count += listener.state == Listener::State::Playing ? 1 : 0;
    return count;
}

QStringList WmNetworkServer::takeNotes()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_notes, {});
}

void WmNetworkServer::setHeader(const QByteArray& asfHeader)
{
    std::lock_guard lock(m_mutex);
    m_header = asfHeader;
    if (!isOpen())
        return;
    for (Listener& listener : m_listeners) {
        if (listener.state == Listener::State::Waiting)
            startStream(listener);
    }
    wake();
}

void WmNetworkServer::sendPacket(const QByteArray& packet)
{
    std::lock_guard lock(m_mutex);
    for (Listener& listener : m_listeners) {
        if (listener.state == Listener::State::Playing)
            enqueue(listener, mmsh::dataChunk(listener.sequence++, packet));
    }
    wake();
}

void WmNetworkServer::endStreams()
{
    std::lock_guard lock(m_mutex);
    // Listeners that come before the next header wait for it rather than get
    // this one with the next session's packets.
    m_header.clear();
    for (Listener& listener : m_listeners) {
        if (listener.state == Listener::State::Playing) {
            enqueue(listener, mmsh::endChunk());
            if (listener.state == Listener::State::Playing)
                finish(listener);
        }
    }
    wake();
}

void WmNetworkServer::wake()
{
    if (m_wakeEvent >= 0)
        signalEvent(m_wakeEvent);
}

void WmNetworkServer::enqueue(Listener& listener, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    if (listener.queuedBytes + bytes.size() > m_queueLimit) {
        // Too slow for the stream: waiting for it would hold up everyone.
        drop(listener, QStringLiteral("too slow for the stream"));
        return;
    }
    listener.queue.push_back(bytes);
    listener.queuedBytes += bytes.size();
}

int WmNetworkServer::countingListeners() const
{
    int count = 0;
    for (const Listener& listener : m_listeners) {
        if (listener.granted && listener.state != Listener::State::Gone)
            ++count;
    }
    return count;
}

void WmNetworkServer::drop(Listener& listener, const QString& reason)
{
    if (listener.state == Listener::State::Gone)
        return;
    listener.state = Listener::State::Gone;
    m_notes << QStringLiteral("Pull listener %1 dropped: %2").arg(listener.peer, reason);
}

void WmNetworkServer::checkProgress(Listener& listener, std::int64_t now)
{
    // What the kernel holds for the listener, sent or not, is not progress:
    // only what the listener acknowledged is.
    int queued = 0;
    if (::ioctl(listener.fd, SIOCOUTQ, &queued) != 0)
        return;
    const std::int64_t acknowledged = listener.sent - queued;
    const bool waiting = queued > 0 || !listener.queue.empty();
    if (acknowledged > listener.acknowledged || !waiting) {
        listener.acknowledged = std::max(listener.acknowledged, acknowledged);
        listener.progressMs = now;
        return;
    }
    if (now - listener.progressMs > kStallMs)
        drop(listener, QStringLiteral("took no data for %1 seconds").arg(kStallMs / 1000));
}

void WmNetworkServer::run()
{
    nameCurrentThread(QStringLiteral("wm-pull-server"));
    std::vector<pollfd> fds;
    std::vector<Listener*> polled;
    for (;;) {
        fds.clear();
        polled.clear();
        fds.push_back({m_stopEvent, POLLIN, 0});
        fds.push_back({m_wakeEvent, POLLIN, 0});
        fds.push_back({m_listenFd, POLLIN, 0});
        {
            std::lock_guard lock(m_mutex);
            for (Listener& listener : m_listeners) {
                short events = POLLIN;
                if (!listener.queue.empty())
                    events |= POLLOUT;
                fds.push_back({listener.fd, events, 0});
                polled.push_back(&listener);
            }
        }
        // With listeners, wakes at least twice a second to drop those out of
        // time, and while crowded to tell when the crowding ended; otherwise
        // sleeps until one comes or it is told to stop.
        bool timed;
        {
            std::lock_guard lock(m_mutex);
            timed = !polled.empty() || m_crowded;
        }
        const int ready = ::poll(fds.data(), fds.size(), timed ? 500 : -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents != 0)
            drainEvent(m_wakeEvent);

        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < polled.size(); ++i) {
            Listener& listener = *polled[i];
            const short revents = fds[i + 3].revents;
            if (listener.state != Listener::State::Gone && (revents & POLLOUT) != 0)
                writeTo(listener);
            if (listener.state != Listener::State::Gone &&
                (revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                readFrom(listener);
        }
        const std::int64_t now = m_clock.nowMs();
        keepUp(now);
        if ((fds[2].revents & POLLIN) != 0)
            acceptListeners();
        checkCrowding(now);
    }
}

void WmNetworkServer::keepUp(std::int64_t now)
{
    // Queues filled since the poll are written at once, not after the next wake.
    for (Listener& listener : m_listeners) {
        if (listener.state != Listener::State::Gone && !listener.queue.empty())
            writeTo(listener);
        if (listener.state == Listener::State::Request && requestTimedOut(listener, now)) {
            if (m_crowded) {
                closedForRoom();
                listener.state = Listener::State::Gone;
            } else {
                drop(listener,
                     QStringLiteral("sent no request within %1 seconds").arg(kRequestMs / 1000));
            }
        }
        if (listener.state == Listener::State::Closing && now > listener.deadlineMs)
            listener.state = Listener::State::Gone;
        if (listener.state == Listener::State::Playing)
            checkProgress(listener, now);
        if (listener.state == Listener::State::Gone)
            closeListener(listener);
    }
    m_listeners.remove_if([](const Listener& listener) { return listener.fd < 0; });
}

bool WmNetworkServer::requestTimedOut(const Listener& listener, std::int64_t now) const
{
    return now > listener.deadlineMs ||
           (m_crowded && now > listener.acceptedMs + kCrowdedRequestMs);
}

std::size_t WmNetworkServer::pendingFrom(const QString* host) const
{
    std::size_t pending = 0;
    for (const Listener& listener : m_listeners) {
        if (listener.state == Listener::State::Request && (!host || listener.host == *host))
            ++pending;
    }
    return pending;
}

void WmNetworkServer::makeRoomFor(const QString& host)
{
    const bool peerFull = pendingFrom(&host) >= kPendingPerPeer;
    if (!peerFull && pendingFrom(nullptr) < kMaxPending)
        return;
    // The list is in the order of arrival: the first idle one is the oldest.
    for (Listener& listener : m_listeners) {
        if (listener.state == Listener::State::Request && (!peerFull || listener.host == host)) {
            closeListener(listener);
            break;
        }
    }
    closedForRoom();
}

void WmNetworkServer::closedForRoom()
{
    ++m_crowdedClosed;
    m_lastCrowdedMs = m_clock.nowMs();
    if (!m_crowded)
        m_notes << QStringLiteral("Pull output crowded by connections that ask for nothing: "
                                  "the oldest are closed to make room");
    m_crowded = true;
}

void WmNetworkServer::checkCrowding(std::int64_t now)
{
    // A flood that comes in waves is one crowding, not one per wave.
    if (!m_crowded || now - m_lastCrowdedMs <= kRequestMs ||
        pendingFrom(nullptr) > kPendingPerPeer / 2)
        return;
    m_crowded = false;
    m_notes << QStringLiteral("Pull output no longer crowded: %1 idle connections were closed")
                   .arg(std::exchange(m_crowdedClosed, 0));
}

void WmNetworkServer::acceptListeners()
{
    // Bounded: a flood of connections cannot keep the thread here.
    for (int round = 0; round < 16; ++round) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length,
                                 SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        QString host, port;
        peerText(address, length, host, port);
        makeRoomFor(host);
        Listener& listener = m_listeners.emplace_back();
        listener.fd = fd;
        listener.host = host;
        listener.peer = host + QLatin1Char(':') + port;
        listener.acceptedMs = m_clock.nowMs();
        listener.deadlineMs = listener.acceptedMs + kRequestMs;
        // A player sends its request with the connection: taken at once, it
        // is answered before later connections could push it out.
        readFrom(listener);
    }
}

void WmNetworkServer::readFrom(Listener& listener)
{
    char buffer[4096];
    // Bounded, so a listener that keeps talking cannot starve the others.
    for (int round = 0; round < 16; ++round) {
        const auto got = ::recv(listener.fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got <= 0) {
            // The listener hung up (or the connection failed).
            listener.state = Listener::State::Gone;
            return;
        }
        if (listener.state != Listener::State::Request)
            continue; // nothing more is expected from a listener
        listener.request.append(buffer, got);
        const WmPullRequest asked = readPullRequest(listener.request);
        if (asked == WmPullRequest::TooLong) {
            listener.state = Listener::State::Gone;
            return;
        }
        if (asked != WmPullRequest::Incomplete)
            answer(listener, asked);
    }
}

void WmNetworkServer::answer(Listener& listener, WmPullRequest asked)
{
    listener.request.clear();
    finish(listener);
    if (asked == WmPullRequest::NotGet) {
        enqueue(listener, pullRefusal("405 Method Not Allowed"));
        return;
    }
    // Only listeners that asked properly take a place.
    if (countingListeners() >= static_cast<int>(m_maxClients)) {
        enqueue(listener, pullRefusal("503 Service Unavailable"));
        return;
    }
    listener.granted = true;
    listener.play = asked == WmPullRequest::Stream;
    listener.state = Listener::State::Waiting;
    if (!m_header.isEmpty())
        startStream(listener);
}

void WmNetworkServer::startStream(Listener& listener)
{
    bool served = false;
    const QByteArray start = pullStreamStart(m_header, listener.play, served);
    if (!served) {
        enqueue(listener, start);
        finish(listener);
        return;
    }
    listener.state = listener.play ? Listener::State::Playing : Listener::State::Describing;
    listener.progressMs = m_clock.nowMs();
    enqueue(listener, start);
    if (listener.state == Listener::State::Describing)
        finish(listener);
}

void WmNetworkServer::finish(Listener& listener)
{
    // A listener that does not take the rest in time is not waited for.
    listener.state = Listener::State::Closing;
    listener.deadlineMs = m_clock.nowMs() + kClosingMs;
}

void WmNetworkServer::writeTo(Listener& listener)
{
    while (!listener.queue.empty()) {
        const QByteArray& front = listener.queue.front();
        const auto sent = ::send(listener.fd, front.constData() + listener.frontOffset,
                                 front.size() - listener.frontOffset, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (sent < 0) {
            listener.state = Listener::State::Gone;
            return;
        }
        listener.sent += sent;
        listener.frontOffset += sent;
        if (listener.frontOffset == front.size()) {
            listener.queuedBytes -= front.size();
            listener.queue.pop_front();
            listener.frontOffset = 0;
        }
    }
    if (listener.state == Listener::State::Closing)
        listener.state = Listener::State::Gone;
}

void WmNetworkServer::closeListener(Listener& listener)
{
    if (listener.fd < 0)
        return;
    // Everything queued was sent: the listener reads it to the end before it
    // sees the connection close.
    ::shutdown(listener.fd, SHUT_WR);
    ::close(listener.fd);
    listener.fd = -1;
    listener.state = Listener::State::Gone;
}

} // namespace kelvo
