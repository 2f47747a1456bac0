#pragma once

#include "platform/core/ThreadName.h"

#include <QString>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace kelvo {

// One piece of work on a worker thread of its own, named for top and a
// debugger. The owner asks whether it is done from its own thread; the
// destructor asks the work to stop (stop) and waits. An owner declares it
// after every member the work uses, so those outlive the thread.
template <typename Result> class BackgroundTask
{
public:
    BackgroundTask(const QString& threadName, std::function<Result()> work,
                   std::function<void()> stop)
        : m_stop(std::move(stop))
    {
        m_thread = std::thread([this, threadName, work = std::move(work)] {
            nameCurrentThread(threadName);
            m_result = work();
            m_finished.store(true, std::memory_order_release);
        });
    }
    ~BackgroundTask()
    {
        m_stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    // Waits for the thread; the work's result.
    Result wait()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_result;
    }

private:
    std::function<void()> m_stop;
    std::atomic<bool> m_finished{false};
    Result m_result{};
    std::thread m_thread;
};

} // namespace kelvo
