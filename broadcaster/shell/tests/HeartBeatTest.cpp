#include "broadcaster/shell/core/THeartBeat.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kelvo {
namespace {

// The heart-beat thread moves the manual clock itself as it sleeps and stops
// at every batch until the test, standing in for the main thread, runs it.
class HeartBeatTest : public ::testing::Test
{
protected:
    // The callbacks refer to the test's locals, which are gone by now.
    void TearDown() override { m_heartBeat.Clear(); }

    // Waits (bounded) until the thread has handed a batch over.
    void waitForBatch()
    {
        for (int i = 0; i < 20000 && m_loop.pendingCount() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(m_loop.pendingCount(), 0u) << "no batch arrived";
    }

    // Runs the batch handed over, and any the thread hands over meanwhile.
    void runNextBatch()
    {
        waitForBatch();
        m_loop.runPending();
    }

    // Keeps the thread (and so the clock) still while a batch waits, so that
    // several subscriptions start at the same moment.
    void holdThread()
    {
        m_heartBeat.Add(10, &m_gate, [] {});
        waitForBatch();
    }

    void releaseThread()
    {
        m_heartBeat.Remove(&m_gate);
        m_loop.runPending();
    }

    int m_gate = 0;

    std::vector<std::int64_t> runTimes(const std::vector<std::int64_t>& runs, std::int64_t from)
    {
        std::vector<std::int64_t> gaps;
        for (std::int64_t t : runs) {
            gaps.push_back(t - from);
            from = t;
        }
        return gaps;
    }

    ManualClock m_clock;
    ManualMainLoop m_loop;
    THeartBeat m_heartBeat{m_clock, m_loop};
};

TEST_F(HeartBeatTest, SecondSubscriptionFirstRunsAfterOneIntervalThenEvery1050)
{
    std::vector<std::int64_t> runs;
    const std::int64_t added = m_clock.nowMs();
    m_heartBeat.Add(1000, this, [&] { runs.push_back(m_clock.nowMs()); });
    while (runs.size() < 4)
        runNextBatch();
    const std::vector<std::int64_t> gaps = runTimes(runs, added);
    EXPECT_GE(gaps[0], 1000);
    EXPECT_LT(gaps[0], 1050);
    for (std::size_t i = 1; i < gaps.size(); ++i) {
        EXPECT_GE(gaps[i], 1040) << i;
        EXPECT_LE(gaps[i], 1060) << i;
    }
}

TEST_F(HeartBeatTest, FastSubscriptionNeverRunsTwiceWithin50Ms)
{
    std::vector<std::int64_t> runs;
    const std::int64_t added = m_clock.nowMs();
    m_heartBeat.Add(33, this, [&] { runs.push_back(m_clock.nowMs()); });
    while (runs.size() < 20)
        runNextBatch();
    const std::vector<std::int64_t> gaps = runTimes(runs, added);
    EXPECT_GE(gaps[0], 33);
    for (std::size_t i = 1; i < gaps.size(); ++i) {
        EXPECT_GE(gaps[i], 50) << i;
        EXPECT_LE(gaps[i], 60) << i;
    }
}

TEST_F(HeartBeatTest, SubscriptionsDueWithin50MsOfEachOtherRunInOneBatchAndNoneEarly)
{
    std::vector<std::int64_t> aRuns, bRuns;
    int keyA = 0;
    int keyB = 0;
    holdThread();
    const std::int64_t aAdded = m_clock.nowMs();
    m_heartBeat.Add(1000, &keyA, [&] { aRuns.push_back(m_clock.nowMs()); });
    m_clock.advance(30);
    const std::int64_t bAdded = m_clock.nowMs();
    m_heartBeat.Add(1000, &keyB, [&] { bRuns.push_back(m_clock.nowMs()); });
    releaseThread();
    while (bRuns.size() < 3)
        runNextBatch();
    EXPECT_EQ(aRuns, bRuns) << "due 30 ms apart, they run together";
    EXPECT_GE(aRuns[0] - aAdded, 1000);
    EXPECT_GE(bRuns[0] - bAdded, 1000);
    EXPECT_LT(aRuns[0] - aAdded, 1050);
}

TEST_F(HeartBeatTest, RemovedPendingEntryNeverRuns)
{
    int a = 0;
    int b = 0;
    int keyA = 0;
    int keyB = 0;
    holdThread();
    // Due together; B runs first in the batch and removes A, which waits behind it.
    m_heartBeat.Add(100, &keyB, [&] {
        ++b;
        m_heartBeat.Remove(&keyA);
    });
    m_heartBeat.Add(100, &keyA, [&] { ++a; });
    releaseThread();
    while (b < 3)
        runNextBatch();
    EXPECT_EQ(a, 0);
}

TEST_F(HeartBeatTest, FailingCallbackDoesNotStopTheOthers)
{
    int failing = 0;
    int good = 0;
    int keyA = 0;
    int keyB = 0;
    holdThread();
    m_heartBeat.Add(200, &keyA, [&] {
        ++failing;
        throw std::runtime_error("broken subscriber");
    });
    m_heartBeat.Add(200, &keyB, [&] { ++good; });
    releaseThread();
    while (good < 3)
        runNextBatch();
    EXPECT_EQ(failing, good); // due together, run in one batch, again and again
}

TEST_F(HeartBeatTest, RemovingTheLastSubscriptionPausesAndAnAddResumes)
{
    int runs = 0;
    m_heartBeat.Add(100, this, [&] {
        ++runs;
        m_heartBeat.Remove(this);
    });
    runNextBatch();
    const std::int64_t paused = m_clock.nowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(m_clock.nowMs(), paused); // a paused thread does not even sleep

    std::int64_t ranAt = -1;
    m_heartBeat.Add(300, this, [&] {
        if (ranAt < 0)
            ranAt = m_clock.nowMs();
    });
    while (ranAt < 0)
        runNextBatch();
    EXPECT_EQ(runs, 1);
    EXPECT_GE(ranAt - paused, 300);
    EXPECT_LT(ranAt - paused, 350);
}

TEST_F(HeartBeatTest, ShutdownWhileABatchWaitsRunsItAndReturns)
{
    int runs = 0;
    m_heartBeat.Add(100, this, [&] { ++runs; });
    waitForBatch();
    m_heartBeat.Shutdown();
    EXPECT_EQ(runs, 1);
    m_loop.runPending(); // the handed-over work finds the heart beat gone
    EXPECT_EQ(runs, 1);
    m_heartBeat.Shutdown(); // a second shut-down does nothing
}

// A callback that leads to the shut-down (the program closing) must not find
// the hand-over locked by the batch it runs in; nothing runs after it.
TEST_F(HeartBeatTest, CallbackThatShutsTheHeartBeatDownReturnsAndNothingRunsAfterIt)
{
    int stops = 0;
    int later = 0;
    int keyB = 0;
    holdThread();
    m_heartBeat.Add(100, this, [&] {
        ++stops;
        m_heartBeat.Shutdown();
    });
    m_heartBeat.Add(100, &keyB, [&] { ++later; });
    releaseThread();
    while (stops == 0)
        runNextBatch();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(later, 0);
    m_loop.runPending();
    EXPECT_EQ(stops, 1);
}

// A shut-down on another thread waits for the batch the main thread is in.
TEST_F(HeartBeatTest, ShutdownOnAnotherThreadWaitsForTheRunningBatch)
{
    std::atomic<bool> inCallback{false};
    std::atomic<bool> shutDown{false};
    std::atomic<bool> sawShutdownInside{false};
    std::thread other;
    m_heartBeat.Add(100, this, [&] {
        inCallback = true;
        for (int i = 0; i < 50 && !shutDown; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        sawShutdownInside = shutDown.load();
    });
    waitForBatch();
    other = std::thread([&] {
        while (!inCallback)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_heartBeat.Shutdown();
        shutDown = true;
    });
    m_loop.runPending();
    other.join();
    EXPECT_FALSE(sawShutdownInside);
    EXPECT_TRUE(shutDown);
}

} // namespace
} // namespace kelvo
