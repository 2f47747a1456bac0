/*
 * Runs one TCP client connection on its own thread. run() checks the port, waits for an earlier
 * connection's end, and resolves and connects within the connect time-out. It then loops: it
 * writes send-queue chunks, reads into the receive queue while enabled, and sleeps in poll on the
 * stop event, the wake event and the socket. The owner's calls take m_mutex and reach the thread
 * through shared fields, the stop eventfd (stop, close) and the wake eventfd (finish, receive
 * enabling, send queue). The thread ends in markEnded, which runs any callback given to finish().
 */
#include "broadcaster/streaming/sockets/SocketThread.h"

#include "broadcaster/streaming/sockets/HostLookup.h"
#include "platform/core/Error.h"
#include "platform/core/ThreadName.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <linux/sockios.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace kelvo {

namespace {

QString errnoText(int code)
{
    return QString::fromStdString(std::generic_category().message(code));
}

// Adds one to the eventfd's counter, which keeps it readable until drained; the write result is
// ignored.
void signalEvent(int eventFd)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(eventFd, &one, sizeof one);
}

// Reading resets the counter to zero; on an empty counter the nonblocking read fails and is
// ignored.
void drainEvent(int eventFd)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(eventFd, &count, sizeof count);
}

// What is left of the time to a deadline, none when it has passed.
int msUntil(std::chrono::steady_clock::time_point deadline)
{
    // Example: a deadline 250 ms ahead gives 250, and one already passed gives 0. Zero makes poll
    // return at once, where a negative value would block.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    return static_cast<int>(std::max<long long>(left, 0));
}

} // namespace

SocketThread::SocketThread(int connectTimeoutMs) : m_connectTimeoutMs(connectTimeoutMs)
{
    m_stopEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_wakeEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // If either eventfd failed, both are closed (closing -1 just fails) and the constructor
    // throws.
    if (m_stopEvent < 0 || m_wakeEvent < 0) {
        const int code = errno;
        ::close(m_stopEvent);
        ::close(m_wakeEvent);
        throw Error(QStringLiteral("Socket: ") + errnoText(code));
    }
    // The wake event goes to the send queue, so queued bytes can wake a sleeping thread.
    m_sendQueue.setReadableEvent(m_wakeEvent);
}

SocketThread::~SocketThread()
{
    // The thread is stopped and joined first, because it polls the eventfds closed next.
    close();
    ::close(m_stopEvent);
    ::close(m_wakeEvent);
}

void SocketThread::setName(const QString& name)
{
    std::lock_guard lock(m_mutex);
    m_name = name.toStdString();
}

void SocketThread::connect(const QString& host, const QString& port)
{
    std::lock_guard lock(m_mutex);
    // Each object runs one thread: while one is joinable, a second connect throws.
    if (m_thread.joinable())
        throw Error(QStringLiteral("Socket: already connected"));
    m_host = host.toStdString();
    m_port = port.toStdString();
    // Connecting is entered before the thread starts, so the owner sees it at once.
    enterState(kConnecting);
    m_thread = std::thread([this] { run(); });
}

void SocketThread::connectAfter(std::shared_ptr<const ConnectionEnd> earlier)
{
    std::lock_guard lock(m_mutex);
    m_earlier = std::move(earlier);
}

// Blocks without a time limit until the earlier end's descriptor is readable or a stop comes. It
// returns true with no earlier end, or when the end came first.
bool SocketThread::awaitEarlier()
{
    std::shared_ptr<const ConnectionEnd> earlier;
    {
        std::lock_guard lock(m_mutex);
        earlier = m_earlier;
    }
    if (!earlier)
        return true;
    pollfd fds[2] = {{m_stopEvent, POLLIN, 0}, {earlier->fd(), POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
        if (errno != EINTR)
            throw Error(errnoText(errno));
    }
    return fds[0].revents == 0 && !stopRequested();
}

// The state turns closed at once, while the thread may still be running until it sees the event or
// the flag.
void SocketThread::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopRequested = true;
    signalEvent(m_stopEvent);
    enterState(kClosed);
}

