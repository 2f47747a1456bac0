#pragma once

#include "broadcaster/streaming/sockets/ISocketThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct addrinfo;

namespace kelvo {

class HostLookup;

// The socket thread on a non-blocking POSIX socket. Every wait of the thread
// (connecting, a write the peer does not take, reading) also watches a stop
// event, so stop() and close() never wait for the network.
class SocketThread final : public ISocketThread
{
public:
    static constexpr int kDefaultConnectTimeoutMs = 10000;
    // The thread stops reading while this much is waiting in the receive queue.
    static constexpr std::int64_t kReceiveLimit = 65536;
    // A write the peer has no room for is retried this often.
    static constexpr int kWriteWaitMs = 100;
    // A thread with nothing to write refreshes the acknowledged count this
    // often while bytes are unacknowledged: a stream's next block usually
    // does it sooner, and a stall is judged over many seconds.
    static constexpr int kAcknowledgeRefreshMs = 1000;
    // How often a full receive queue is looked at again.
    static constexpr int kReceiveFullWaitMs = 10;

    explicit SocketThread(int connectTimeoutMs = kDefaultConnectTimeoutMs);
    ~SocketThread() override;

    void setName(const QString& name) override;
    void connect(const QString& host, const QString& port) override;
    void connectAfter(std::shared_ptr<const ConnectionEnd> earlier) override;
    void stop() override;
    void close() override;
    void finish(std::function<void()> ended = {}) override;
    bool waitEnded(int timeoutMs) override;

    std::uint8_t state() const override;
    std::vector<std::uint8_t> takeStateChanges() override;
    int errorCode() const override;
    QString errorText() const override;
    QString errorOperation() const override;
    std::int64_t bytesWritten() const override;
    std::int64_t bytesAcknowledged() const override;
    bool peerClosed() const override;
    void setReceiveEnabled(bool enabled) override;

    ChunkQueue& sendQueue() override { return m_sendQueue; }
    ChunkQueue& receiveQueue() override { return m_receiveQueue; }

private:
    enum class Wait
    {
        Ready,
        Stopped,
        TimedOut
    };
    enum class Read
    {
        Nothing,
        Data,
        PeerClosed
    };

    using Deadline = std::chrono::steady_clock::time_point;

    void run();
    // Looks the host up and connects to the first of its addresses that
    // answers, all within the connect time-out; false when stopped or failed.
    bool connectSocket(const QString& host, int port);
    // Waits for the earlier connection's end; false when stopped first.
    bool awaitEarlier();
    // Waits for the lookup; false when stopped, or failed (recorded).
    // A lookup out of time leaves ETIMEDOUT in lastError.
    bool awaitLookup(HostLookup& lookup, Deadline deadline, int& lastError);
    // Tries the addresses in turn until one connects; returns the last
    // attempt's error, 0 once connected. A time-out ends the tries.
    int connectToAny(const addrinfo* addresses, Deadline deadline);
    // Connects the fresh socket to one address; returns 0 or its error.
    // A stop while waiting sets stopped and leaves the socket open.
    int connectAddress(const addrinfo& address, Deadline deadline, bool& stopped);
    bool writeChunk(const QByteArray& chunk);
    Read readOnce();
    // Whether the thread reads now: asked to, and the receive queue has room.
    bool receiving() const;
    // Sleeps until there is something to send, to read (when receiving), a
    // stop, or the time-out that keeps the acknowledged count fresh.
    void sleepUntilWork(bool unacknowledged);
    Wait waitFor(short events, int timeoutMs);
    bool stopRequested() const { return m_stopRequested.load(); }
    bool finishRequested() const;
    // Ends our side after the last byte written, then waits for the server's
    // end, which says it has read everything.
    void endInOrder();
    // Under the lock: the state and its place among the changes not yet taken.
    void enterState(std::uint8_t state);
    void recordError(int code, const QString& text, const QString& operation);
    void closeDescriptor();
    // Marks the thread ended and tells the owner's end callback, once.
    void markEnded();
    // Notes how much of what was written the peer has not acknowledged yet;
    // true while some is.
    bool noteUnacknowledged();

    const int m_connectTimeoutMs;
    mutable std::recursive_mutex m_mutex;
    // Texts as bytes of this object's own: a QString shared with the
    // owner's thread would be counted and freed on two threads.
    std::string m_name = "socket";
    std::string m_host;
    std::string m_port;
    std::uint8_t m_state = kNew;
    std::vector<std::uint8_t> m_stateChanges;
    std::int64_t m_bytesWritten = 0;
    std::int64_t m_bytesAcknowledged = 0;
    ChunkQueue m_sendQueue;
    ChunkQueue m_receiveQueue;
    int m_errorCode = 0;
    std::string m_errorText;
    std::string m_errorOperation;
    bool m_receiveEnabled = true;
    bool m_peerClosed = false;
    std::atomic<bool> m_stopRequested = false;
    bool m_finishRequested = false;
    bool m_ended = false;
    std::condition_variable_any m_endedChanged;
    // Called once the thread has ended.
    std::function<void()> m_onEnded;
    int m_stopEvent = -1;
    // Signalled by the send queue and by setReceiveEnabled().
    int m_wakeEvent = -1;
    int m_socket = -1; // the thread's own
    std::shared_ptr<const ConnectionEnd> m_earlier;
    std::thread m_thread;
};

} // namespace kelvo
