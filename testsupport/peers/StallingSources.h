#pragma once

#include "testsupport/LoopbackPeer.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo::test {

// A source server on 127.0.0.1 that takes every Icecast 2 login and then
// reads nothing more, as a server that is stuck or stopped (SIGSTOP) does:
// the sources' bytes pile up and their ends are never answered. Every
// connection stays open until this ends. Every wait is bounded.
class StallingSources
{
public:
    StallingSources();
    ~StallingSources();
    StallingSources(const StallingSources&) = delete;
    StallingSources& operator=(const StallingSources&) = delete;

    int port() const { return m_listener.port(); }
    // Logins taken so far.
    int loggedIn() const { return m_loggedIn.load(); }

private:
    LoopbackListener m_listener{16, 4096};
    std::atomic<int> m_loggedIn = 0;
    std::atomic<bool> m_quit = false;
    std::vector<int> m_peers;
    std::thread m_thread;
};

// A source server on 127.0.0.1 that takes one Icecast 2 login and reads
// the stream as it comes, noting when each piece arrived: what a listener
// of that mount hears, and when.
class TimedSource
{
public:
    using Time = std::chrono::steady_clock::time_point;

    TimedSource();
    ~TimedSource();
    TimedSource(const TimedSource&) = delete;
    TimedSource& operator=(const TimedSource&) = delete;

    int port() const { return m_listener.port(); }
    // The longest time without a byte between from and to (the time since
    // the last byte before `to` counts up to `to`).
    std::chrono::milliseconds longestSilence(Time from, Time to) const;
    // Bytes after the login so far.
    std::int64_t received() const;

private:
    LoopbackListener m_listener;
    std::atomic<bool> m_quit = false;
    mutable std::mutex m_mutex;
    std::vector<Time> m_arrivals;
    std::int64_t m_received = 0;
    std::thread m_thread;
};

} // namespace kelvo::test