void SocketThread::close()
{
    {
        std::lock_guard lock(m_mutex);
        stop();
        m_sendQueue.clear();
        m_receiveQueue.clear();
    }
    // The join happens outside the lock because the ending thread takes m_mutex in markEnded.
    if (m_thread.joinable())
        m_thread.join();
}

void SocketThread::finish(std::function<void()> ended)
{
    {
        std::lock_guard lock(m_mutex);
        m_finishRequested = true;
        // Readable now, the last bytes wake the thread as well.
        m_sendQueue.flush();
        signalEvent(m_wakeEvent);
        // m_ended is read under the lock that markEnded sets it under. So the callback is either
        // stored for markEnded or called below, and never both.
        if (m_thread.joinable() && !m_ended) {
            m_onEnded = std::move(ended);
            return;
        }
    }
    // The callback is called outside the lock so that it may take locks of its own.
    if (ended)
        ended();
}

// A thread that never started counts as ended; the predicate guards against spurious wakeups.
bool SocketThread::waitEnded(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
        return true;
    return m_endedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [this] { return m_ended; });
}

bool SocketThread::finishRequested() const
{
    std::lock_guard lock(m_mutex);
    return m_finishRequested;
}

// Shutting the write side lets the server see the end after the bytes already sent. Incoming data
// is then read and discarded until the server closes (recv returns 0), recv fails, or a stop
// comes, with no time limit of its own.
void SocketThread::endInOrder()
{
    ::shutdown(m_socket, SHUT_WR);
    char discarded[1024];
    while (waitFor(POLLIN, -1) == Wait::Ready) {
        const auto received = ::recv(m_socket, discarded, sizeof discarded, MSG_DONTWAIT);
        if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

std::uint8_t SocketThread::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

std::vector<std::uint8_t> SocketThread::takeStateChanges()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_stateChanges, {});
}

// Every caller shown holds m_mutex; a repeat of the current state is dropped.
void SocketThread::enterState(std::uint8_t state)
{
    // The states only move forward, so the list holds at most three.
    if (state == m_state)
        return;
    m_state = state;
    m_stateChanges.push_back(state);
}

int SocketThread::errorCode() const
{
    std::lock_guard lock(m_mutex);
    return m_errorCode;
}

QString SocketThread::errorText() const
{
    std::lock_guard lock(m_mutex);
    return QString::fromStdString(m_errorText);
}

QString SocketThread::errorOperation() const
{
    std::lock_guard lock(m_mutex);
    return QString::fromStdString(m_errorOperation);
}

std::int64_t SocketThread::bytesWritten() const
{
    std::lock_guard lock(m_mutex);
    return m_bytesWritten;
}

std::int64_t SocketThread::bytesAcknowledged() const
{
    std::lock_guard lock(m_mutex);
    return m_bytesAcknowledged;
}

bool SocketThread::peerClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_peerClosed;
}

// Example: with 10000 bytes written and 1500 still queued, acknowledged becomes 8500. std::max
// keeps the figure from going back, and a true result makes the sleep refresh it.
bool SocketThread::noteUnacknowledged()
{
    // Bytes the kernel took but the peer did not acknowledge, whether sent
    // or still waiting for room in the peer's window.
    int queued = 0;
    if (m_socket < 0 || ::ioctl(m_socket, SIOCOUTQ, &queued) != 0)
        return false;
    // Only this thread writes, so the count and the queue belong together.
    std::lock_guard lock(m_mutex);
    m_bytesAcknowledged = std::max(m_bytesAcknowledged, m_bytesWritten - queued);
    return queued > 0;
}

