#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/LineFile.h"
#include "platform/media/MediaPlayer.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::item;
using test::liveBreak;
using test::Studio;

struct PlayoutCase
{
    std::array<int, 3> order;
    bool realistic;
};

// The three timers run in no fixed order: every scenario below also runs
// with the other orders, and on players that learn a file's length late and
// take their time to start, as GStreamer's do.
class Playout : public ::testing::TestWithParam<PlayoutCase>
{
protected:
    Playout()
    {
        if (GetParam().realistic)
            studio.useRealisticPlayers();
    }
    void tick(int count = 1) { studio.tick(count, GetParam().order); }
    // The moment a start has become audible.
    bool tickUntilPlaying(int count)
    {
        return tickUntil([&] { return studio.playingCount() == count; }, 10);
    }
    std::int64_t latencyMs() const { return GetParam().realistic ? 800 : 0; }
    bool tickUntil(const std::function<bool()>& condition, int maxTicks = 20000)
    {
        for (int i = 0; i < maxTicks; ++i) {
            if (condition())
                return true;
            tick();
        }
        return condition();
    }
    // Index in the player log of the player's first Play call.
    std::size_t playCall(int player)
    {
        const auto& calls = studio.players.log().calls();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].player == player && calls[i].kind == SimulatedMediaCall::Kind::Play)
                return i;
        return calls.size();
    }

    Studio studio;
};

TEST_P(Playout, SegueStartsTheNextItemWithHalfASecondLeftAndFadesTheOldOneByItsStep)
{
    studio.writePlaylist(
        {item("A", 10, "00:00:06", "0", "2"), item("B", 10, "00:00:00", "0", "0")});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    // A is heard from the end of its player's start.
    const std::int64_t startA = studio.clock.nowMs() + latencyMs();
    ASSERT_TRUE(tickUntil([&] { return studio.playing(2); }, 100));
    const std::size_t mark = playCall(2);
    const std::int64_t startB = studio.players.log().calls().at(mark).atMs;
    // At most half a second before A's cue-out, and not a tick earlier.
    EXPECT_GE(startB - startA, 5500);
    EXPECT_LT(startB - startA, 5600);

    ASSERT_TRUE(tickUntil([&] { return !studio.playing(1); }, 100));
    tick(2);
    // FADEOUTSP 2: 1000 falls by 50 a tick, the player gets a tenth.
    const std::vector<int> fall = studio.volumes(1, mark);
    ASSERT_GE(fall.size(), 19u);
    for (std::size_t i = 0; i < 19; ++i)
        EXPECT_EQ(fall[i], 95 - 5 * int(i)) << i;
    EXPECT_EQ(studio.volumes(2, mark).front(), 100);
    // B plays to its end: its TIME is the length the broadcaster learns.
    EXPECT_EQ(studio.link.songs,
              (QStringList{"A Artist|A|Music|00:00:06", "B Artist|B|Music|00:00:10"}));
}

