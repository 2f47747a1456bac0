#include "broadcaster/model/TSongInfo.h"
#include "broadcaster/shell/core/TRelays_wrapper.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/tests/RelayTestSupport.h"
#include "testsupport/LoopbackPeer.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::TestRelay;

// The relay side on a clock the test moves, with one relay kind whose
// polls it counts and a directory where nobody listens.
class RelaySideTest : public ::testing::Test
{
protected:
    std::unique_ptr<TRelays_wrapper> makeSide()
    {
        std::vector<BuiltinPlugin> kinds{{&shoutcastRelayInfo, [this] {
                                              auto relay =
                                                  std::make_shared<TestRelay>(rig.services);
                                              made.push_back(relay);
                                              return relay;
                                          }}};
        auto side = std::make_unique<TRelays_wrapper>(
            QString(), std::move(kinds),
            std::make_unique<TTouch>(
                "Kelvo", "2.6.0", clock, rig.http,
                TTouch::Directory{QStringLiteral("127.0.0.1:%1").arg(test::closedPort())},
                clock.wallTime()),
            clock);
        side->touch().SetReporter([this](const QString& text, int) { reports.append(text); });
        return side;
    }

    void loadOneRelay(TRelays_wrapper& side)
    {
        TConfigDoc_XML document{QString()};
        const ConfigDocPtr qor = document.GetSection("Qor");
        const ConfigDocPtr relays = qor->GetSection("Relays");
        relays->WriteInteger("Count", 2);
        relays->GetSection("Relay0")->WriteString("PluginGUID", shoutcastRelayInfo()->GUID);
        relays->GetSection("Relay1")->WriteString("PluginGUID", icecast2RelayInfo()->GUID);
        side.Load(*qor);
    }

    test::RelayRig rig;
    ManualClock clock;
    std::vector<std::shared_ptr<TestRelay>> made;
    QStringList reports;
};

// Statistics 15 s after creation and then every 60 s, graph samples 30 s
// and then every 60 s, the first announcement after 60 s and then every
// 300 s; also across the point where a 32-bit millisecond count wraps.
TEST_F(RelaySideTest, ScheduleRunsFromTheHeartBeatTick)
{
    struct Step
    {
        std::int64_t at; // ms after creation
        int polls;
        std::size_t samples;
        std::int64_t lastTouch; // ms after creation
    };
    const Step steps[] = {
        {15000, 0, 0, -240000}, {15001, 1, 0, -240000}, {30000, 1, 0, -240000},
        {30001, 1, 1, -240000}, {60000, 1, 1, -240000}, {60001, 1, 1, 60001},
        {75001, 1, 1, 60001},   {75002, 2, 1, 60001},   {90002, 2, 2, 60001},
        {360001, 3, 3, 60001},  {360002, 3, 3, 360002}, {420003, 4, 4, 360002},
    };
    for (const std::int64_t origin : {std::int64_t(0), (std::int64_t(1) << 32) - 200000}) {
        SCOPED_TRACE(origin);
        clock.advance(origin - clock.nowMs());
        made.clear();
        const auto side = makeSide();
        loadOneRelay(*side);
        ASSERT_EQ(made.size(), 1u) << "only the kinds built in are made";
        ASSERT_EQ(side->Relays().Count(), 1);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.at);
            clock.advance(origin + step.at - clock.nowMs());
            side->Tick();
            EXPECT_EQ(made[0]->updates, step.polls);
            EXPECT_EQ(made[0]->GetGraphLine().points().size(), step.samples);
            EXPECT_EQ(side->touch().GetLastTouch(), origin + step.lastTouch);
        }
    }
}

TEST_F(RelaySideTest, SongChangeAnnouncesAtOnceAndMovesTheNextAnnouncement)
{
    const auto side = makeSide();
    side->touch().station().SetStationID(5);
    clock.advance(10000);
    side->SongChange(std::make_shared<TSongInfo>(0, QString()));
    EXPECT_EQ(side->touch().GetLastTouch(), 10000);
    EXPECT_EQ(reports, QStringList{"Touch aborted: At least one relay must be active AND public."})
        << "an empty list still builds the document";
    clock.advance(50001);
    side->Tick();
    EXPECT_EQ(side->touch().GetLastTouch(), 10000);
    EXPECT_EQ(side->Relays().GetTotalLine().points().size(), 1u)
        << "the graph is sampled with no relay";
    clock.advance(250000);
    side->Tick();
    EXPECT_EQ(side->touch().GetLastTouch(), 310001);
}

} // namespace
} // namespace kelvo
