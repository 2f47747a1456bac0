#pragma once

#include "testsupport/LoopbackPeer.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kelvo::test {

// An HTTP server on 127.0.0.1 that records each request whole (head and body)
// and answers it with the raw bytes the test's handler returns; no answer
// keeps the connection open until the server stops.
class HttpTestServer
{
public:
    using Handler = std::function<std::optional<QByteArray>(const QByteArray& request)>;

    explicit HttpTestServer(Handler handler);
    ~HttpTestServer();

    int port() const { return m_listener.port(); }
    QList<QByteArray> requests() const;

private:
    void serve();

    Handler m_handler;
    LoopbackListener m_listener;
    std::atomic<bool> m_stopping = false;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_requests;
    QList<int> m_held;
    std::thread m_thread;
};

} // namespace kelvo::test
