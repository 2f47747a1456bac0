#pragma once

#include "broadcaster/streaming/sockets/ChunkQueue.h"
#include "broadcaster/streaming/sockets/ConnectionEnd.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelvo {

// One TCP client connection worked by a thread of its own: the thread
// connects, writes what the send queue holds and reads into the receive
// queue; its owner only fills and drains the queues and polls the state.
class ISocketThread
{
public:
    enum : std::uint8_t
    {
        kNew = 0,
        kConnecting = 1,
        kConnected = 2,
        kClosed = 3
    };
    // Error code of every failure that carries no socket error number.
    static constexpr int kOtherFailure = 200;

    virtual ~ISocketThread() = default;

    // The name the thread shows (top -H, stack dumps); set before connect.
    // The thread keeps copies of the texts it is given: none is shared with
    // the caller's thread.
    virtual void setName(const QString&) {}
    // Stores host and port (a number as text) and starts the thread.
    virtual void connect(const QString& host, const QString& port) = 0;
    // Set before connect: the thread connects only once that earlier
    // connection has ended, so a server never sees the same source twice.
    virtual void connectAfter(std::shared_ptr<const ConnectionEnd>) {}
    // Asks the thread to end; the state becomes closed at once.
    virtual void stop() = 0;
    // Stops, drops both queues and waits for the thread to end.
    virtual void close() = 0;
    // Lets the thread write what the send queue holds and end the connection
    // in order: the thread ends once the server has closed its side too.
    // Returns at once; close() cuts it short. ended, when given, is called
    // once the thread has ended (on that thread, or here when it already
    // has), before close() returns at the latest.
    virtual void finish(std::function<void()> ended = {}) = 0;
    // Waits up to timeoutMs for the thread to end; true when it has.
    virtual bool waitEnded(int timeoutMs) = 0;

    virtual std::uint8_t state() const = 0;
    // The states entered since the last call, oldest first. The owner
    // follows these rather than state(): a connection made while it reads,
    // or made and lost between two of its polls, is still seen once.
    virtual std::vector<std::uint8_t> takeStateChanges() = 0;
    virtual int errorCode() const = 0;
    virtual QString errorText() const = 0;
    // Which step failed: "Connect", "Indy Send", "Read" or "IndyThreadSock.Execute".
    virtual QString errorOperation() const = 0;
    virtual std::int64_t bytesWritten() const = 0;
    // Of the bytes written, those the peer has acknowledged: what a peer
    // that stopped reading leaves in the kernel's queues does not count.
    virtual std::int64_t bytesAcknowledged() const = 0;
    // Whether the peer has closed its side.
    virtual bool peerClosed() const = 0;
    virtual void setReceiveEnabled(bool enabled) = 0;

    virtual ChunkQueue& sendQueue() = 0;
    virtual ChunkQueue& receiveQueue() = 0;

    void send(const char* data, std::int64_t size) { sendQueue().write(data, size); }
};

} // namespace kelvo
