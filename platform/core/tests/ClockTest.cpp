/*
 * Tests the hand-driven ManualClock, seeded Random and both main loops. Ticker stands in for a
 * timer handler: it polls the clock and counts each 100 ms period that has passed. The manual
 * tests move time only through advance, sleepFor and setWallTime, so every expectation follows
 * exactly from the amounts advanced.
 */
#include "platform/core/Clock.h"

#include "platform/core/MainLoop.h"
#include "platform/core/Random.h"

#include <QCoreApplication>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace kelvo {
namespace {

// The shape of every tick handler in the suite: it looks at the clock, and
// acts when its period has passed.
class Ticker
{
public:
    // The first deadline is one period after the time of construction, so ticks count from
    // whenever the Ticker is made.
    explicit Ticker(Clock& clock) : m_clock(clock), m_next(clock.nowMs() + 100) {}
    void tick()
    {
        // The loop catches up: one call after a jump of several periods counts each period that
        // was passed, not just one.
        while (m_clock.nowMs() >= m_next) {
            ++m_ticks;
            m_next += 100;
        }
    }
    int ticks() const { return m_ticks; }

private:
    Clock& m_clock;
    std::int64_t m_next;
    int m_ticks = 0;
};

TEST(ManualClock, DrivesATimerStyleLoop)
{
    ManualClock clock;
    Ticker ticker(clock);
    // 50 steps of 20 ms make 1000 ms; a deadline falls every fifth step, giving 10 ticks and
    // leaving the next deadline at 1100.
    for (int i = 0; i < 50; ++i) {
        clock.advance(20);
        ticker.tick();
    }
    EXPECT_EQ(clock.nowMs(), 1000);
    EXPECT_EQ(ticker.ticks(), 10);

    clock.sleepFor(150); // "wait 150 ms" moves time without waiting
    // At 1150 ms only the 1100 deadline has passed, so exactly one more tick is counted and the
    // next deadline becomes 1200.
    ticker.tick();
    EXPECT_EQ(ticker.ticks(), 11);
    // The wall time moves with the same 1150 ms of manual time.
    EXPECT_EQ(clock.wallTime(), QDateTime(QDate(2026, 1, 5), QTime(12, 0, 1, 150)));
}

TEST(ManualClock, WakesAWaitingThreadWhenAdvancedPastItsDeadline)
{
    ManualClock clock;
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        clock.waitUntil(500);
        woke = true;
    });
    clock.advance(499);
    // A short real sleep gives the waiter a chance to return early; at 499 ms the 500 ms deadline
    // is still not reached.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke.load());
    // This step reaches the deadline, and join returns only once waitUntil has released the
    // waiter.
    clock.advance(1);
    waiter.join();
    EXPECT_TRUE(woke.load());
}

TEST(ManualClock, WallTimeCanBeSetWhileRunning)
{
    ManualClock clock;
    clock.advance(5000);
    const QDateTime midnight(QDate(2026, 12, 31), QTime(23, 59, 59));
    // Setting the wall time discards the 5000 ms already advanced; the next advance counts from
    // the value that was set.
    clock.setWallTime(midnight);
    clock.advance(1000);
    EXPECT_EQ(clock.wallTime(), QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
}

TEST(Random, SameSeedGivesSameDrawsWithinBounds)
{
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) {
        const int x = a.below(7);
        EXPECT_EQ(x, b.below(7));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 7);
    }
    // A bound of zero yields 0 instead of a draw.
    EXPECT_EQ(a.below(0), 0);
}

TEST(MainLoop, ManualLoopRunsWorkPostedFromOtherThreadsInOrder)
{
    ManualMainLoop loop;
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            loop.post([&seen, i] { seen.push_back(i); });
    });
    worker.join();
    // The outer task posts the inner one while the loop is running, and runPending reports 7: five
    // worker tasks plus both of these, so work posted during the run is run in the same call.
    loop.post([&] { loop.post([&] { seen.push_back(99); }); });
    EXPECT_EQ(loop.runPending(), 7);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 99}));
}

TEST(MainLoop, QtLoopRunsWorkOnTheMainThread)
{
    QtMainLoop loop(QCoreApplication::instance());
    std::thread::id ranOn;
    std::thread worker([&] { loop.post([&] { ranOn = std::this_thread::get_id(); }); });
    worker.join();
    // QtMainLoop delivers through the application's event queue, so the work runs only here, on
    // the test thread, and not on the worker that posted it.
    QCoreApplication::processEvents();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

} // namespace
} // namespace kelvo
