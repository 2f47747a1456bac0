#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/ISongInfo.h"
#include "broadcaster/streaming/sources/StreamFormat.h"
#include "platform/core/Clock.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelvo {

// What every encoder hands its encoded bytes to. The encoder polls GetState()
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

    virtual std::uint8_t GetState();
    virtual void Load(IConfigDoc& section);
    virtual void Save(IConfigDoc& section);
    virtual void Connect() = 0;
    // Concrete streamers call it from their own destructor: a base destructor
    // cannot reach the override.
    virtual void Disconnect() = 0;
    // Disconnects once the server has what was sent, the end of the stream
    // included, waiting for the network a second at most; without a
    // connection it is Disconnect().
    virtual void DisconnectAfterSending() { Disconnect(); }
    virtual void CheckResume();
    virtual void SendData(const char* data, std::int64_t size) = 0;

    QString GetLastError() const { return m_lastError; }
    bool IsConnected() const { return m_state == kConnected; }
    // Milliseconds since the connection was made while connected, else -1.
    std::int64_t GetConnectedTime() const;
    bool IsPaused() const { return m_paused; }
    // -1 while unknown.
    std::int64_t bytesSent() const { return m_bytesSent; }
    void setOnStatus(StatusHandler handler) { m_onStatus = std::move(handler); }
    void DoStatus(const QString& text, int level);
    // The name of the thread that talks to the server, for top -H and stack
    // dumps; a streamer without one ignores it.
    virtual void setThreadName(const QString&) {}
    // Runs each time a connection to the server is made.
    void setOnConnected(std::function<void()> handler) { m_onConnected = std::move(handler); }

    // What an encoder needs to know of the streamer it was given.
    // False for the streamer without a server, whose encoder only archives.
    virtual bool hasServer() const { return true; }
    // The station as the login names it to the server; empty without one.
    virtual QString name() const { return {}; }
    virtual QString description() const { return {}; }
    // Whether song changes go to the server as title updates.
    virtual bool metadata() const { return false; }
    // What the login announces of the stream; nobody is told without a server.
    virtual void announce(const StreamFormat&) {}
    // A song change for the server (a title update, a service's song list);
    // a streamer that has no such thing ignores it. It may add values to
    // the song, which the next encoders and the directory see.
    virtual void SongChange(ISongInfo&) {}

protected:
    Clock& m_clock;
    bool m_paused = false;
    StatusHandler m_onStatus;
    std::function<void()> m_onConnected;
    std::uint8_t m_state = kDisconnected;
    QString m_lastError;
    std::int64_t m_connectTick;
    std::int64_t m_bytesSent = -1;
};

} // namespace kelvo
