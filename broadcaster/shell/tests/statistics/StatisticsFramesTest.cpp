/*
 * Tests the relay graph frame and the stream statistics frame against a TRelayList of test relays
 * and a manual clock, at a fixed current time. The graph adds and drops chart series as relays
 * join and leave the list. It scales its left axis from samples and spans its time axis from an
 * hour back to a minute ahead. The stats frame copies viewer counts and the peak only while its
 * stream clock runs. Its clock ticks only while started and shown.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelayGraph.h"
#include "broadcaster/shell/ui/statistics/TfrmStatsWox.h"
#include "broadcaster/shell/ui/statistics/TfrmViewersInfo.h"
#include "broadcaster/streaming/relays/TRelayList.h"
#include "broadcaster/streaming/tests/RelayTestSupport.h"
#include "platform/core/Clock.h"

#include <QCategoryAxis>
#include <QChart>
#include <QImage>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::TestRelay;

// add makes a test relay with the given activity and viewer count and puts it in the shared list.
class StatisticsFramesTest : public ::testing::Test
{
protected:
    std::shared_ptr<TestRelay> add(bool active, int viewers)
    {
        auto relay = std::make_shared<TestRelay>(rig.services);
        relay->set(active, viewers);
        list.AddRelay(relay);
        return relay;
    }

    test::RelayRig rig;
    TRelayList list;
    ManualClock clock;
    // A fixed time makes the time axis bounds and tick labels predictable.
    const QDateTime now{QDate(2026, 3, 1), QTime(9, 5)};
};

// From the table: up to 3 gives 3; otherwise the rounded-up largest plus its remainder by 3. So 4
// gives 5, 5 gives 7, 6 gives 6, 10 gives 11, and 3.6 counts as 4 and gives 5.
TEST(RelayGraphAxis, LeftMaximumIsAtLeastThreePlusItsRemainder)
{
    struct Case
    {
        double largest;
        int maximum;
    };
    for (const Case c : {Case{0, 3}, Case{1, 3}, Case{2, 3}, Case{3, 3}, Case{4, 5}, Case{5, 7},
                         Case{6, 6}, Case{10, 11}, Case{3.6, 5}}) {
        EXPECT_EQ(TfrmRelayGraph::LeftAxisMaximum(c.largest), c.maximum) << c.largest;
    }
}

TEST_F(StatisticsFramesTest, GraphDrawsEveryLineAndScalesToTheTotal)
{
    const auto first = add(true, 4);
    TfrmRelayGraph graph;
    graph.SetRelays(&list);
    graph.Attach();
    // Each relay gets a line and a marker series, and so does the total: 2 per relay plus 2, so 4
    // here, 6 with the second relay.
    EXPECT_EQ(graph.chart()->series().size(), 4) << "a line and its markers, per relay and total";
    graph.RefreshGraph(now);
    EXPECT_EQ(graph.leftAxis()->max(), TfrmRelayGraph::kInitialLeftMaximum)
        << "no samples yet: the left axis stays";
    // The time axis runs from one hour before now to one minute after it, labelled on the quarter
    // hours inside that span.
    EXPECT_EQ(graph.bottomAxis()->min(), double(now.addSecs(-3600).toMSecsSinceEpoch()));
    EXPECT_EQ(graph.bottomAxis()->max(), double(now.addSecs(60).toMSecsSinceEpoch()));
    EXPECT_EQ(graph.bottomAxis()->categoriesLabels(),
              (QStringList{"8:15", "8:30", "8:45", "9:00"}));
    EXPECT_EQ(TfrmRelayGraph::TickLabel(QDateTime(QDate(2026, 3, 1), QTime(14, 30))), "14:30");

    // One sample with 4 viewers: the left maximum becomes 5 by the rule above, and the labels
    // split it into thirds.
    list.AddGraphSample(now);
    graph.RefreshGraph(now);
    EXPECT_EQ(graph.leftAxis()->max(), 5);
    EXPECT_EQ(graph.leftAxis()->categoriesLabels(), (QStringList{"0", "1.67", "3.33", "5"}));
    EXPECT_EQ(graph.viewersInfo()->shownViewers(), "4");

    const auto second = add(false, 2);
    EXPECT_EQ(graph.chart()->series().size(), 6);
    list.Remove(first);
    EXPECT_EQ(graph.chart()->series().size(), 4);
    // Detach removes every series and releases the list's plot.
    graph.Detach();
    EXPECT_TRUE(graph.chart()->series().isEmpty());
    EXPECT_EQ(list.plot(), nullptr);
}

// How far right the display's lit pixels reach, as a share of its width.
double litExtent(QWidget& display)
{
    display.resize(80, 24);
    const QImage image = display.grab().toImage();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = right + 1; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 100)
                right = x;
    return double(right + 1) / image.width();
}

// The main window's counters follow the relays only while the stream runs.
TEST_F(StatisticsFramesTest, StatsFrameCountsWhileTheStreamClockRuns)
{
    const auto relay = add(true, 3);
    TfrmStatsWox frame(clock);
    frame.SetRelays(&list);
    clock.advance(5000);
    frame.tickClocks();
    // The frame's counters stay 0 while the stream clock has not started.
    EXPECT_EQ(frame.shownViewers(), 0) << "the stream clock is not running";

    frame.StartStreamClock();
    // 61 s after the start the elapsed time reads one minute and one second.
    clock.advance(61000);
    frame.tickClocks();
    EXPECT_EQ(frame.shownStreamTime(), "00:01:01");
    EXPECT_EQ(frame.shownViewers(), 3);
    EXPECT_EQ(frame.shownViewersHigh(), 3);
    // The counts read from the left.
    for (const char* name : {"eViewers", "eViewers_High"}) {
        auto* display = frame.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(display, nullptr) << name;
        // The digits are drawn from the left, so less than half the width is lit.
        EXPECT_LT(litExtent(*display), 0.5) << name;
    }

    relay->set(true, 1);
    clock.advance(1000);
    frame.tickClocks();
    EXPECT_EQ(frame.shownViewers(), 1);
    // The count drops to 1 but the high mark keeps 3.
    EXPECT_EQ(frame.shownViewersHigh(), 3) << "the peak never falls";

    frame.StopStreamClock();
    relay->set(true, 7);
    clock.advance(1000);
    frame.tickClocks();
    // Stopped, the frame ignores the new count of 7.
    EXPECT_EQ(frame.shownViewers(), 1) << "counters keep their last values while stopped";
}

// The clock ticks only while it is both started and shown; hiding pauses it and showing again
// resumes it.
TEST_F(StatisticsFramesTest, StreamClockWakesOnlyWhileRunningAndShown)
{
    TfrmStatsWox frame(clock);
    frame.show();
    EXPECT_FALSE(frame.streamClockTicking()) << "no stream clock yet";
    frame.StartStreamClock();
    EXPECT_TRUE(frame.streamClockTicking());
    frame.hide();
    EXPECT_FALSE(frame.streamClockTicking()) << "hidden";
    frame.show();
    EXPECT_TRUE(frame.streamClockTicking());
    frame.StopStreamClock();
    EXPECT_FALSE(frame.streamClockTicking()) << "stopped";
}

} // namespace
} // namespace kelvo
