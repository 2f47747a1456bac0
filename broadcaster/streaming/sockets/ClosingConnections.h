#pragma once

#include "broadcaster/streaming/sockets/ConnectionEnd.h"
#include "broadcaster/streaming/sockets/ISocketThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kelvo {

// Connections whose streamer has let go of them while they end in order:
// each socket thread writes what it still holds and waits for the server's
// end on its own, and is cut when its time is up. A stop therefore waits
// for no server, and any number of stalled servers cost one time-out
// together. Each connection's end is told the moment it comes, whatever
// the others do. Only this object's end waits for them: for all at once.
//
// It also keeps, per destination (a server and its mount), the end of the
// last connection there that is still ending, so that a new connection
// made by any streamer waits for it: a server refuses a second source on a
// mount it still holds.
class ClosingConnections
{
public:
    ClosingConnections() = default;
    // Returns once every connection has ended or had its time.
    ~ClosingConnections();
    ClosingConnections(const ClosingConnections&) = delete;
    ClosingConnections& operator=(const ClosingConnections&) = delete;

    // Lets the socket end its connection in order within timeoutMs from now;
    // the result says when it has ended. A non-empty destination names
    // where the connection went, for pendingEnd().
    std::shared_ptr<const ConnectionEnd> adopt(std::unique_ptr<ISocketThread> socket, int timeoutMs,
                                               const std::string& destination = {});
    // The end of the last connection to the destination that is still
    // ending; null when none is.
    std::shared_ptr<const ConnectionEnd> pendingEnd(const std::string& destination);
    // How many connections are still ending.
    int count() const;

private:
    struct Closing
    {
        // Set by the socket's thread once it has ended; declared before
        // the socket, which is freed first.
        std::atomic<bool> ended = false;
        std::unique_ptr<ISocketThread> socket;
        std::chrono::steady_clock::time_point deadline;
        std::shared_ptr<ConnectionEnd> end;
    };

    // Ends each connection as soon as it has ended or its time is up.
    void run();
    // Under the lock: moves the connections that have ended or had their
    // time into done; otherwise says until when to wait (max for ever).
    std::chrono::steady_clock::time_point takeDone(std::list<Closing>& done);
    // Under the lock: forgets the destinations whose connection has ended.
    void forgetEnded();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // A list: the socket threads' callbacks point into its entries.
    std::list<Closing> m_closing;
    std::map<std::string, std::shared_ptr<const ConnectionEnd>> m_pending;
    bool m_quit = false;
    // Started with the first connection.
    std::thread m_thread;
};

} // namespace kelvo
