#pragma once

#include "broadcaster/streaming/sockets/ConnectionEnd.h"
#include "broadcaster/streaming/sockets/ISocketThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace kelvo {

// Connections whose streamer has let go of them while they end in order:
// each socket thread writes what it still holds and waits for the server's
// end on its own, and is cut when its time is up. A stop therefore waits
// for no server, and any number of stalled servers cost one time-out
// together. Only this object's end waits for them: for all at once.
class ClosingConnections
{
public:
    ClosingConnections() = default;
    // Returns once every connection has ended or had its time.
    ~ClosingConnections();
    ClosingConnections(const ClosingConnections&) = delete;
    ClosingConnections& operator=(const ClosingConnections&) = delete;

    // Lets the socket end its connection in order within timeoutMs from now;
    // the result says when it has ended.
    std::shared_ptr<const ConnectionEnd> adopt(std::unique_ptr<ISocketThread> socket,
                                               int timeoutMs);
    // How many connections are still ending.
    int count() const;

private:
    struct Closing
    {
        std::unique_ptr<ISocketThread> socket;
        std::chrono::steady_clock::time_point deadline;
        std::shared_ptr<ConnectionEnd> end;
    };

    // Takes the connections in the order they came, so each waits no longer
    // than its own time.
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Closing> m_closing;
    bool m_quit = false;
    // Started with the first connection.
    std::thread m_thread;
};

} // namespace kelvo
