/*
 * Runs a loopback HTTP server on its own thread for push-output tests. run accepts one connection
 * at a time and passes it to serve, which reads the request head and dispatches on Content-Type. A
 * set-up body is read to its Content-Length and answered as the options say. A push start is
 * decoded from chunked transfer encoding into MMS-over-HTTP chunks by readStream. Recorded results
 * live under m_mutex, so the test thread's getters can read them while the server thread writes.
 * Each read polls in 50 ms steps and gives up after kPatience, so the destructor's join returns.
 */
#include "platform/winmedia/tests/FakePushServer.h"

#include "testsupport/LoopbackPeer.h"

#include <QList>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvo::test {

namespace {

using Clock = std::chrono::steady_clock;
// The limit for each stage of reading, not for the whole connection.
constexpr auto kPatience = std::chrono::seconds(10);

// Reads what is there within the time left; false when the peer closed or time ran out.
bool readSome(int fd, QByteArray& bytes, Clock::time_point deadline, const std::atomic<bool>& stop)
{
    // Polling in 50 ms steps lets a stop be noticed. One successful recv returns true even if
    // short, so callers loop until they have enough.
    while (!stop && Clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 50) != 1)
            continue;
        char buffer[65536];
        const auto got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        bytes.append(buffer, got);
        return true;
    }
    return false;
}

QByteArray headerValue(const QByteArray& head, const QByteArray& name)
{
    // Splitting on '\n' leaves '\r', which trimmed removes. Only the line's name is lowered, so
    // callers pass a lower-case name; the first match wins, and an absent header gives empty.
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QByteArray statusLine(int status)
{
    switch (status) {
    case 200:
        return "200 OK";
    case 204:
        return "204 No Content";
    case 401:
        return "401 Unauthorized";
    case 404:
        return "404 Not Found";
    default:
        // Any other code, such as 503, becomes "503 Failed".
        return QByteArray::number(status) + " Failed";
    }
}

} // namespace

FakePushServer::FakePushServer(Options options)
    : m_options(std::move(options)), m_holding(m_options.holdAccepts)
{
    // The zeroed address has port 0, so the kernel picks a free one, read back by getsockname
    // before the thread starts.
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 8) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The thread starts last, so run finds the socket bound and listening.
    m_thread = std::thread([this] { run(); });
}

FakePushServer::~FakePushServer()
{
    // join waits for run to see the flag within about one 50 ms poll; the listening socket closes
    // only afterwards, so the thread never polls a closed descriptor.
    m_stop = true;
    m_thread.join();
    ::close(m_listenFd);
}

std::vector<FakePushServer::Request> FakePushServer::setups() const
{
    std::lock_guard lock(m_mutex);
    return m_setups;
}

std::vector<FakePushServer::Request> FakePushServer::streams() const
{
    std::lock_guard lock(m_mutex);
    return m_streams;
}

std::vector<MmshChunk> FakePushServer::chunks() const
{
    std::lock_guard lock(m_mutex);
    return m_chunks;
}

bool FakePushServer::streamEnded() const
{
    std::lock_guard lock(m_mutex);
    return m_streamEnded;
}

bool FakePushServer::streamStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_streamStarted;
}

void FakePushServer::run()
{
    while (!m_stop) {
        // While holding, clients wait unaccepted in the listen backlog of 8.
        if (m_holding) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        pollfd wait{m_listenFd, POLLIN, 0};
        if (::poll(&wait, 1, 50) != 1)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            // Served inline, so a second client waits until the first is closed.
            serve(fd);
            ::close(fd);
        }
    }
}

