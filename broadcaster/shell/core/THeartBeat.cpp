/*
 * A background thread picks the due subscriptions, copies them into m_pending and posts one batch
 * to the main loop, then waits until the batch is done or a shut-down comes. The posted work holds
 * only a weak pointer to the shared Handover, whose owner Shutdown clears, so work that arrives
 * late runs nothing. No lock is held while a callback runs.
 */
#include "broadcaster/shell/core/THeartBeat.h"

#include "platform/core/ThreadName.h"

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace kelvo {
namespace {

constexpr std::int64_t kLongestSleepMs = 500;
constexpr std::int64_t kShortestSleepMs = 50;
// A run sets the reference 10 ms ahead, so a 1000 ms entry comes due again no sooner than 1010 ms
// later.
constexpr std::int64_t kRunSlackMs = 10;

} // namespace

// Must run on the main thread: Shutdown compares against this id to decide whether it may run a
// waiting batch itself.
THeartBeat::THeartBeat(Clock& clock, MainLoop& mainLoop)
    : m_clock(clock), m_mainLoop(mainLoop), m_mainThread(std::this_thread::get_id()),
      m_handover(std::make_shared<Handover>())
{
    m_handover->owner = this;
    m_thread = std::thread([this] {
        nameCurrentThread(QStringLiteral("heart-beat"));
        threadBody();
    });
}

THeartBeat::~THeartBeat()
{
    Shutdown();
}

// With interval 1000 added at 5000 ms, the entry is first due at 6000 ms; the notify ends
// threadBody's idle wait.
void THeartBeat::Add(int intervalMs, const void* key, Callback callback)
{
    {
        std::lock_guard lock(m_mutex);
        m_subscriptions.push_back({intervalMs, m_clock.nowMs(), key, std::move(callback)});
    }
    m_wake.notify_all();
}

// Only the first match in each vector goes; an entry that RunDue has already taken out still runs.
void THeartBeat::Remove(const void* key)
{
    std::lock_guard lock(m_mutex);
    auto byKey = [key](const Entry& e) { return e.key == key; };
    if (auto it = std::find_if(m_pending.begin(), m_pending.end(), byKey); it != m_pending.end())
        m_pending.erase(it);
    if (auto it = std::find_if(m_subscriptions.begin(), m_subscriptions.end(), byKey);
        it != m_subscriptions.end())
        m_subscriptions.erase(it);
}

void THeartBeat::Clear()
{
    std::lock_guard lock(m_mutex);
    m_pending.clear();
    m_subscriptions.clear();
}

void THeartBeat::Shutdown()
{
    const bool onMainThread = std::this_thread::get_id() == m_mainThread;
    bool batchRunning = false;
    {
        std::unique_lock lock(m_handover->mutex);
        // Cleared first: a batch not yet begun then runs nothing, and a running one stops before
        // its next callback.
        m_handover->owner = nullptr;
        // A batch running on the main thread ends after its current callback.
        if (!onMainThread)
            m_handover->batchEnded.wait(lock, [this] { return !m_handover->batchRunning; });
        // True only on the main thread, when a callback of the running batch calls Shutdown.
        batchRunning = m_handover->batchRunning;
    }
    bool runBatchHere = false;
    {
        std::lock_guard lock(m_mutex);
        // A second call, such as the destructor's after an explicit Shutdown, finds the thread
        // joined and returns.
        if (m_terminated && !m_thread.joinable())
            return;
        m_terminated = true;
        // Unless a callback of that very batch is shutting down.
        runBatchHere = m_pendingRuns == 1 && onMainThread && !batchRunning;
    }
    // A count of 1 means Tick posted a batch and has not seen it end. Any of its work still to
    // come finds no owner, so the remaining entries run here and batchDone ends Tick's wait.
    if (runBatchHere) {
        RunDue([] { return true; });
        batchDone();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void THeartBeat::threadBody()
{
    // Periodic housekeeping must not compete with audio work.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 2);
    for (;;) {
        {
            // Idles without subscriptions until an Add or the shut-down.
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_terminated || !m_subscriptions.empty(); });
            if (m_terminated)
                return;
        }
        std::int64_t sleepMs = kLongestSleepMs;
        try {
            sleepMs = Tick();
        } catch (...) {
            // A failing tick is skipped; the next one comes after the sleep.
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_terminated)
                return;
            if (m_subscriptions.empty())
                continue; // nothing left to wait for: pause at once
        }
        m_clock.sleepFor(sleepMs);
    }
}