// START over A (FADEOUTSP 0) fades it at the manual speed; B is over
// before that fade is and its advance clears the manual fade: A still fades
// out rather than playing on under C at the level it had reached.
TEST_P(Playout, ASegueFadeFinishesWhenTheNextItemEndsFirst)
{
    studio.writePlaylist({item("A", 60), item("B", 10, "00:00:01"), item("C", 60)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    ASSERT_TRUE(tickUntilPlaying(1));
    tick(50);
    const std::size_t mark = studio.logSize();
    studio.engine().VrDemoButtonStartClick();
    ASSERT_TRUE(tickUntil([&] { return studio.engine().field("TITLE") == "C"; }, 30));
    EXPECT_TRUE(studio.playing(1)) << "A was still fading when C came";
    // The manual fade of 3 s, whatever came on air meanwhile.
    ASSERT_TRUE(tickUntil([&] { return !studio.playing(1); }, 30));
    const std::vector<int> fall = studio.volumes(1, mark);
    EXPECT_TRUE(std::is_sorted(fall.rbegin(), fall.rend()));
    EXPECT_EQ(fall.back(), 0);
}

TEST_P(Playout, LiveBreakWaitsForStartAndTheEndMarkerStopsPlayout)
{
    studio.writePlaylist({item("A", 5), liveBreak("00:02:30"), item("B", 5)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    ASSERT_TRUE(tickUntil([&] { return studio.engine().flags().LiveBreakPending; }, 100));
    tick(600);
    EXPECT_EQ(studio.playingCount(), 0);
    EXPECT_EQ(studio.engine().tracker(), "00:00:00");
    studio.engine().VrDemoButtonStartClick();
    EXPECT_TRUE(tickUntilPlaying(1));
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    ASSERT_TRUE(tickUntil([&] { return studio.engine().flags().EndReached; }, 100));
    tick(100);
    EXPECT_EQ(studio.playingCount(), 0);
    // The cursor rests on the last item; START does nothing after the end.
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    studio.engine().VrDemoButtonStartClick();
    tick(10);
    EXPECT_EQ(studio.playingCount(), 0);
    // Next never rests on the end marker; Prior moves back and START plays that row.
    studio.engine().VrDemoButtonNextClick();
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    studio.engine().VrDemoButtonPriorClick();
    studio.engine().VrDemoButtonPriorClick();
    EXPECT_EQ(studio.engine().field("TITLE"), "A");
    studio.engine().VrDemoButtonStartClick();
    EXPECT_TRUE(tickUntilPlaying(1));
    EXPECT_EQ(studio.engine().field("TITLE"), "A");
}

TEST_P(Playout, HoldPlaysTheItemToItsEndAndStartContinues)
{
    studio.writePlaylist({item("A", 40, "00:00:20", "0", "2"), item("B", 120), item("C", 20)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    tick(20);
    studio.engine().VrDemoButtonStopClick();
    EXPECT_TRUE(studio.engine().flags().HoldOn);
    EXPECT_EQ(studio.engine().workingCueOut(), "00:00:40");
    tick(70);
    EXPECT_FALSE(studio.engine().startRed());
    tick(50);
    // The last 30 s before the end: START shows red, and segues.
    EXPECT_TRUE(studio.engine().startRed());
    EXPECT_EQ(studio.engine().field("TITLE"), "A");
    studio.engine().VrDemoButtonStartClick();
    EXPECT_TRUE(tickUntilPlaying(2));
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    // The held deck plays on at full volume under the new item.
    EXPECT_EQ(studio.engine().slider(1), 1000);

    // STOP twice fades everything out; START goes on with the next row.
    tick(400);
    ASSERT_EQ(studio.engine().field("TITLE"), "B");
    studio.engine().VrDemoButtonStopClick();
    studio.engine().VrDemoButtonStopClick();
    ASSERT_TRUE(tickUntil([&] { return studio.playingCount() == 0; }, 50));
    tick(200);
    EXPECT_EQ(studio.playingCount(), 0);
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    studio.engine().VrDemoButtonStartClick();
    EXPECT_TRUE(tickUntilPlaying(1));
    EXPECT_EQ(studio.engine().field("TITLE"), "C");
}

TEST_P(Playout, HeldItemThatEndsWaitsForStart)
{
    studio.writePlaylist({item("A", 10, "00:00:05"), item("B", 10)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    tick(10);
    studio.engine().VrDemoButtonStopClick();
    tick(200);
    EXPECT_EQ(studio.playingCount(), 0);
    EXPECT_EQ(studio.engine().field("TITLE"), "A");
    EXPECT_EQ(studio.engine().slider(1) + studio.engine().slider(2) + studio.engine().slider(3), 0);
    studio.engine().VrDemoButtonStartClick();
    EXPECT_TRUE(tickUntilPlaying(1));
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
}

TEST_P(Playout, DropNowLowersTheFullDeckToTheDropLevelAndAgainRaisesIt)
{
    studio.writePlaylist({item("A", 60)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    tick(20);
    ASSERT_EQ(studio.engine().slider(1), 1000);
    const std::size_t mark = studio.logSize();
    studio.engine().PanelDropNowClick();
    tick(15);
    // DropFadeSecs 3: a step of 33 from 1000 down to 650, where it stays.
    const std::vector<int> down = {96, 93, 90, 86, 83, 80, 76, 73, 70, 67, 65};
    std::vector<int> got = studio.volumes(1, mark);
    ASSERT_GE(got.size(), down.size());
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + long(down.size())), down);
    EXPECT_EQ(studio.engine().slider(1), 650);
    EXPECT_TRUE(studio.engine().dropNowLed());

    const std::size_t mark2 = studio.logSize();
    studio.engine().PanelDropNowClick();
    tick(15);
    const std::vector<int> up = {68, 71, 74, 78, 81, 84, 88, 91, 94, 98, 100};
    got = studio.volumes(1, mark2);
    ASSERT_GE(got.size(), up.size());
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + long(up.size())), up);
    EXPECT_FALSE(studio.engine().dropNowLed());
    EXPECT_EQ(studio.engine().slider(1), 1000);
}

TEST_P(Playout, DynamicItemGetsItsMeasuredLengthInTheCurrentPlaylist)
{
    auto dynamic = item("News", 180);
    dynamic.item.type = "Dynamic";
    dynamic.fileSeconds = 250;
    studio.writePlaylist({dynamic, item("B", 10)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    EXPECT_TRUE(studio.engine().dynamicLed());
    // Measured once the deck plays and its player knows the length.
    EXPECT_TRUE(tickUntil([&] { return !studio.engine().dynamicLed(); }, 35));
    tick();
    EXPECT_EQ(studio.storedColumn("TIME").front(), "00:04:10");
    EXPECT_EQ(studio.storedColumn("FADEOUTPOS").front(), "00:04:10");
    EXPECT_EQ(studio.storedColumn("FADEINPOS").front(), "00:00:00");
    // The TO CUE display counts to the new end.
    EXPECT_TRUE(studio.engine().toCue().startsWith("00:04:"))
        << studio.engine().toCue().toStdString();
}

TEST_P(Playout, TenThreeMinuteItemsShowTheirAirTimes)
{
    std::vector<test::Row> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(item(QStringLiteral("Song%1").arg(i), 180));
    studio.writePlaylist(rows);
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    QStringList panels;
    for (int line = 1; line <= 7; ++line)
        panels << studio.engine().airTimes().text(line);
    EXPECT_EQ(panels, (QStringList{"10:00:00", "10:03:00", "10:06:00", "10:09:00", "10:12:00",
                                   "10:15:00", "10:18:00"}));
    ASSERT_TRUE(tickUntil([&] { return studio.engine().field("TITLE") == "Song1"; }, 2000));
    EXPECT_EQ(studio.engine().airTimes().text(1), "10:00:00");
    EXPECT_EQ(studio.engine().cursorLine(), 2);
}

INSTANTIATE_TEST_SUITE_P(TickOrders, Playout,
                         ::testing::Values(PlayoutCase{{0, 1, 2}, false},
                                           PlayoutCase{{2, 1, 0}, false},
                                           PlayoutCase{{1, 2, 0}, false},
                                           PlayoutCase{{0, 1, 2}, true},
                                           PlayoutCase{{2, 1, 0}, true}),
                         [](const ::testing::TestParamInfo<PlayoutCase>& info) {
                             std::string name = "Order";
                             for (int which : info.param.order)
                                 name += std::to_string(which);
                             return name + (info.param.realistic ? "RealisticPlayers" : "");
                         });

// In a list no other program changes, each line shows the air time the
// panels were laid out with for it, whatever the list's length, from START
// to the list's end.
TEST(AirTimeLines, EachLineShowsItsRowsAirTimeAsLaidOutForIt)
{
    for (const int items : {2, 4, 9}) {
        SCOPED_TRACE(items);
        Studio studio;
        std::vector<test::Row> rows;
        for (int i = 0; i < items; ++i)
            rows.push_back(item(QStringLiteral("Song%1").arg(i), 2 + i % 3));
        studio.writePlaylist(rows);
        studio.activate();
        studio.engine().VrDemoButtonStartClick();
        int compared = 0;
        QString onAir;
        for (int i = 0; i < 500 && !studio.engine().flags().EndReached; ++i) {
            studio.tick();
            // The panels change at START and at each advance.
            if (studio.engine().field("TITLE") == onAir && !studio.engine().flags().EndReached)
                continue;
            onAir = studio.engine().field("TITLE");
            const auto lines = studio.engine().gridLines();
            const auto shown = studio.engine().airTimeTexts();
            for (int line = 1; line <= AirTimes::kLines; ++line) {
                if (lines.at(std::size_t(line - 1)).recNo == 0)
                    continue;
                ++compared;
                ASSERT_EQ(shown.at(std::size_t(line - 1)).toStdString(),
                          studio.engine().airTimes().text(line).toStdString())
                    << "line " << line << " with " << studio.engine().field("TITLE").toStdString()
                    << " on air";
            }
        }
        EXPECT_TRUE(studio.engine().flags().EndReached);
        EXPECT_GT(compared, 0);
    }
}

} // namespace
} // namespace kelvo