void SocketThread::setReceiveEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_receiveEnabled = enabled;
    // The login was accepted after the server had already hung up.
    if (!enabled && m_peerClosed)
        enterState(kClosed);
    // A sleeping thread starts watching the socket for replies.
    if (enabled)
        signalEvent(m_wakeEvent);
}

// Reading pauses once the receive queue holds kReceiveLimit bytes, until the owner drains it.
bool SocketThread::receiving() const
{
    std::lock_guard lock(m_mutex);
    return m_receiveEnabled && m_receiveQueue.readableSize() < kReceiveLimit;
}

void SocketThread::recordError(int code, const QString& text, const QString& operation)
{
    std::lock_guard lock(m_mutex);
    m_errorCode = code;
    m_errorText = text.toStdString();
    m_errorOperation = operation.toStdString();
}

void SocketThread::run()
{
    // A batch thread gets its fair share but does not preempt the thread
    // that woke it: the encoding finishes its block before the bytes go,
    // instead of being switched out and back in for each stream.
    const sched_param batch{};
    ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &batch);
    // Any exception, from a bad port to a failed poll, is recorded as kOtherFailure and ends the
    // thread through the same two steps below.
    try {
        QString host, portText;
        {
            std::lock_guard lock(m_mutex);
            nameCurrentThread(QString::fromStdString(m_name));
            host = QString::fromStdString(m_host);
            portText = QString::fromStdString(m_port);
        }
        bool isNumber = false;
        const int port = portText.toInt(&isNumber);
        // Only ports 1 to 65535 are accepted.
        if (!isNumber || port <= 0 || port > 65535)
            throw Error(QStringLiteral("Invalid port: ") + portText);

        // If waiting for the earlier end or connecting fails, the loop is skipped and the thread
        // goes straight to closing.
        if (awaitEarlier() && connectSocket(host, port)) {
            while (!stopRequested()) {
                bool busy = false;
                const QByteArray chunk = m_sendQueue.takeChunk();
                // Stop is checked again before each step because the owner may stop the thread
                // between them.
                if (!chunk.isEmpty() && !stopRequested()) {
                    if (!writeChunk(chunk))
                        break;
                    busy = true;
                }
                if (receiving() && !stopRequested()) {
                    const Read read = readOnce();
                    if (read == Read::PeerClosed)
                        break;
                    busy = busy || read == Read::Data;
                }
                const bool unacknowledged = noteUnacknowledged();
                // The connection ends in order only after an idle round with an empty send queue,
                // so bytes queued before finish() are written first.
                if (!busy && m_sendQueue.readableSize() == 0 && finishRequested()) {
                    endInOrder();
                    break;
                }
                // After a busy round the loop runs again at once, without sleeping.
                if (!busy && !stopRequested())
                    sleepUntilWork(unacknowledged);
            }
        }
    } catch (const std::exception& failure) {
        recordError(kOtherFailure, QString::fromUtf8(failure.what()),
                    QStringLiteral("IndyThreadSock.Execute"));
    }
    // The descriptor is closed before markEnded, so the connection's end is reported only once the
    // socket is gone.
    closeDescriptor();
    markEnded();
}

void SocketThread::markEnded()
{
    std::function<void()> onEnded;
    {
        std::lock_guard lock(m_mutex);
        // A server that hangs up while its owner still reads the login
        // replies leaves the state as it is: the owner reads the refusal and
        // its login time-out decides. Every other end is final, so the owner
        // can reconnect.
        if (!(m_peerClosed && m_receiveEnabled))
            enterState(kClosed);
        // Setting m_ended and notifying wakes waitEnded. Moving the callback out ensures it runs
        // only once.
        m_ended = true;
        m_endedChanged.notify_all();
        onEnded = std::move(m_onEnded);
    }
    // Outside the lock: the owner's call may take locks of its own.
    if (onEnded)
        onEnded();
}

