#include "testsupport/peers/HttpTestServer.h"

#include <sys/socket.h>

namespace kelvo::test {

namespace {

QByteArray readRequest(int fd)
{
    QByteArray request;
    qsizetype headEnd = -1;
    while (headEnd < 0) {
        const QByteArray more = readExactly(fd, 1, 5000);
        if (more.isEmpty())
            return request;
        request += more;
        headEnd = request.indexOf("\r\n\r\n");
    }
    qsizetype bodyLength = 0;
    for (const QByteArray& line : request.left(headEnd).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            bodyLength = line.mid(15).trimmed().toLongLong();
    }
    return request + readExactly(fd, static_cast<int>(bodyLength), 5000);
}

} // namespace

HttpTestServer::HttpTestServer(Handler handler)
    : m_handler(std::move(handler)), m_thread([this] { serve(); })
{
}

HttpTestServer::~HttpTestServer()
{
    m_stopping = true;
    m_thread.join();
    for (int fd : m_held)
        closeFd(fd);
}

QList<QByteArray> HttpTestServer::requests() const
{
    std::lock_guard lock(m_mutex);
    // A list of its own: a shared one would be grown by the serving thread
    // while the caller's copy still held it.
    return QList<QByteArray>(m_requests.cbegin(), m_requests.cend());
}

void HttpTestServer::serve()
{
    while (!m_stopping) {
        const int fd = m_listener.accept(50);
        if (fd < 0)
            continue;
        const QByteArray request = readRequest(fd);
        {
            std::lock_guard lock(m_mutex);
            m_requests << request;
        }
        const std::optional<QByteArray> answer = m_handler(request);
        if (!answer) {
            m_held << fd;
            continue;
        }
        try {
            writeAll(fd, *answer);
        } catch (const std::exception&) {
            // The client gave up first (its answer cap); nothing more to say.
        }
        ::shutdown(fd, SHUT_WR);
        readExactly(fd, 1, 2000);
        closeFd(fd);
    }
}

} // namespace kelvo::test
