/*
 * Two fake source servers, each running one thread that its destructor stops through m_quit and
 * then joins. StallingSources accepts connections in a loop and never reads from them again after
 * the login, keeping every socket open until it is destroyed. TimedSource serves one connection
 * and timestamps each read under m_mutex, so that longestSilence and received can run on the test
 * thread meanwhile. Waits are cut into kLookMs slices, so a quit is seen within about 50 ms.
 */
#include "testsupport/peers/StallingSources.h"

#include <algorithm>
#include <poll.h>
#include <unistd.h>

namespace kelvo::test {
namespace {

// Bounds the wait for each byte of a login.
constexpr int kPatienceMs = 30000;
// How often a waiting peer looks whether the test has ended.
constexpr int kLookMs = 50;

// Reads a source's login and takes it; false when none came.
bool takeLogin(int peer)
{
    QByteArray login;
    while (!login.contains("\r\n\r\n")) {
        const QByteArray more = readExactly(peer, 1, kPatienceMs);
        if (more.isEmpty())
            return false;
        login += more;
    }
    writeAll(peer, "HTTP/1.0 200 OK\r\n\r\n");
    return true;
}

} // namespace

StallingSources::StallingSources()
{
    m_thread = std::thread([this] {
        while (!m_quit) {
            const int peer = m_listener.accept(kLookMs);
            if (peer < 0)
                continue;
            // Kept even when the login fails, so that the destructor closes it too.
            m_peers.push_back(peer);
            if (takeLogin(peer))
                ++m_loggedIn;
        }
    });
}

StallingSources::~StallingSources()
{
    m_quit = true;
    m_thread.join();
    for (const int peer : m_peers)
        closeFd(peer);
}

TimedSource::TimedSource()
{
    m_thread = std::thread([this] {
        int peer = -1;
        while (!m_quit && peer < 0)
            peer = m_listener.accept(kLookMs);
        // Either quit came before any connection or the login failed, so there is nothing to
        // serve.
        if (peer < 0 || !takeLogin(peer)) {
            closeFd(peer);
            return;
        }
        char buffer[4096];
        while (!m_quit) {
            pollfd wait{peer, POLLIN, 0};
            if (::poll(&wait, 1, kLookMs) <= 0)
                continue;
            const auto got = ::read(peer, buffer, sizeof buffer);
            // Zero means the source closed its side, which ends the reading.
            if (got <= 0)
                break;
            std::lock_guard lock(m_mutex);
            m_arrivals.push_back(std::chrono::steady_clock::now());
            m_received += got;
        }
        closeFd(peer);
    });
}

TimedSource::~TimedSource()
{
    m_quit = true;
    m_thread.join();
}

// Walks the arrivals in order, skipping those at or before from and stopping after to. Example:
// from 0, arrivals at 100 and 400 ms, to 1000 give gaps of 100 and 300 and a tail of 600, so the
// result is 600 ms.
std::chrono::milliseconds TimedSource::longestSilence(Time from, Time to) const
{
    std::lock_guard lock(m_mutex);
    Time last = from;
    std::chrono::steady_clock::duration longest{};
    for (const Time arrival : m_arrivals) {
        if (arrival <= from)
            continue;
        if (arrival > to)
            break;
        longest = std::max(longest, arrival - last);
        last = arrival;
    }
    longest = std::max(longest, to - last);
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

std::int64_t TimedSource::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

} // namespace kelvo::test
