#pragma once

#include <QByteArray>

namespace kelvo::test {

// A listening TCP socket on 127.0.0.1 that a test drives by hand. Every wait
// is bounded.
class LoopbackListener
{
public:
    // A receive buffer size other than 0 is given to every accepted socket,
    // so a peer that stops reading makes the sender wait soon.
    explicit LoopbackListener(int backlog = 16, int receiveBuffer = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return m_port; }
    // The connected descriptor, or -1 when nobody came in time.
    int accept(int timeoutMs = 10000);
    void close();

private:
    int m_fd = -1;
    int m_port = 0;
};

// A listener whose accept queue is full: further connects stay pending.
struct NeverAccepting
{
    NeverAccepting();
    ~NeverAccepting();
    LoopbackListener listener{0};
    int filler = -1;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

// Reads until `count` bytes arrived, the peer closed or the time ran out.
QByteArray readExactly(int fd, int count, int timeoutMs = 10000);
void writeAll(int fd, const QByteArray& bytes);
// Connects a plain blocking client socket.
int connectTo(int port);
void closeFd(int fd);

} // namespace kelvo::test
