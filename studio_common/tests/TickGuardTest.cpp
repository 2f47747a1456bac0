#include "studio_common/TickGuard.h"

#include "studio_common/Notifier.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

namespace kelvo {
namespace {

struct RecordingNotifier : Notifier
{
    void connectionError() override {}
    void error(const QString& text) override { errors << text; }
    void notice(const QString& text) override { notices << text; }
    QStringList errors;
    QStringList notices;
};

TEST(TickGuardTest, ALastingFaultIsToldOnceAndTheWorkGoesOnBeingRun)
{
    RecordingNotifier notifier;
    TickGuard guard(notifier);
    int runs = 0;
    for (int tick = 0; tick < 50; ++tick) {
        EXPECT_FALSE(guard.run([&] {
            ++runs;
            throw std::runtime_error("Disk full");
        }));
    }
    EXPECT_TRUE(guard.run([&] { ++runs; }));
    EXPECT_EQ(runs, 51);
    EXPECT_EQ(notifier.notices, QStringList{QStringLiteral("Disk full")});
    // A box that waits would hold the timers up: a tick never asks for one.
    EXPECT_TRUE(notifier.errors.isEmpty());
}

TEST(TickGuardTest, EachDifferentFaultIsToldAndAnUnknownOneHasAText)
{
    RecordingNotifier notifier;
    TickGuard guard(notifier);
    guard.run([] { throw std::runtime_error("first"); });
    guard.run([] { throw 42; });
    guard.run([] { throw std::runtime_error("second"); });
    guard.run([] { throw std::runtime_error("first"); });
    // A guard inside a guarded run catches its own fault; the outer run ends well.
    EXPECT_TRUE(guard.run([&] { guard.run([] { throw std::runtime_error("inner"); }); }));
    EXPECT_EQ(notifier.notices,
              (QStringList{QStringLiteral("first"), QStringLiteral("Unexpected error."),
                           QStringLiteral("second"), QStringLiteral("inner")}));
}

} // namespace
} // namespace kelvo
