/*
 * Runs one push session on a worker thread. run first posts a set-up request on short connections
 * (once more with Basic credentials when the server asks), then opens another connection and posts
 * the stream as a chunked body of MMSH chunks. The writer's calls header, packet and endWriting
 * only queue under m_mutex and signal m_wakeEvent; the worker's stream loop moves that queue into
 * a Body and polls the socket together with both eventfds. A signalled m_stopEvent ends every wait
 * of the worker at once, and m_phase tells callers whether a session is connecting, streaming or
 * finished.
 */
#include "platform/winmedia/WmPushConnection.h"

#include "platform/core/PercentEncoding.h"
#include "platform/core/ThreadName.h"
#include "platform/winmedia/MmshFraming.h"
#include "platform/winmedia/WakeEvent.h"
#include "platform/winmedia/WmPushAnswer.h"
#include "platform/winmedia/WmResult.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvo {

namespace {

// This is the upper bound on how long the end of the body is offered to the server.
constexpr int kEndGraceMs = 1000;

// Packets queued while the session is set up or the server is slow; beyond
// it the oldest go, and a session that is already streaming has failed.
constexpr qsizetype kQueueLimit = 4 * 1024 * 1024;

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int msUntil(std::int64_t deadlineMs)
{
    // The clamp to 0..1000000 ms keeps poll from getting a negative, endless timeout once the
    // deadline has passed, and keeps the int from overflowing.
    return static_cast<int>(std::clamp<std::int64_t>(deadlineMs - nowMs(), 0, 1000 * 1000));
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // Setting -1 makes a repeated call harmless.
    fd = -1;
}

QByteArray chunked(const QByteArray& bytes)
{
    // This builds one HTTP/1.1 chunk: the size in hex, CRLF, the data, CRLF. For example, 300
    // bytes get the prefix "12c\r\n". Empty input would give "0\r\n\r\n", which is the chunk that
    // ends the body.
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

// A host name is looked up on a thread of its own, so a stop is never kept
// waiting by a slow name server; an abandoned lookup finishes by itself.
struct Lookup
{
    // The lookup thread and connectSocket share this struct; finished and result are written only
    // under this mutex.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // The addrinfo list is owned here and freed by whichever side drops the last shared reference,
    // possibly the lookup thread.
    addrinfo* result = nullptr;

    ~Lookup()
    {
        if (result != nullptr)
            ::freeaddrinfo(result);
    }
};

std::shared_ptr<Lookup> startLookup(const QString& host, std::uint16_t port)
{
    auto lookup = std::make_shared<Lookup>();
    // The thread holds its own shared_ptr and copies of the name and port, so it never touches the
    // connection and may outlive connectSocket.
    std::thread([lookup, name = host.toUtf8(), service = QByteArray::number(port)] {
        nameCurrentThread(QStringLiteral("wm-push-lookup"));
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        // A failed lookup still ends with finished set, and with a null result.
        if (::getaddrinfo(name.constData(), service.constData(), &hints, &found) != 0)
            found = nullptr;
        std::lock_guard lock(lookup->mutex);
        lookup->result = found;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    return lookup;
}

} // namespace

WmPushConnection::WmPushConnection()
{
    // Both eventfds are nonblocking. Every wait polls the stop event, and the wake event rouses
    // the stream loop when something is queued.
    m_stopEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_wakeEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopEvent < 0 || m_wakeEvent < 0) {
        closeFd(m_stopEvent);
        closeFd(m_wakeEvent);
        // Whichever eventfd was created is closed first, so the throw leaks no descriptor.
        throw WmFailure(wmhr::kFail, QStringLiteral("Could not create Writer Push Sink"));
    }
}

WmPushConnection::~WmPushConnection()
{
    // Stop is signalled before the join, so the worker leaves whatever wait it is in instead of
    // running out its timeouts.
    stopThread();
    joinThread();
    closeFd(m_stopEvent);
    closeFd(m_wakeEvent);
}

void WmPushConnection::setTimeouts(int connectMs, int answerMs)
{
    // These are stored without a lock; the worker reads them each time a connect or request
    // begins.
    m_connectMs = connectMs;
    m_answerMs = answerMs;
}

void WmPushConnection::advise(WmStatusCallback status, WmCredentialCallback credentials)
{
    // The callbacks are replaced under the same lock that report holds while calling them.
    std::lock_guard lock(m_callbackMutex);
    m_status = std::move(status);
    m_credentials = std::move(credentials);
}

void WmPushConnection::unadvise()
{
    // Callbacks run under this lock: once it is had, none is running.
    std::lock_guard lock(m_callbackMutex);
    m_status = nullptr;
    m_credentials = nullptr;
}

void WmPushConnection::report(int status, std::uint32_t hr)
{
    // m_callbackMutex is recursive, so a callback that calls advise or unadvise on the worker
    // thread does not deadlock.
    std::lock_guard lock(m_callbackMutex);
    if (m_status)
        m_status(status, hr);
}

void WmPushConnection::start(const WmPushTarget& target)
{
    bool running;
    {
        std::lock_guard lock(m_mutex);
        // Idle or Done means no session is active.
        running = m_phase == Phase::Connecting || m_phase == Phase::Streaming;
    }
    if (running)
        throw WmFailure(wmhr::kUnexpected, QStringLiteral("The push session is already running"));
    // Assigning to a joinable std::thread calls std::terminate, so a thread that finished by
    // itself must be joined before m_thread is replaced.
    joinThread(); // a session that has ended by itself
    // Signals left from an earlier session are cleared, so the new thread neither stops nor wakes
    // at once.
    drainEvent(m_stopEvent);
    drainEvent(m_wakeEvent);
    {
        std::lock_guard lock(m_mutex);
        // The phase becomes Connecting before the thread exists, so packets queue from this
        // moment.
        m_phase = Phase::Connecting;
        m_packets.clear();
        m_queuedBytes = 0;
        m_overflowed = false;
        m_ending = false;
    }
    // The target is written before the thread starts and is only read by it afterwards.
    m_target = target;
    m_thread = std::thread([this] {
        nameCurrentThread(QStringLiteral("wm-push"));
        run();
    });
}

void WmPushConnection::header(const QByteArray& asfHeader)
{
    std::lock_guard lock(m_mutex);
    // The latest header replaces any earlier one. start does not clear it, so it carries over to a
    // later session.
    m_header = asfHeader;
    signalEvent(m_wakeEvent);
}

void WmPushConnection::packet(const QByteArray& packet)
{
    std::lock_guard lock(m_mutex);
    // Packets are dropped when no session runs or the end has been asked for.
    if (m_ending || m_phase == Phase::Idle || m_phase == Phase::Done)
        return;
    m_packets.push_back(packet);
    m_queuedBytes += packet.size();
    // The oldest packets are dropped until the total is at most 4 MiB; a single packet bigger than
    // the limit drops itself too. Drops while Connecting are tolerated, but once Streaming they
    // set m_overflowed, which fails the session in takeQueued.
    while (m_queuedBytes > kQueueLimit) {
        m_queuedBytes -= m_packets.front().size();
        m_packets.pop_front();
        if (m_phase == Phase::Streaming)
            m_overflowed = true;
    }
    signalEvent(m_wakeEvent);
}

void WmPushConnection::endWriting()
{
    std::lock_guard lock(m_mutex);
    // This only asks for the end; the worker appends the end chunks once the queue is empty.
    m_ending = true;
    signalEvent(m_wakeEvent);
}

void WmPushConnection::endSession()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        signalEvent(m_wakeEvent);
    }
    bool streaming;
    {
        std::lock_guard lock(m_mutex);
        // The phase is read after m_ending is set, so a session that becomes Streaming in between
        // still sees the end.
        streaming = m_phase == Phase::Streaming;
    }
    // A session still being set up has nothing to end gracefully.
    if (!streaming)
        stopThread();
    // For a streaming session, this waits until the server answers the end or the end deadline
    // passes. From a callback on the worker it returns at once.
    joinThread();
}

