/*
 * Carries posted work to the main thread. The Qt loop queues it on the context object's thread.
 * The manual loop keeps it in a locked queue until a test drains it.
 */
#include "platform/core/MainLoop.h"

#include <QMetaObject>

namespace kelvo {

void QtMainLoop::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

void ManualMainLoop::post(std::function<void()> work)
{
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(work));
}

int ManualMainLoop::runPending()
{
    int ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                return ran;
            // The lock is released before work runs, so work that posts more can take the mutex
            // again, and this same call then picks that work up.
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        work();
        ++ran;
    }
}

std::size_t ManualMainLoop::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

} // namespace kelvo
