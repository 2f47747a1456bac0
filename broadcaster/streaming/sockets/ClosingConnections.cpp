/*
 * Keeps sockets that are ending in order until each one has ended or reached its deadline, using
 * one background thread that the first adopt() starts. adopt() gives the socket a finish callback
 * that flags its entry, files the entry in m_closing and, for a destination, in m_pending. run()
 * wakes on each change or at the earliest deadline, takes the finished entries through takeDone()
 * and closes them outside the lock, then signals their ConnectionEnd. The destructor's quit lets
 * run() return only once m_closing is empty.
 */
#include "broadcaster/streaming/sockets/ClosingConnections.h"

#include "platform/core/ThreadName.h"

#include <iterator>

namespace kelvo {

using SteadyClock = std::chrono::steady_clock;

ClosingConnections::~ClosingConnections()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::shared_ptr<const ConnectionEnd>
ClosingConnections::adopt(std::unique_ptr<ISocketThread> socket, int timeoutMs,
                          const std::string& destination)
{
    // The entry is built in a local list and spliced in, so its address, which the callback keeps,
    // never moves.
    std::list<Closing> adopted;
    Closing& closing = adopted.emplace_back();
    closing.deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    closing.end = std::make_shared<ConnectionEnd>();
    closing.socket = std::move(socket);
    // finish() is called before m_mutex is taken because the callback may run at once and take
    // that lock itself.
    std::atomic<bool>* const ended = &closing.ended;
    // Called on the socket's thread, or here when it has ended already;
    // the entry outlives the socket, whose thread makes the call.
    closing.socket->finish([this, ended] {
        std::lock_guard lock(m_mutex);
        ended->store(true);
        m_changed.notify_all();
    });
    std::shared_ptr<const ConnectionEnd> end = closing.end;
    {
        std::lock_guard lock(m_mutex);
        forgetEnded();
        // A later adopt for the same destination replaces the earlier end, so pendingEnd() gives
        // the newest one.
        if (!destination.empty())
            m_pending[destination] = end;
        m_closing.splice(m_closing.end(), adopted);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
    return end;
}

std::shared_ptr<const ConnectionEnd> ClosingConnections::pendingEnd(const std::string& destination)
{
    std::lock_guard lock(m_mutex);
    forgetEnded();
    const auto found = m_pending.find(destination);
    return found == m_pending.end() ? nullptr : found->second;
}

void ClosingConnections::forgetEnded()
{
    for (auto it = m_pending.begin(); it != m_pending.end();)
        it = it->second->ended() ? m_pending.erase(it) : std::next(it);
}

int ClosingConnections::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_closing.size());
}

SteadyClock::time_point ClosingConnections::takeDone(std::list<Closing>& done)
{
    const SteadyClock::time_point now = SteadyClock::now();
    // Example: two live entries due in 2 s and 5 s give next = now + 2 s, and with no live entry
    // max stays, so run() waits without a limit.
    SteadyClock::time_point next = SteadyClock::time_point::max();
    for (auto it = m_closing.begin(); it != m_closing.end();) {
        const auto following = std::next(it);
        if (it->ended.load() || it->deadline <= now)
            done.splice(done.end(), m_closing, it);
        else if (it->deadline < next)
            next = it->deadline;
        it = following;
    }
    return next;
}

void ClosingConnections::run()
{
    nameCurrentThread(QStringLiteral("stream-ends"));
    std::unique_lock lock(m_mutex);
    for (;;) {
        std::list<Closing> done;
        const SteadyClock::time_point next = takeDone(done);
        if (done.empty()) {
            if (m_closing.empty() && m_quit)
                return;
            if (next == SteadyClock::time_point::max())
                m_changed.wait(lock);
            else
                m_changed.wait_until(lock, next);
            continue;
        }
        // The lock is released here because close() joins the socket thread, whose end callback
        // takes m_mutex.
        lock.unlock();
        for (Closing& closing : done) {
            // Cuts a connection still waiting for its server; the thread
            // of one that has ended is only joined.
            closing.socket->close();
            closing.socket.reset();
            // The end is signalled only after close() has joined the thread and the socket is
            // freed.
            closing.end->signal();
        }
        done.clear();
        lock.lock();
    }
}

} // namespace kelvo
