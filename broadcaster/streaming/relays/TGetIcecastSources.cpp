/*
 * Runs the Icecast 1 console query on a worker thread and delivers its result through the main
 * loop. The object, the thread and the posted completion task share one Shared block by
 * shared_ptr, so the block outlives the object until that task has run. Each blocking step polls
 * an eventfd beside its socket, so stop() wakes the thread at once and joins it. Calls go
 * setOnDone, start, then stop or destruction; start after stop does nothing.
 */
#include "broadcaster/streaming/relays/TGetIcecastSources.h"

#include "broadcaster/streaming/relays/IcecastConsoleReply.h"
#include "broadcaster/streaming/sockets/HostLookup.h"
#include "platform/core/Cp1252.h"
#include "platform/core/MainLoop.h"
#include "platform/core/ThreadName.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvo {

// What the thread and the main thread share; the handler is touched on the
// main thread only.
struct TGetIcecastSources::Shared
{
    MainLoop& mainLoop;
    QString host;
    QString port;
    QString password;
    Timing timing;
    // Created non-blocking and close-on-exec. Once stop() writes to it, nothing reads it back, so
    // it stays readable and every later wait also ends at once.
    int stopEvent = -1;
    std::atomic<bool> stopped = false;
    DoneHandler onDone;

    Shared(MainLoop& loop, QString h, QString p, QString pw, Timing t)
        : mainLoop(loop), host(std::move(h)), port(std::move(p)), password(std::move(pw)),
          timing(t), stopEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }
    ~Shared()
    {
        if (stopEvent >= 0)
            ::close(stopEvent);
    }
};

namespace {

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped to 0, so a passed deadline makes poll return immediately instead of waiting forever
    // on a negative timeout.
    return static_cast<int>(std::max<long long>(left, 0));
}

enum class Wait
{
    Ready,
    Stopped,
    TimedOut
};