std::int64_t THeartBeat::Tick()
{
    std::int64_t sleepMs = kLongestSleepMs;
    {
        std::lock_guard lock(m_mutex);
        // Entries a previous batch never reached are dropped, not carried into this one.
        m_pending.clear();
        const std::int64_t now = m_clock.nowMs();
        // E.g. one entry is due and another is 20 ms away: nothing runs yet and the thread sleeps
        // 20 ms, so both run in one batch.
        if (const std::int64_t wait = waitForNearlyDue(now); wait > 0)
            return wait;
        for (Entry& entry : m_subscriptions) {
            const std::int64_t remaining = entry.intervalMs - (now - entry.referenceMs);
            if (remaining > 0) {
                sleepMs = std::min(sleepMs, remaining);
            } else {
                entry.referenceMs = now + kRunSlackMs;
                m_pending.push_back(entry);
                // A 33 ms entry that just ran gives 33, which is raised to 50 below; an entry 300
                // ms from due gives 300.
                sleepMs = std::min<std::int64_t>(sleepMs, entry.intervalMs);
            }
        }
        sleepMs = std::max(sleepMs, kShortestSleepMs);
        if (m_terminated || m_pending.empty())
            return sleepMs;
        ++m_pendingRuns;
        m_batchDone = false;
    }
    // Once the heart beat and its Handover are gone, lock fails and the posted work does nothing.
    std::weak_ptr<Handover> handover = m_handover;
    m_mainLoop.post([handover] {
        if (const auto shared = handover.lock())
            runHandedOverBatch(shared);
    });
    std::unique_lock lock(m_mutex);
    // A shut-down either ran the batch itself or made sure it never runs.
    m_wake.wait(lock, [this] { return m_batchDone || m_terminated; });
    --m_pendingRuns;
    return sleepMs;
}

std::int64_t THeartBeat::waitForNearlyDue(std::int64_t now) const
{
    // Subscriptions due within the shortest sleep of each other run in one
    // batch, one wake-up of the main thread: the due ones wait (none runs
    // early), and once together they stay together.
    bool anyDue = false;
    std::int64_t nearest = kShortestSleepMs;
    for (const Entry& entry : m_subscriptions) {
        const std::int64_t remaining = entry.intervalMs - (now - entry.referenceMs);
        if (remaining <= 0)
            anyDue = true;
        else
            nearest = std::min(nearest, remaining);
    }
    // nearest starts at 50, so only entries under 50 ms away hold back the due ones.
    return anyDue && nearest < kShortestSleepMs ? nearest : 0;
}

// batchRunning makes a Shutdown on another thread wait for this batch; batchDone is called only
// when no shut-down came, since the owner may then be destroyed.
void THeartBeat::runHandedOverBatch(const std::shared_ptr<Handover>& handover)
{
    THeartBeat* owner = nullptr;
    {
        std::lock_guard lock(handover->mutex);
        owner = handover->owner;
        if (!owner)
            return;
        handover->batchRunning = true;
    }
    bool shutDown = false;
    owner->RunDue([&] {
        std::lock_guard lock(handover->mutex);
        shutDown = handover->owner == nullptr;
        return !shutDown;
    });
    if (!shutDown)
        owner->batchDone();
    {
        std::lock_guard lock(handover->mutex);
        handover->batchRunning = false;
    }
    handover->batchEnded.notify_all();
}

void THeartBeat::batchDone()
{
    {
        std::lock_guard lock(m_mutex);
        m_batchDone = true;
    }
    m_wake.notify_all();
}

// Entries leave the front under the lock and run without it, so a callback may Add, Remove or shut
// down; an empty callback is skipped.
void THeartBeat::RunDue(const std::function<bool()>& goOn)
{
    while (goOn()) {
        Entry entry;
        {
            std::lock_guard lock(m_mutex);
            if (m_pending.empty())
                return;
            entry = std::move(m_pending.front());
            m_pending.erase(m_pending.begin());
        }
        if (!entry.callback)
            continue;
        try {
            entry.callback();
        } catch (...) {
            // One failing subscriber must not starve the others.
        }
    }
}

} // namespace kelvo