void WmPushConnection::stopThread()
{
    // The stop eventfd is not drained during a session, so the stop stays visible to every later
    // poll of the worker.
    signalEvent(m_stopEvent);
}

void WmPushConnection::joinThread()
{
    if (!m_thread.joinable())
        return;
    // Asked from one of our own callbacks: the thread ends on its own and
    // is joined by a later call from outside.
    if (m_thread.get_id() == std::this_thread::get_id())
        return;
    m_thread.join();
}

void WmPushConnection::run()
{
    // Every report comes from the worker thread.
    report(kWmStatusConnecting, 0);
    Outcome outcome = Outcome::Done;
    QByteArray cookie, authorization;
    // setUp uses connections of its own; the cookie and authorization it returns are carried over
    // to the streaming request.
    std::uint32_t hr = setUp(cookie, authorization, outcome);

    int fd = -1;
    if (hr == 0) {
        // The stream goes over a new connection, separate from the set-up connections.
        fd = connectSocket(nowMs() + m_connectMs, outcome);
        if (fd < 0) {
            hr = wmhr::kCannotConnect;
        } else {
            // The body is chunked, so this request has no Content-Length.
            QByteArray request = "POST " + m_target.path +
                                 " HTTP/1.1\r\nHost: " + m_target.hostHeader +
                                 "\r\nContent-Type: application/x-wms-pushstart\r\n"
                                 "Transfer-Encoding: chunked\r\n";
            if (!cookie.isEmpty())
                request += "Cookie: " + cookie + "\r\n";
            if (!authorization.isEmpty())
                request += "Authorization: " + authorization + "\r\n";
            request += "Connection: close\r\n\r\n";
            outcome = sendAll(fd, request, nowMs() + m_answerMs);
            if (outcome != Outcome::Done)
                hr = wmhr::kCannotConnect;
        }
    }
    // The login is wiped once no more requests need it.
    authorization.fill('\0');

    if (hr == 0 && outcome == Outcome::Done) {
        {
            std::lock_guard lock(m_mutex);
            // From here on, an overflow fails the session and endSession waits for a graceful end
            // instead of stopping.
            m_phase = Phase::Streaming;
        }
        report(kWmStatusOpened, 0);
        hr = stream(fd, outcome);
    }
    closeFd(fd);
    {
        std::lock_guard lock(m_mutex);
        // Done makes packet() drop data and lets start begin a new session.
        m_phase = Phase::Done;
        m_packets.clear();
        m_queuedBytes = 0;
    }
    // A stop ends the session silently, with no closing status.
    if (outcome == Outcome::Stopped)
        return;
    if (hr != 0)
        report(kWmStatusError, hr);
    else
        report(kWmStatusClosed, 0);
}

