#pragma once

#include "platform/core/Clock.h"
#include "platform/core/MainLoop.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo {

// The one scheduler for periodic main-thread work: a background thread
// decides what is due and has the main thread run it in one batch. A run
// moves the next due time 10 ms past the run, and the thread sleeps between
// 50 and 500 ms, so a 33 ms subscription runs about every 50 ms and a
// 1000 ms one about every 1050 ms.
class THeartBeat
{
public:
    using Callback = std::function<void()>;

    // Created on the main thread; the thread idles until the first Add.
    THeartBeat(Clock& clock, MainLoop& mainLoop);
    ~THeartBeat();
    THeartBeat(const THeartBeat&) = delete;
    THeartBeat& operator=(const THeartBeat&) = delete;

    // A subscription is known by its key (usually the subscriber); its first
    // run comes one interval after the Add.
    void Add(int intervalMs, const void* key, Callback callback);
    // Drops a pending run of the key and its first subscription.
    void Remove(const void* key);
    void Clear();
    // Ends the thread, also while a batch waits for the main thread (the
    // batch then runs here). Nothing runs afterwards.
    void Shutdown();

private:
    struct Entry
    {
        int intervalMs;
        std::int64_t referenceMs;
        const void* key;
        Callback callback;
    };
    // Shared with the work posted to the main loop, which may run after the
    // heart beat is gone. The lock is never held while callbacks run: a
    // callback may shut the heart beat down; a shut-down on another thread
    // waits for the batch instead.
    struct Handover
    {
        std::mutex mutex;
        std::condition_variable batchEnded;
        THeartBeat* owner = nullptr;
        bool batchRunning = false;
    };

    void threadBody();
    std::int64_t Tick();
    // How long to wait for a subscription coming due just after one that is
    // due now; 0 to run now. Called with m_mutex held.
    std::int64_t waitForNearlyDue(std::int64_t now) const;
    // Runs the pending entries while goOn allows; goOn is asked before
    // each, so a callback may even have destroyed the heart beat.
    void RunDue(const std::function<bool()>& goOn);
    static void runHandedOverBatch(const std::shared_ptr<Handover>& handover);
    void batchDone();

    Clock& m_clock;
    MainLoop& m_mainLoop;
    std::thread::id m_mainThread;

    std::mutex m_mutex; // the subscription lock
    std::condition_variable m_wake;
    std::vector<Entry> m_subscriptions;
    std::vector<Entry> m_pending;
    int m_pendingRuns = 0;
    bool m_batchDone = false;
    bool m_terminated = false;
    std::shared_ptr<Handover> m_handover;
    std::thread m_thread;
};

} // namespace kelvo