void SocketThread::sleepUntilWork(bool unacknowledged)
{
    // Drained before the queue is looked at, so bytes queued after the look
    // leave the event signalled and the poll returns at once.
    drainEvent(m_wakeEvent);
    // A pending finish returns at once, so the next round reaches the end-in-order check.
    if (m_sendQueue.readableSize() > 0 || finishRequested())
        return;
    bool reading = false;
    bool queueFull = false;
    {
        std::lock_guard lock(m_mutex);
        reading = m_receiveEnabled && m_receiveQueue.readableSize() < kReceiveLimit;
        queueFull = m_receiveEnabled && !reading;
    }
    // Unacknowledged bytes make the poll wake after kAcknowledgeRefreshMs so the count stays
    // fresh. A full receive queue makes it recheck after kReceiveFullWaitMs. Otherwise only an
    // event ends the wait.
    int timeoutMs = unacknowledged ? kAcknowledgeRefreshMs : -1;
    if (queueFull)
        timeoutMs = kReceiveFullWaitMs;
    // A socket not read from is left out: its hang-up would end every poll
    // at once, and the next write reports it anyway.
    pollfd fds[3] = {
        {m_stopEvent, POLLIN, 0}, {m_wakeEvent, POLLIN, 0}, {reading ? m_socket : -1, POLLIN, 0}};
    // A poll interrupted by a signal simply returns, and the loop runs again.
    if (::poll(fds, 3, timeoutMs) < 0 && errno != EINTR)
        throw Error(errnoText(errno));
}

SocketThread::Wait SocketThread::waitFor(short events, int timeoutMs)
{
    pollfd fds[2] = {{m_stopEvent, POLLIN, 0}, {m_socket, events, 0}};
    // With no socket events only the stop event is watched. A stop counts even when the socket is
    // ready too.
    const nfds_t count = events != 0 ? 2 : 1;
    for (;;) {
        const int ready = ::poll(fds, count, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            throw Error(errnoText(errno));
        if (fds[0].revents != 0 || stopRequested())
            return Wait::Stopped;
        return ready == 0 ? Wait::TimedOut : Wait::Ready;
    }
}

bool SocketThread::connectSocket(const QString& host, int port)
{
    // The lookup and every address attempt share one deadline. Example: with a 5000 ms time-out
    // and a 1200 ms lookup, the connects have 3800 ms left.
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_connectTimeoutMs);
    HostLookup lookup(host, port);
    int lastError = 0;
    if (!awaitLookup(lookup, deadline, lastError))
        return false;
    // A lookup that timed out skips connecting and is reported as a Connect error with ETIMEDOUT.
    if (lastError != ETIMEDOUT)
        lastError = connectToAny(lookup.addresses(), deadline);

    std::lock_guard lock(m_mutex);
    // A stop during lookup or connect ends quietly, without recording an error.
    if (stopRequested())
        return false;
    if (lastError != 0) {
        recordError(lastError, errnoText(lastError), QStringLiteral("Connect"));
        // A failure stops the thread, so the owner sees the closed state and the error.
        stop();
        return false;
    }
    enterState(kConnected);
    return true;
}

bool SocketThread::awaitLookup(HostLookup& lookup, Deadline deadline, int& lastError)
{
    switch (lookup.wait(m_stopEvent, msUntil(deadline))) {
    case HostLookup::Outcome::Found:
        break;
    case HostLookup::Outcome::Stopped:
        return false;
    case HostLookup::Outcome::TimedOut:
        lastError = ETIMEDOUT;
        break;
    case HostLookup::Outcome::Failed:
        recordError(kOtherFailure, lookup.errorText(), QStringLiteral("Connect"));
        stop();
        return false;
    }
    return true;
}