void FakePushServer::serve(int fd)
{
    const auto deadline = Clock::now() + kPatience;
    QByteArray bytes;
    while (!bytes.contains("\r\n\r\n")) {
        if (!readSome(fd, bytes, deadline, m_stop))
            return;
    }
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    Request request;
    // The head keeps the CRLF ending its last header line; the body may already hold bytes that
    // came with the head.
    request.head = bytes.left(headEnd + 2);
    request.body = bytes.mid(headEnd + 4);
    const QByteArray type = headerValue(request.head, "content-type");

    if (type == "application/x-wms-pushsetup") {
        // A missing Content-Length reads as 0, and no body is waited for.
        const qsizetype length = headerValue(request.head, "content-length").toLongLong();
        while (request.body.size() < length) {
            if (!readSome(fd, request.body, deadline, m_stop))
                return;
        }
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the answer, so a client that got its reply can rely on the test
            // seeing the request.
            m_setups.push_back(request);
        }
        const QByteArray login = "Basic " + (m_options.user + ':' + m_options.password).toBase64();
        QByteArray answer;
        // The login must equal "Basic " plus base64 of user:password exactly; for example, user a
        // and password b need "Basic YTpi". With no user, any request passes.
        if (!m_options.user.isEmpty() && headerValue(request.head, "authorization") != login)
            answer =
                "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"kelvo-test\"\r\n";
        else if (m_options.setupStatus / 100 != 2)
            answer = "HTTP/1.1 " + statusLine(m_options.setupStatus) + "\r\n";
        else
            answer = "HTTP/1.1 " + statusLine(m_options.setupStatus) +
                     "\r\nSet-Cookie: push-id=42; path=/\r\n";
        writeAll(fd, answer + "Content-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    if (type == "application/x-wms-pushstart") {
        {
            std::lock_guard lock(m_mutex);
            // A new stream drops the previous stream's chunks, so chunks() always describes the
            // latest stream.
            m_chunks.clear();
            m_streamEnded = false;
            m_streamStarted = true;
        }
        const bool ended = readStream(fd, request);
        {
            std::lock_guard lock(m_mutex);
            m_streams.push_back(request);
            m_streamEnded = ended;
        }
        // Answered only once all is noted, so the sink's end means the test can look.
        if (ended && m_options.answerTheEnd)
            writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        if (ended && !m_options.answerTheEnd) {
            QByteArray ignored;
            readSome(fd, ignored, Clock::now() + kPatience, m_stop); // holds the line open
        }
        return;
    }
    // Any other content type gets 400.
    writeAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
}

bool FakePushServer::readStream(int fd, Request& request)
{
    // A live stream may take long; each piece of it may not.
    QByteArray raw = request.body;
    // body is refilled with decoded data, while raw holds bytes not yet decoded.
    request.body.clear();
    QByteArray framed;
    for (;;) {
        // One chunk of the transfer encoding: its size line, the bytes, CR LF.
        const qsizetype lineEnd = raw.indexOf("\r\n");
        bool ok = false;
        // The size line is hex; without a CRLF the line is incomplete, and more is read.
        const qsizetype size = lineEnd < 0 ? -1 : raw.left(lineEnd).toLongLong(&ok, 16);
        if (lineEnd >= 0 && !ok)
            return false;
        // A whole chunk is its size line, CRLF, size bytes and CRLF: for "1a", 2 + 2 + 26 + 2 = 32
        // bytes.
        if (lineEnd >= 0 && raw.size() >= lineEnd + 2 + size + 2) {
            const QByteArray piece = raw.mid(lineEnd + 2, size);
            raw.remove(0, lineEnd + 2 + size + 2);
            // The zero-size chunk ends the stream; anything after it is not read.
            if (size == 0)
                return true;
            request.body += piece;
            framed += piece;
            std::vector<MmshChunk> taken;
            // framed keeps a torn MMS-over-HTTP chunk across transfer chunks until the rest
            // arrives.
            if (!takeMmshChunks(framed, taken))
                return false;
            std::lock_guard lock(m_mutex);
            m_chunks.insert(m_chunks.end(), taken.begin(), taken.end());
            // The count covers every chunk of this stream so far; returning false ends serve,
            // which closes the socket.
            if (m_options.closeAfterChunks >= 0 &&
                static_cast<int>(m_chunks.size()) >= m_options.closeAfterChunks)
                return false; // hangs up in the middle of the stream
            continue;
        }
        // Each wait for more bytes gets a fresh kPatience, so a long stream is fine as long as it
        // keeps arriving.
        if (!readSome(fd, raw, Clock::now() + kPatience, m_stop))
            return false;
    }
}

} // namespace kelvo::test
