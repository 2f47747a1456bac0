#include "testsupport/LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvo::test {

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

LoopbackListener::LoopbackListener(int backlog, int receiveBuffer)
{
    // SO_RCVBUF is set on the listening socket before listen, so the sockets it accepts get the
    // same size.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    if (m_fd >= 0 && receiveBuffer > 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, backlog) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    // Port 0 asked the kernel for any free port; the one it chose is read back here.
    socklen_t length = sizeof address;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    close();
}

int LoopbackListener::accept(int timeoutMs)
{
    pollfd waitFor{m_fd, POLLIN, 0};
    // A time-out (0) and an error (-1) both count as nobody arriving, and accept4 is not called.
    if (::poll(&waitFor, 1, timeoutMs) != 1)
        return -1;
    return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

void LoopbackListener::close()
{
    closeFd(m_fd);
    m_fd = -1;
}

// filler is built after listener because it is declared after it; its connection sits in the
// backlog-0 queue and is never accepted.
NeverAccepting::NeverAccepting() : filler(connectTo(listener.port())) {}

NeverAccepting::~NeverAccepting()
{
    closeFd(filler);
}

// The listener closes when it leaves scope, so the returned port was free a moment ago and now has
// nobody listening.
int closedPort()
{
    LoopbackListener listener;
    return listener.port();
}

QByteArray readExactly(int fd, int count, int timeoutMs)
{
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() < count) {
        pollfd waitFor{fd, POLLIN, 0};
        if (::poll(&waitFor, 1, timeoutMs) != 1)
            break;
        const auto got =
            ::recv(fd, buffer, std::min<qsizetype>(sizeof buffer, count - bytes.size()), 0);
        // 0 means the peer closed and a negative value an error; either way the bytes so far are
        // returned, possibly fewer than count.
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE;
        // a partial send just advances offset and the loop sends the rest.
        const auto sent =
            ::send(fd, bytes.constData() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (sent <= 0)
            throw std::runtime_error("peer write failed");
        offset += sent;
    }
}

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to 127.0.0.1");
    return fd;
}

void closeFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace kelvo::test
