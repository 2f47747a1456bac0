#include "broadcaster/streaming/sockets/ClosingConnections.h"

#include "platform/core/ThreadName.h"

#include <algorithm>

namespace kelvo {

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
ClosingConnections::adopt(std::unique_ptr<ISocketThread> socket, int timeoutMs)
{
    socket->finish();
    auto end = std::make_shared<ConnectionEnd>();
    {
        std::lock_guard lock(m_mutex);
        m_closing.push_back(
            {std::move(socket),
             std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs), end});
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
    return end;
}

int ClosingConnections::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_closing.size());
}

void ClosingConnections::run()
{
    nameCurrentThread(QStringLiteral("stream-ends"));
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || !m_closing.empty(); });
        if (m_closing.empty())
            return;
        ISocketThread& socket = *m_closing.front().socket;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_closing.front().deadline - std::chrono::steady_clock::now());
        lock.unlock();
        socket.waitEnded(int(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        // Cuts a connection still waiting for its server.
        socket.close();
        lock.lock();
        std::unique_ptr<ISocketThread> ended = std::move(m_closing.front().socket);
        const std::shared_ptr<ConnectionEnd> end = std::move(m_closing.front().end);
        m_closing.pop_front();
        lock.unlock();
        ended.reset();
        end->signal();
        lock.lock();
    }
}

} // namespace kelvo