std::uint32_t WmPushConnection::setUp(QByteArray& cookie, QByteArray& authorization,
                                      Outcome& outcome)
{
    QByteArray body = m_target.autoDestroy ? "autodestroy=1" : "autodestroy=0";
    if (!m_target.templateUrl.isEmpty())
        body += "&template=" + URLEncodeBytes(m_target.templateUrl);

    // One try, and one more with a login when the server asks for it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Each attempt opens a fresh connection, since every request says Connection: close.
        int fd = connectSocket(nowMs() + m_connectMs, outcome);
        if (fd < 0)
            return wmhr::kCannotConnect;
        QByteArray request = "POST " + m_target.path + " HTTP/1.1\r\nHost: " + m_target.hostHeader +
                             "\r\nContent-Type: application/x-wms-pushsetup\r\n"
                             "Content-Length: " +
                             QByteArray::number(body.size()) + "\r\n";
        if (!authorization.isEmpty())
            request += "Authorization: " + authorization + "\r\n";
        request += "Connection: close\r\n\r\n" + body;
        // One deadline covers both sending the request and reading the answer.
        const std::int64_t deadline = nowMs() + m_answerMs;
        WmPushAnswer answer;
        outcome = sendAll(fd, request, deadline);
        // The request may hold the Authorization header, so it is wiped once it has been sent.
        request.fill('\0');
        if (outcome == Outcome::Done)
            outcome = readAnswer(fd, deadline, answer);
        closeFd(fd);
        // A stop also returns kCannotConnect here, but outcome stays Stopped, so run reports
        // nothing.
        if (outcome != Outcome::Done)
            return wmhr::kCannotConnect;

        const WmPushSetUp verdict =
            judgePushSetUp(answer, attempt > 0, !m_target.templateUrl.isEmpty());
        if (!verdict.loginAsked) {
            cookie = verdict.cookie;
            return verdict.hr;
        }
        QString user, password;
        bool given = false;
        {
            // The credentials callback runs under m_callbackMutex, so unadvise waits for it to
            // finish.
            std::lock_guard lock(m_callbackMutex);
            if (m_credentials)
                given = m_credentials(verdict.realm, m_target.host, user, password);
        }
        if (!given)
            return wmhr::kAccessDenied;
        QByteArray login = user.toUtf8() + ':' + password.toUtf8();
        password.fill(QChar(0));
        // Basic authorization is the base64 of "user:password".
        authorization = "Basic " + login.toBase64();
        login.fill('\0');
    }
    return wmhr::kAccessDenied;
}

