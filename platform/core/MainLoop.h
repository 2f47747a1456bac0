#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace kelvo {

// Hands work from any thread to the main thread, where the programs' own
// state lives. Results never make a worker wait on the main thread.
class MainLoop
{
public:
    virtual ~MainLoop() = default;
    virtual void post(std::function<void()> work) = 0;
};

// Queued invocation on the thread of the given object (the application).
class QtMainLoop final : public MainLoop
{
public:
    explicit QtMainLoop(QObject* context) : m_context(context) {}
    void post(std::function<void()> work) override;

private:
    QObject* m_context;
};

// Tests run posted work when they choose to.
class ManualMainLoop final : public MainLoop
{
public:
    void post(std::function<void()> work) override;
    // Runs what is queued, including work posted while running; returns how many ran.
    int runPending();
    std::size_t pendingCount() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
};

} // namespace kelvo
