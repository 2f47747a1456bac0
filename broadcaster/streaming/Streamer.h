#pragma once

#include "platform/core/Clock.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelvo {

class IConfigDoc;

// What every encoder hands its encoded bytes to. The encoder polls getState()
// before each block and when it refreshes its status; concrete streamers talk
// to a server, or to nothing at all.
class Streamer
{
public:
    // States of the state byte.
    enum : std::uint8_t
    {
        kDisconnected = 0,
        kConnecting = 1,
        kLoggingIn = 2,
        kConnected = 3
    };

    using StatusHandler = std::function<void(const QString& text, int level)>;

    explicit Streamer(Clock& clock);
    virtual ~Streamer() = default;
    Streamer(const Streamer&) = delete;
    Streamer& operator=(const Streamer&) = delete;

    virtual std::uint8_t getState();
    virtual void load(const std::shared_ptr<IConfigDoc>& section);
    virtual void save(const std::shared_ptr<IConfigDoc>& section);
    virtual void connect() = 0;
    // Concrete streamers call it from their own destructor: a base destructor
    // cannot reach the override.
    virtual void disconnect() = 0;
    virtual void checkResume();
    virtual void sendData(const char* data, std::int64_t size) = 0;

    QString getLastError() const { return m_lastError; }
    bool isConnected() const { return m_state == kConnected; }
    // Milliseconds since the connection was made while connected, else -1.
    std::int64_t getConnectedTime() const;
    bool isPaused() const { return m_paused; }
    // -1 while unknown.
    std::int64_t bytesSent() const { return m_bytesSent; }
    void setOnStatus(StatusHandler handler) { m_onStatus = std::move(handler); }
    void doStatus(const QString& text, int level);

protected:
    Clock& m_clock;
    bool m_paused = false;
    StatusHandler m_onStatus;
    std::uint8_t m_state = kDisconnected;
    QString m_lastError;
    std::int64_t m_connectTick;
    std::int64_t m_bytesSent = -1;
};

} // namespace kelvo
