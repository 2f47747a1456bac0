#pragma once

#include "platform/core/Clock.h"
#include "platform/winmedia/WmPullRequest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace kelvo {

// The listening side of the pull output. Its thread accepts listeners,
// answers their requests and sends each the stream from its own queue; the
// writer's calls only fill those queues, so a slow listener never holds the
// writer up: one whose queue overflows, or that acknowledges nothing for
// kStallMs while bytes wait for it, is dropped. Only listeners that sent a
// valid request count against the maximum; a connection that sends none
// within kRequestMs is closed.
//
// Connections that have not asked yet are few and short-lived, so nobody
// can keep listeners out by connecting: a new one always gets in, at the
// cost of the oldest idle one (of its own address first, since one address
// may hold only kPendingPerPeer), and while they are crowded an idle one
// has only kCrowdedRequestMs to ask.
class WmNetworkServer
{
public:
    static constexpr std::int64_t kRequestMs = 5000;
    static constexpr std::int64_t kCrowdedRequestMs = 1000;
    static constexpr std::int64_t kStallMs = 30000;
    static constexpr std::size_t kMaxPending = 32;
    static constexpr std::size_t kPendingPerPeer = 8;

    WmNetworkServer(Clock& clock, QString bindAddress);
    ~WmNetworkServer();
    WmNetworkServer(const WmNetworkServer&) = delete;
    WmNetworkServer& operator=(const WmNetworkServer&) = delete;

    // Binds and starts the thread; returns the port bound. Throws WmFailure
    // (kPortInUse) and leaves nothing open when the port cannot be had.
    std::uint16_t open(std::uint16_t port);
    void close();
    bool isOpen() const;

    void setMaximumClients(std::uint32_t maxClients);
    // Listeners receiving the stream.
    int clientCount() const;

    // What happened to listeners since the last call (drops and their
    // reasons), for the owner's log.
    QStringList takeNotes();

    void setHeader(const QByteArray& asfHeader);
    void sendPacket(const QByteArray& packet);
    void endStreams();

private:
    struct Listener;

    void run();
    void acceptListeners();
    void makeRoomFor(const QString& host);
    std::size_t pendingFrom(const QString* host) const;
    void closedForRoom();
    // Writes, times out and drops listeners after a poll; under m_mutex.
    void keepUp(std::int64_t now);
    void checkCrowding(std::int64_t now);
    bool requestTimedOut(const Listener& listener, std::int64_t now) const;
    void readFrom(Listener& listener);
    void answer(Listener& listener, WmPullRequest asked);
    void startStream(Listener& listener);
    void finish(Listener& listener);
    void writeTo(Listener& listener);
    void enqueue(Listener& listener, const QByteArray& bytes);
    void closeListener(Listener& listener);
    void checkProgress(Listener& listener, std::int64_t now);
    void drop(Listener& listener, const QString& reason);
    int countingListeners() const;
    void wake();

    Clock& m_clock;
    const QString m_bindAddress;
    int m_listenFd = -1;
    int m_stopEvent = -1;
    int m_wakeEvent = -1;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::list<Listener> m_listeners;
    QByteArray m_header;
    std::uint32_t m_maxClients = 5; // until told otherwise
    QStringList m_notes;
    // Set while idle connections are closed to make room, and until none
    // was for kRequestMs; how many were, and when the last one was.
    bool m_crowded = false;
    std::int64_t m_crowdedClosed = 0;
    std::int64_t m_lastCrowdedMs = 0;
    // About 30 s of a 300 kbit/s stream.
    const qsizetype m_queueLimit = 1024 * 1024;
};

} // namespace kelvo