int SocketThread::connectToAny(const addrinfo* addresses, Deadline deadline)
{
    int lastError = 0;
    // Addresses are tried in order until one connects, a stop comes, or the deadline passes; a
    // socket() failure moves on to the next address.
    for (const addrinfo* address = addresses;
         lastError != ETIMEDOUT && address != nullptr && !stopRequested();
         address = address->ai_next) {
        m_socket = ::socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_socket < 0) {
            lastError = errno;
            continue;
        }
        bool stopped = false;
        lastError = connectAddress(*address, deadline, stopped);
        if (lastError == 0 || stopped)
            break;
        closeDescriptor();
    }
    // An empty address list leaves no socket and reports EHOSTUNREACH.
    if (lastError == 0 && m_socket < 0)
        lastError = EHOSTUNREACH;
    return lastError;
}

int SocketThread::connectAddress(const addrinfo& address, Deadline deadline, bool& stopped)
{
    // The connect is nonblocking: EINPROGRESS waits for writability, and SO_ERROR then gives the
    // result, 0 on success.
    if (::connect(m_socket, address.ai_addr, address.ai_addrlen) == 0)
        return 0;
    int error = errno;
    if (error != EINPROGRESS)
        return error;
    const Wait waited = waitFor(POLLOUT, msUntil(deadline));
    if (waited == Wait::Stopped) {
        stopped = true;
        // On a stop the socket is kept and EINPROGRESS is returned; the caller breaks out of its
        // loop, and connectSocket returns false.
        return error;
    }
    if (waited == Wait::TimedOut)
        return ETIMEDOUT;
    socklen_t length = sizeof error;
    ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length);
    return error;
}

// Loops until the whole chunk is sent. MSG_NOSIGNAL turns a closed peer into EPIPE instead of a
// signal. A full socket buffer waits at most kWriteWaitMs before retrying.
bool SocketThread::writeChunk(const QByteArray& chunk)
{
    qsizetype offset = 0;
    while (offset < chunk.size()) {
        const auto sent =
            ::send(m_socket, chunk.constData() + offset, chunk.size() - offset, MSG_NOSIGNAL);
        if (sent > 0) {
            offset += sent;
            std::lock_guard lock(m_mutex);
            m_bytesWritten += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The owner judges a peer that takes nothing by what it
            // acknowledges, so that figure stays fresh while we wait.
            noteUnacknowledged();
            if (waitFor(POLLOUT, kWriteWaitMs) == Wait::Stopped)
                return false;
            continue;
        }
        // send returning 0 is treated as EPIPE.
        const int code = sent < 0 ? errno : EPIPE;
        recordError(code, errnoText(code), QStringLiteral("Indy Send"));
        stop();
        return false;
    }
    return true;
}

SocketThread::Read SocketThread::readOnce()
{
    char buffer[1024];
    // At most 1024 bytes are read per round, so writing goes on between reads.
    const auto received = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received > 0) {
        std::lock_guard lock(m_mutex);
        m_receiveQueue.write(buffer, received);
        return Read::Data;
    }
    if (received == 0) {
        std::lock_guard lock(m_mutex);
        recordError(kOtherFailure, QStringLiteral("Server closed the connection"),
                    QStringLiteral("IndyThreadSock.Execute"));
        m_peerClosed = true;
        // The state is left as it is here; markEnded decides it once run() breaks out of its loop.
        return Read::PeerClosed;
    }
    const int code = errno;
    if (code == EAGAIN || code == EWOULDBLOCK || code == EINTR)
        return Read::Nothing;
    recordError(code, errnoText(code), QStringLiteral("Read"));
    // A reply the server sent before failing must still reach the owner.
    m_receiveQueue.flush();
    // When the failed read leaves bytes queued, the thread is not stopped, so the owner can still
    // read the reply.
    if (m_receiveQueue.readableSize() == 0)
        stop();
    return Read::Nothing;
}

void SocketThread::closeDescriptor()
{
    if (m_socket >= 0) {
        ::close(m_socket);
        // -1 marks that there is no socket, so a second call and noteUnacknowledged do nothing.
        m_socket = -1;
    }
}

} // namespace kelvo
