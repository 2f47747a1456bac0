#pragma once

#include "testsupport/LoopbackPeer.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo::test {

// A source server on 127.0.0.1 that keeps one source per mount, as icecast2
// does: an Icecast 2 login on a mount whose source is still connected is
// refused "403 Mountpoint in use". When a source ends its side, the server
// takes holdMs before it closes the connection and frees the mount: a
// server slow to let go of the last stream. Every wait is bounded.
class MountKeeper
{
public:
    using Time = std::chrono::steady_clock::time_point;

    explicit MountKeeper(int holdMs);
    ~MountKeeper();
    MountKeeper(const MountKeeper&) = delete;
    MountKeeper& operator=(const MountKeeper&) = delete;

    int port() const { return m_listener.port(); }
    // When each login on the mount was taken, oldest first.
    std::vector<Time> logins(const QByteArray& mount) const;
    // Logins refused because the mount was still held.
    int refused() const { return m_refused.load(); }

private:
    struct Source
    {
        int fd = -1;
        QByteArray login;
        QByteArray mount;
        bool streaming = false;
        // When the source ended its side; the mount is freed holdMs later.
        Time ended{};
        bool ending = false;
    };

    void run();
    // Reads what the source sent; false once it is to be dropped at once.
    bool serve(Source& source);
    void answerLogin(Source& source);

    const std::chrono::milliseconds m_hold;
    LoopbackListener m_listener;
    std::atomic<bool> m_quit = false;
    std::atomic<int> m_refused = 0;
    mutable std::mutex m_mutex;
    std::map<QByteArray, std::vector<Time>> m_logins;
    std::vector<Source> m_sources; // the server's thread only
    std::thread m_thread;
};

} // namespace kelvo::test
