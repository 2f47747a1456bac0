#pragma once

#include "broadcaster/streaming/sockets/ISocketThread.h"

namespace kelvo::test {

// The test plays the socket thread: it sets the state and error and reads or
// fills the queues.
class FakeSocket final : public ISocketThread
{
public:
    void connect(const QString& host, const QString& port) override
    {
        connectedTo = host + QLatin1Char(':') + port;
        socketState = kConnecting;
    }
    void stop() override { socketState = kClosed; }
    void close() override
    {
        m_send.clear();
        m_receive.clear();
    }
    void finish(std::function<void()> ended) override
    {
        if (ended)
            ended();
    }
    bool waitEnded(int) override { return true; }
    std::uint8_t state() const override { return socketState; }
    // The test sets the state: a change is reported at the next poll.
    std::vector<std::uint8_t> takeStateChanges() override
    {
        if (socketState == m_reported)
            return {};
        m_reported = socketState;
        return {socketState};
    }
    int errorCode() const override { return code; }
    QString errorText() const override { return text; }
    QString errorOperation() const override { return operation; }
    std::int64_t bytesWritten() const override { return written; }
    std::int64_t bytesAcknowledged() const override { return acknowledged; }
    bool peerClosed() const override { return peerHasClosed; }
    void setReceiveEnabled(bool enabled) override { receiving = enabled; }
    ChunkQueue& sendQueue() override { return m_send; }
    ChunkQueue& receiveQueue() override { return m_receive; }

    void queueOutgoing(std::int64_t bytes)
    {
        m_send.write(QByteArray(bytes, 'q'));
        m_send.flush();
    }

    QString connectedTo;
    std::uint8_t socketState = kNew;
    int code = 0;
    QString text;
    QString operation;
    std::int64_t written = 0;
    std::int64_t acknowledged = 0;
    bool peerHasClosed = false;
    bool receiving = true;

private:
    std::uint8_t m_reported = kNew;
    ChunkQueue m_send;
    ChunkQueue m_receive;
};

} // namespace kelvo::test
