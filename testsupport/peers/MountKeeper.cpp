/*
 * One thread accepts connections, polls them for at most kKeeperLookMs at a time and serves each
 * source in turn. Only that thread touches m_sources, while m_logins is shared with callers under
 * m_mutex and m_refused is atomic. A source first sends a login head; answerLogin either refuses
 * its mount or marks it streaming and records the time. A streaming source that closes its side
 * stays in m_sources, still holding its mount, until the hold has passed.
 */
#include "testsupport/peers/MountKeeper.h"

#include <QList>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvo::test {
namespace {

// How long the server's thread sleeps at most between two looks.
constexpr int kKeeperLookMs = 5;

} // namespace

MountKeeper::MountKeeper(int holdMs) : m_hold(holdMs)
{
    // Started in the body, once every member is built.
    m_thread = std::thread([this] { run(); });
}

MountKeeper::~MountKeeper()
{
    // The thread is stopped first, since only it may touch m_sources; sources still connected or
    // held are closed after the join.
    m_quit = true;
    m_thread.join();
    for (const Source& source : m_sources)
        closeFd(source.fd);
}

std::vector<MountKeeper::Time> MountKeeper::logins(const QByteArray& mount) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_logins.find(mount);
    // A mount with no login gives an empty list; a copy is returned, so the caller holds no lock.
    return found == m_logins.end() ? std::vector<Time>{} : found->second;
}

void MountKeeper::run()
{
    while (!m_quit) {
        const int accepted = m_listener.accept(0);
        if (accepted >= 0) {
            Source source;
            source.fd = accepted;
            m_sources.push_back(std::move(source));
        }
        std::vector<pollfd> fds;
        for (const Source& source : m_sources)
            fds.push_back({source.fd, short(source.ending ? 0 : POLLIN), 0});
        ::poll(fds.data(), fds.size(), kKeeperLookMs);
        const Time now = std::chrono::steady_clock::now();
        for (auto it = m_sources.begin(); it != m_sources.end();) {
            // An ending source is kept within the hold, any other while serve says so; with holdMs
            // 200, one that ended 150 ms ago stays, and at 200 ms it is closed and its mount
            // freed.
            const bool held = it->ending && now - it->ended < m_hold;
            if (it->ending ? held : serve(*it)) {
                ++it;
                continue;
            }
            closeFd(it->fd);
            it = m_sources.erase(it);
        }
    }
}

bool MountKeeper::serve(Source& source)
{
    char buffer[4096];
    for (;;) {
        const auto got = ::recv(source.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Nothing more to read now, or an error: the source stays.
        if (got < 0)
            return true;
        if (got == 0) {
            // A source that ended its side is let go only after the hold;
            // one that never logged in goes at once.
            source.ending = source.streaming;
            source.ended = std::chrono::steady_clock::now();
            return source.ending;
        }
        // After login, stream bytes are read and dropped.
        if (source.streaming)
            continue;
        source.login.append(buffer, got);
        // The login head may arrive over several reads; it is answered only once it ends with an
        // empty line.
        if (!source.login.contains("\r\n\r\n"))
            continue;
        answerLogin(source);
        if (!source.streaming)
            return false;
    }
}

void MountKeeper::answerLogin(Source& source)
{
    // The mount is the second word of the first line, e.g. "/live" from "SOURCE /live HTTP/1.0"; a
    // line of one word gives an empty mount.
    const QList<QByteArray> words = source.login.left(source.login.indexOf("\r\n")).split(' ');
    const QByteArray mount = words.value(1);
    // Ending sources keep streaming set, so a mount still in its hold is refused too.
    for (const Source& other : m_sources) {
        if (other.streaming && other.mount == mount) {
            ++m_refused;
            writeAll(source.fd, "HTTP/1.0 403 Forbidden\r\nContent-Type: text/html\r\n\r\n"
                                "Mountpoint in use\r\n");
            return;
        }
    }
    source.mount = mount;
    source.streaming = true;
    writeAll(source.fd, "HTTP/1.0 200 OK\r\n\r\n");
    std::lock_guard lock(m_mutex);
    m_logins[mount].push_back(std::chrono::steady_clock::now());
}

} // namespace kelvo::test