Wait waitFor(int stopEvent, int socket, short events, int timeoutMs)
{
    // The stop event is always the first entry; with no socket, only it is polled.
    pollfd fds[2] = {{stopEvent, POLLIN, 0}, {socket, events, 0}};
    for (;;) {
        const int ready = ::poll(fds, socket < 0 ? 1 : 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // A stop is reported even if the socket became ready in the same call. Any other poll
        // failure counts as a timeout.
        if (fds[0].revents != 0)
            return Wait::Stopped;
        return ready > 0 ? Wait::Ready : Wait::TimedOut;
    }
}

using Result = IcecastConsoleReply::Result;

// A connected non-blocking socket, or -1.
int connectTo(const TGetIcecastSources::Timing& timing, int stopEvent, const QString& host,
              int port)
{
    // One deadline covers the host lookup and every connection attempt.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timing.connectMs);
    HostLookup lookup(host, port);
    if (lookup.wait(stopEvent, msUntil(deadline)) != HostLookup::Outcome::Found)
        return -1;
    for (const addrinfo* address = lookup.addresses(); address != nullptr;
         address = address->ai_next) {
        const int fd = ::socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        int error = ::connect(fd, address->ai_addr, address->ai_addrlen) == 0 ? 0 : errno;
        // A non-blocking connect is finished by waiting until the socket can be written and then
        // reading SO_ERROR. If that wait times out or is stopped, ETIMEDOUT stands.
        if (error == EINPROGRESS) {
            error = ETIMEDOUT;
            if (waitFor(stopEvent, fd, POLLOUT, msUntil(deadline)) == Wait::Ready) {
                socklen_t length = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            }
        }
        if (error == 0)
            return fd;
        ::close(fd);
        if (msUntil(deadline) == 0)
            break;
    }
    return -1;
}

bool sendAll(int stopEvent, int fd, const QByteArray& bytes, Clock::time_point deadline)
{
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
        const auto sent =
            ::send(fd, bytes.constData() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (sent > 0) {
            offset += sent;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (waitFor(stopEvent, fd, POLLOUT, msUntil(deadline)) != Wait::Ready)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The conversation after the connection stands; code 0 when stopped.
Result converse(const TGetIcecastSources::Timing& timing, int stopEvent, int fd,
                const QByteArray& password, const std::atomic<bool>& stopped)
{
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(timing.totalMs);
    // The login, the separator lines and the sources command go out as one block under the
    // deadline for the whole conversation.
    if (!sendAll(stopEvent, fd, "ADMIN " + password + "\r\n\r\r\n\r\r\n" + "sources\r\n", deadline))
        return stopped ? Result{} : Result{500, {}};
    IcecastConsoleReply reply;
    bool reading = true;
    while (!stopped && reading && msUntil(deadline) > 0) {
        // Waiting in readMs slices lets the loop recheck stopped and the deadline; a quiet slice
        // just loops.
        const Wait waited =
            waitFor(stopEvent, fd, POLLIN, std::min(timing.readMs, msUntil(deadline)));
        if (waited == Wait::Stopped)
            return {};
        if (waited == Wait::TimedOut)
            continue;
        char buffer[4096];
        const auto received = ::recv(fd, buffer, sizeof buffer, 0);
        if (received < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // Zero bytes means the console closed; a failure other than EAGAIN or EINTR is treated the
        // same way.
        if (received <= 0) {
            reply.hungUp();
            break;
        }
        reading = reply.take(buffer, received);
    }
    if (stopped)
        return {};
    // Leaving by the deadline without the closing line gives 501.
    return reply.result();
}

Result conversation(TGetIcecastSources::Timing timing, int stopEvent, const QString& host,
                    const QString& portText, const QString& password,
                    const std::atomic<bool>& stopped)
{
    bool isNumber = false;
    int port = portText.trimmed().toInt(&isNumber);
    // A port that is no number, such as "abc", falls back to 8000. A number outside 1 to 65535,
    // such as 70000, skips connecting and yields 404 quoting the port text as typed.
    if (!isNumber)
        port = 8000;
    const int fd = port > 0 && port <= 65535 ? connectTo(timing, stopEvent, host, port) : -1;
    if (fd < 0) {
        if (stopped)
            return {};
        return {404,
                cp1252::encode(QStringLiteral("Unable to connect to %1:%2").arg(host, portText))};
    }
    // The password and the returned text travel as CP-1252 bytes; start decodes the text back.
    Result result = converse(timing, stopEvent, fd, cp1252::encode(password), stopped);
    ::close(fd);
    if (result.code == 500 && result.text.isEmpty())
        result.text = "Unknown error occured while getting ICEcast statistics";
    return result;
}

} // namespace

TGetIcecastSources::TGetIcecastSources(MainLoop& mainLoop, QString host, QString port,
                                       QString password, Timing timing)
    : m_shared(std::make_shared<Shared>(mainLoop, std::move(host), std::move(port),
                                        std::move(password), timing))
{
}

TGetIcecastSources::~TGetIcecastSources()
{
    stop();
}

void TGetIcecastSources::setOnDone(DoneHandler handler)
{
    m_shared->onDone = std::move(handler);
}

void TGetIcecastSources::start()
{
    // A query that is running or already stopped is not started again.
    if (m_thread.joinable() || m_shared->stopped)
        return;
    m_thread = std::thread([shared = m_shared] {
        nameCurrentThread(QStringLiteral("relay-icecast1"));
        const Result result = conversation(shared->timing, shared->stopEvent, shared->host,
                                           shared->port, shared->password, shared->stopped);
        // Code 0 means stopped, so nothing is posted.
        if (result.code == 0 || shared->stopped)
            return;
        const QString text = cp1252::decode(result.text);
        shared->mainLoop.post([shared, code = result.code, text] {
            if (shared->stopped || !shared->onDone)
                return;
            // The handler is moved out and cleared before it is called, so it runs at most once.
            const DoneHandler handler = std::move(shared->onDone);
            shared->onDone = nullptr;
            handler(code, text);
        });
    });
}

void TGetIcecastSources::stop()
{
    m_shared->stopped = true;
    m_shared->onDone = nullptr;
    const std::uint64_t one = 1;
    // Writing 1 makes the eventfd readable, which wakes the thread's current poll.
    [[maybe_unused]] const auto written = ::write(m_shared->stopEvent, &one, sizeof one);
    // Every wait of the thread watches the stop event: it ends at once.
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace kelvo
