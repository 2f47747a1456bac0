/*
 * Records one source connection on a thread that the constructor starts: it reads the login a byte
 * at a time up to the blank line, answers 200 OK and keeps the rest. ended(), which the destructor
 * also runs, joins that thread before returning the bytes.
 */
#include "testsupport/peers/SourceRecorder.h"

namespace kelvo::test {

SourceRecorder::SourceRecorder(int patienceMs)
{
    m_thread = std::thread([this, patienceMs] {
        const int peer = m_listener.accept(patienceMs);
        if (peer < 0)
            return;
        QByteArray login;
        while (!login.contains("\r\n\r\n")) {
            const QByteArray more = readExactly(peer, 1, patienceMs);
            if (more.isEmpty())
                break;
            login += more;
        }
        writeAll(peer, "HTTP/1.0 200 OK\r\n\r\n");
        m_stream = readExactly(peer, 1 << 26, patienceMs);
        closeFd(peer);
    });
}

SourceRecorder::~SourceRecorder()
{
    ended();
}

QByteArray SourceRecorder::ended()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_stream;
}

} // namespace kelvo::test