// The chunked body as it goes out, and what the server has answered so far.
struct WmPushConnection::Body
{
    // out holds chunk bytes not yet written, and sent counts how many of them have already gone.
    QByteArray out;
    qsizetype sent = 0;
    bool headerSent = false;
    bool finished = false; // the last chunk is queued
    // Data chunks are numbered from 0 in each session.
    std::uint32_t sequence = 0;
    // endDeadline stays -1 until the end of the body has been asked for.
    std::int64_t endDeadline = -1;
    // answer collects everything the server has sent on the streaming connection.
    QByteArray answer;

    bool pending() const { return sent < out.size(); }

    // False when the connection has failed.
    bool send(int fd)
    {
        // The socket is nonblocking, so a partial write leaves the rest for the next POLLOUT.
        const auto written = ::send(fd, out.constData() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (written > 0)
            sent += written;
        // Once everything has been written, the buffer is reset, so it does not grow for the whole
        // session.
        if (sent == out.size()) {
            out.clear();
            sent = 0;
        }
        return true;
    }

    // The session's result once the server has told it or gone away.
    std::optional<std::uint32_t> receive(int fd)
    {
        char buffer[4096];
        const auto got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return wmhr::kFail; // the server went away
        if (got > 0)
            answer.append(buffer, got);
        // The body counts as ended only when the last chunk is queued and every byte of out has
        // been written. An answer before that ends the session as a failure.
        return judgePushSessionAnswer(answer, finished && sent == out.size());
    }
};

bool WmPushConnection::takeQueued(Body& body)
{
    std::lock_guard lock(m_mutex);
    if (m_overflowed)
        return false; // the server takes the stream slower than it comes
    // The end is offered briefly: whoever ends the session waits for this,
    // and a server that does not take it is simply left.
    if (m_ending && body.endDeadline < 0)
        body.endDeadline = nowMs() + std::min(m_answerMs, kEndGraceMs);
    // Packets wait for the header; they mean nothing without it.
    if (!body.headerSent && !m_header.isEmpty()) {
        // The header chunk always goes before any data chunk.
        body.out += chunked(mmsh::headerChunk(m_header));
        body.headerSent = true;
    }
    while (body.headerSent && !m_packets.empty()) {
        // Each packet gets the next sequence number, and m_queuedBytes is kept in step with the
        // deque.
        body.out += chunked(mmsh::dataChunk(body.sequence++, m_packets.front()));
        m_queuedBytes -= m_packets.front().size();
        m_packets.pop_front();
    }
    // The end is queued only after every packet has moved out. If no header was ever sent, only
    // the terminating zero-length chunk goes.
    if (m_ending && !body.finished && m_packets.empty()) {
        if (body.headerSent)
            body.out += chunked(mmsh::endChunk());
        body.out += "0\r\n\r\n";
        body.finished = true;
    }
    return true;
}

std::uint32_t WmPushConnection::stream(int fd, Outcome& outcome)
{
    Body body;
    for (;;) {
        if (!takeQueued(body))
            return wmhr::kFail;
        // This check runs on every turn of the loop, and the poll timeout below is short enough
        // for it to run in time.
        if (body.endDeadline >= 0 && nowMs() > body.endDeadline)
            return wmhr::kFail; // the server did not take the end in time

        // POLLOUT is asked for only while bytes are pending; otherwise poll would return at once
        // and the loop would spin.
        pollfd fds[3] = {{m_stopEvent, POLLIN, 0},
                         {m_wakeEvent, POLLIN, 0},
                         {fd, static_cast<short>(POLLIN | (body.pending() ? POLLOUT : 0)), 0}};
        // Each poll waits at most 1 s, and less near the end deadline; for example, 300 ms left
        // gives a timeout of 300.
        const int timeout =
            body.endDeadline >= 0 ? std::min(msUntil(body.endDeadline), 1000) : 1000;
        if (::poll(fds, 3, timeout) < 0 && errno != EINTR)
            return wmhr::kFail;
        // A stop wins over everything else: it returns 0 with outcome Stopped, so run reports
        // nothing.
        if (fds[0].revents != 0) {
            outcome = Outcome::Stopped;
            return 0;
        }
        if (fds[1].revents != 0)
            drainEvent(m_wakeEvent);
        if ((fds[2].revents & POLLOUT) != 0 && !body.send(fd))
            return wmhr::kFail;
        // POLLHUP and POLLERR also go through recv, which then sees a close or an error, and the
        // session ends with kFail.
        if ((fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            if (const std::optional<std::uint32_t> result = body.receive(fd))
                return *result;
        }
    }
}

int WmPushConnection::connectSocket(std::int64_t deadlineMs, Outcome& outcome)
{
    // The outcome stays Failed until a connection is made.
    outcome = Outcome::Failed;
    const std::shared_ptr<Lookup> lookup = startLookup(m_target.host, m_target.port);
    {
        std::unique_lock lock(lookup->mutex);
        // Checked for a stop every tenth of a second while the name is looked up.
        while (!lookup->finished && nowMs() < deadlineMs) {
            // Each wait lasts at most 100 ms, so the deadline and the stop event are checked at
            // least that often.
            lookup->done.wait_for(lock, std::chrono::milliseconds(100));
            pollfd stop{m_stopEvent, POLLIN, 0};
            if (::poll(&stop, 1, 0) > 0) {
                outcome = Outcome::Stopped;
                return -1;
            }
        }
        // A timeout or a failed lookup gives -1 with outcome Failed. An abandoned lookup frees its
        // own result when its thread lets go.
        if (!lookup->finished || lookup->result == nullptr)
            return -1;
    }
    // Addresses are tried in getaddrinfo's order, the first that connects wins, and all of them
    // share one deadline.
    for (const addrinfo* address = lookup->result; address != nullptr; address = address->ai_next) {
        int fd = ::socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            continue;
        if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0) {
            outcome = Outcome::Done;
            return fd;
        }
        if (errno == EINPROGRESS) {
            outcome = waitFor(fd, POLLOUT, deadlineMs);
            int error = 0;
            socklen_t length = sizeof error;
            // Being writable does not prove the socket is connected; SO_ERROR holds the real
            // result of the connect.
            if (outcome == Outcome::Done &&
                (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0))
                outcome = Outcome::Failed;
            if (outcome == Outcome::Done)
                return fd;
        }
        closeFd(fd);
        // A stop ends the search, while a failure moves on to the next address.
        if (outcome == Outcome::Stopped)
            return -1;
    }
    outcome = Outcome::Failed;
    return -1;
}

WmPushConnection::Outcome WmPushConnection::waitFor(int fd, short events, std::int64_t deadlineMs)
{
    for (;;) {
        pollfd fds[2] = {{m_stopEvent, POLLIN, 0}, {fd, events, 0}};
        // The remaining time is worked out again for each poll, so a retry after EINTR does not
        // extend the deadline.
        const int ready = ::poll(fds, 2, msUntil(deadlineMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Outcome::Failed;
        // The stop is checked before readiness, so it wins even when the socket is ready too.
        if (fds[0].revents != 0)
            return Outcome::Stopped;
        if (ready == 0)
            return Outcome::Failed; // out of time
        return Outcome::Done;
    }
}

WmPushConnection::Outcome WmPushConnection::sendAll(int fd, const QByteArray& bytes,
                                                    std::int64_t deadlineMs)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // Every write first waits for the socket to be writable, and all writes share one
        // deadline.
        const Outcome ready = waitFor(fd, POLLOUT, deadlineMs);
        if (ready != Outcome::Done)
            return ready;
        const auto written =
            ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return Outcome::Failed;
        if (written > 0)
            sent += written;
    }
    return Outcome::Done;
}

WmPushConnection::Outcome WmPushConnection::readAnswer(int fd, std::int64_t deadlineMs,
                                                       WmPushAnswer& answer)
{
    QByteArray bytes;
    for (;;) {
        // The head is parsed again from all bytes after each read; any body bytes after the head
        // are ignored.
        const WmPushAnswer::Read read = readPushAnswer(bytes, answer);
        if (read == WmPushAnswer::Read::Complete)
            return Outcome::Done;
        if (read == WmPushAnswer::Read::Unreadable)
            return Outcome::Failed;
        const Outcome ready = waitFor(fd, POLLIN, deadlineMs);
        if (ready != Outcome::Done)
            return ready;
        char buffer[4096];
        const auto got = ::recv(fd, buffer, sizeof buffer, 0);
        // If the server closes the connection before the head is complete, the read fails.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return Outcome::Failed;
        if (got > 0)
            bytes.append(buffer, got);
    }
}

} // namespace kelvo
