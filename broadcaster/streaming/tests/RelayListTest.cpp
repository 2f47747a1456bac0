/*
 * Checks how the relay list sums viewers over its relays, samples them into graph lines, and saves
 * and reloads relays from config sections. It also checks the host cleanup of a single relay and
 * the instance-id counter. The fixture's add helper puts a TestRelay with chosen figures into the
 * list. useShoutcastKind installs a maker that turns plugin GUIDs into relays, so Load can build
 * only the kinds the maker knows. Relay identities matter only in edit mode, where a saved
 * instance id lets Load reuse or remove a live relay.
 */
#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/relays/TRelayList.h"
#include "broadcaster/streaming/relays/TRelay_OSV.h"
#include "broadcaster/streaming/relays/TRelay_Shoutcast.h"
#include "broadcaster/streaming/tests/RelayTestSupport.h"
#include "platform/core/Error.h"

#include <gtest/gtest.h>
#include <set>

namespace kelvo {
namespace {

using test::TestRelay;

class RelayListTest : public ::testing::Test
{
protected:
    // Builds a relay already showing the given activity, viewer count and maximum (-1 when none is
    // given), adds it to the list and returns it so the test can change its figures later.
    std::shared_ptr<TestRelay> add(bool active, int viewers, int max = -1)
    {
        auto relay = std::make_shared<TestRelay>(rig.services);
        relay->set(active, viewers, max);
        list.AddRelay(relay);
        return relay;
    }

    void useShoutcastKind()
    {
        // Load asks this maker for each stored PluginGUID; the null answer for any other GUID is
        // how a relay of an unknown kind gets left out.
        list.SetRelayMaker([this](const QString& guid) -> IRelayPtr {
            if (guid == QLatin1String(shoutcastRelayInfo()->GUID))
                return std::make_shared<TRelay_Shoutcast>(rig.services);
            if (guid == QLatin1String(osvRelayInfo()->GUID))
                return std::make_shared<TRelay_OSV>(rig.services);
            return nullptr;
        });
    }

    test::RelayRig rig;
    TRelayList list;
    // A fixed moment, so the x value of every graph point can be compared exactly.
    const QDateTime now{QDate(2026, 3, 1), QTime(9, 5)};
};

TEST_F(RelayListTest, TotalsCountActiveRelaysAndThePeakNeverFalls)
{
    EXPECT_EQ(list.GetViewers(), 0);
    EXPECT_EQ(list.GetViewersHigh(), 0);
    EXPECT_EQ(list.GetViewersMax(), "0");
    EXPECT_FALSE(list.AnyActive());

    auto fresh = std::make_shared<TestRelay>(rig.services);
    EXPECT_EQ(fresh->GetStatus(), "Waiting...");
    EXPECT_EQ(fresh->GetViewersMax(), -1);
    list.AddRelay(fresh);
    // A relay that reports a maximum of -1 makes the list's maximum read Unlimited.
    EXPECT_EQ(list.GetViewersMax(), "Unlimited") << "a relay never polled has no limit";

    fresh->set(true, 4, 50);
    const auto second = add(true, 3, 20);
    EXPECT_EQ(list.GetViewers(), 7);
    // Both relays are active: 4 + 3 = 7 viewers, 50 + 20 = 70 as maximum, and the peak becomes 7.
    EXPECT_EQ(list.GetViewersMax(), "70");
    EXPECT_EQ(list.GetViewersHigh(), 7);
    second->set(false, 9, 0);
    EXPECT_EQ(list.GetViewers(), 4) << "an inactive relay adds 0 whatever it last read";
    // The peak keeps 7 although the current total fell to 4; after the second relay reports a
    // maximum of 0, the list's maximum reads Unlimited.
    EXPECT_EQ(list.GetViewersHigh(), 7);
    EXPECT_EQ(list.GetViewersMax(), "Unlimited");
    EXPECT_TRUE(list.AnyActive());
}

TEST_F(RelayListTest, GraphSamplesColourTheMarkersAndKeepAtMostNinetyPoints)
{
    // With no relays, a sample still adds a total point of 0, marked in the inactive colour.
    list.AddGraphSample(now);
    ASSERT_EQ(list.GetTotalLine().points().size(), 1u);
    EXPECT_EQ(list.GetTotalLine().points()[0].y, 0);
    EXPECT_EQ(list.GetTotalLine().markerColor(), TRelayList::kInactiveColor);

    const auto up = add(true, 5);
    up->SetColor(0x00FF00);
    const auto down = add(false, 8);
    list.AddGraphSample(now);
    EXPECT_EQ(up->GetGraphLine().points().back().y, 5);
    EXPECT_EQ(up->GetGraphLine().markerColor(), 0x00FF00u);
    EXPECT_EQ(down->GetGraphLine().points().back().y, 0);
    EXPECT_EQ(down->GetGraphLine().markerColor(), TRelayList::kInactiveColor);
    // The total counts only the active relay, so 5 rather than 13, and its marker turns to
    // 0x800000 once any relay is active.
    EXPECT_EQ(list.GetTotalLine().points().back().y, 5);
    EXPECT_EQ(list.GetTotalLine().markerColor(), 0x800000u);
    EXPECT_EQ(list.GetTotalLine().points().back().x, double(now.toMSecsSinceEpoch()));

    struct Case
    {
        int samples;
        std::size_t points;
    };
    // A line is cut back to 75 points as soon as it would hold 91. The up line starts with 1
    // point: 1 + 89 = 90 stays, one more makes 91 and drops to 75, and 15 more reach 90 again. The
    // total line holds one point more, so it goes to 91 and then 75, then 76, then 91 and 75
    // again, then 76.
    for (const Case c : {Case{89, 90}, Case{1, 75}, Case{15, 90}, Case{1, 75}}) {
        for (int i = 0; i < c.samples; ++i)
            list.AddGraphSample(now.addSecs(60 * i));
        EXPECT_EQ(up->GetGraphLine().points().size(), c.points);
        EXPECT_EQ(list.GetTotalLine().points().size(), c.points + 1 > 90 ? 75 : c.points + 1);
    }
}

TEST_F(RelayListTest, SavedAndLoadedRelaysKeepTheirKeysAndIdentities)
{
    useShoutcastKind();
    TConfigDoc_XML document{QString()};
    const ConfigDocPtr stored = document.GetSection("Relays");
    // Three stored sections: a Shoutcast relay whose host carries a scheme, one with a GUID the
    // maker does not know, and a media-point relay with a Details value of its own.
    stored->WriteInteger("Count", 3);
    const ConfigDocPtr first = stored->GetSection("Relay0");
    first->WriteString("PluginGUID", shoutcastRelayInfo()->GUID);
    first->WriteString("Host", "http://radio.example");
    first->WriteString("Alias", "live");
    stored->GetSection("Relay1")->WriteString("PluginGUID",
                                              "{00000000-0000-0000-0000-000000000000}");
    const ConfigDocPtr third = stored->GetSection("Relay2");
    third->WriteString("PluginGUID", osvRelayInfo()->GUID);
    third->WriteString("Details", "kept?");
    list.Load(*stored);

    ASSERT_EQ(list.Count(), 2) << "an unknown kind adds nothing";
    const IRelayPtr shout = list.GetItem(0);
    EXPECT_EQ(shout->GetHost(), "radio.example");
    // The scheme is dropped from the host, and the details read back as a URL made of host, port
    // 8000 and alias.
    EXPECT_EQ(shout->GetDetails(), "http://radio.example:8000/live");
    EXPECT_EQ(list.GetItem(1)->GetDetails(), "mms://localhost/") << "the media point rebuilds it";
    // Each loaded relay gets a nonzero instance id of its own.
    EXPECT_GT(shout->GetInstanceID(), 0u);
    EXPECT_NE(shout->GetInstanceID(), list.GetItem(1)->GetInstanceID());

    TConfigDoc_XML saved{QString()};
    list.Save(*saved.GetSection("Relays"));
    // Outside edit mode, the InstanceID saved for a relay is 0.
    EXPECT_EQ(saved.GetSection("Relays")->GetSection("Relay0")->ReadInteger("InstanceID", -1), 0);

    // In edit mode the identities go out, and come back as orders.
    saved.SetEditMode(true);
    const ConfigDocPtr edited = saved.GetSection("Relays");
    list.Save(*edited);
    const ConfigDocPtr shoutSection = edited->GetSection("Relay0");
    EXPECT_EQ(shoutSection->ReadInteger("InstanceID", 0), shout->GetInstanceID());
    shoutSection->WriteString("Alias", "other");
    // A negative id is an order to remove the relay with that id, while Relay0 keeps its id and
    // takes a new alias.
    edited->GetSection("Relay1")->WriteInteger("InstanceID",
                                               -std::int64_t(list.GetItem(1)->GetInstanceID()));
    list.Load(*edited);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0), shout) << "a known identity reloads the live relay";
    EXPECT_EQ(shout->GetAlias(), "other");
    list.Load(*edited);
    EXPECT_EQ(list.Count(), 1) << "a removal order for a relay gone changes nothing";

    // Loading a section that holds nothing leaves the list as it was.
    list.Load(*saved.GetSection("Relays")->GetSection("nothing"));
    EXPECT_EQ(list.Count(), 1);
}

// The host is kept without a scheme, however many a hand put before it, so
// that saving and loading again keeps it as it is.
TEST(RelaySettings, TheHostLosesEverySchemeAndKeepsThroughASave)
{
    // Each pair is the Host as written and the host expected after loading, and again after a save
    // and a reload.
    test::RelayRig rig;
    const std::pair<const char*, const char*> cases[] = {
        {"radio.example", "radio.example"},
        {"http://radio.example", "radio.example"},
        {"http://http://radio.example:8000/", "radio.example:8000/"},
        {"hp://rap://rap://radio.example", "radio.example"},
    };
    for (const auto& [written, kept] : cases) {
        SCOPED_TRACE(written);
        TestRelay relay(rig.services);
        test::RelayRig::load(relay, {{"Host", written}});
        EXPECT_EQ(relay.GetHost(), kept);
        TConfigDoc_XML saved{QString()};
        relay.Save(*saved.GetSection("Relay"));
        TestRelay again(rig.services);
        again.Load(*saved.GetSection("Relay"));
        EXPECT_EQ(again.GetHost(), kept);
    }
}

// A relay whose settings cannot be read after the base keys.
class RefusingRelay final : public TRelay
{
public:
    using TRelay::TRelay;
    const PluginInfo* GetPluginInfo() const override { return shoutcastRelayInfo(); }
    void WebDone(int, const QString&) override {}
    // Reads the base keys first and then fails, so the relay is already half loaded when the error
    // leaves.
    void Load(IConfigDoc& section) override
    {
        TRelay::Load(section);
        throw Error(QStringLiteral("Relay: settings damaged"));
    }
};

TEST_F(RelayListTest, ARelayRefusingItsSettingsIsLeftOutAndTheOthersLoad)
{
    // Only the OSV GUID yields the refusing relay; every other GUID yields a Shoutcast relay.
    list.SetRelayMaker([this](const QString& guid) -> IRelayPtr {
        if (guid == QLatin1String(osvRelayInfo()->GUID))
            return std::make_shared<RefusingRelay>(rig.services);
        return std::make_shared<TRelay_Shoutcast>(rig.services);
    });
    TConfigDoc_XML document{QString()};
    const ConfigDocPtr stored = document.GetSection("Relays");
    stored->WriteInteger("Count", 2);
    stored->GetSection("Relay0")->WriteString("PluginGUID", osvRelayInfo()->GUID);
    stored->GetSection("Relay1")->WriteString("PluginGUID", shoutcastRelayInfo()->GUID);
    // The error from one relay must neither escape Load nor stop the relay after it from loading.
    ASSERT_NO_THROW(list.Load(*stored));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->GetServer(), "Shoutcast");
    // Adding from a plugin swallows the same error and adds nothing.
    ASSERT_NO_THROW(list.AddFromPlugin(osvRelayInfo()->GUID, *stored->GetSection("Relay0")));
    EXPECT_EQ(list.Count(), 1);
}

// Saving in edit mode clears nothing; the sections of relays gone must go
// all the same, or the next relay added at that place takes one over.
TEST_F(RelayListTest, SavingLeavesNoSectionsBeyondTheCount)
{
    for (const bool editMode : {true, false}) {
        SCOPED_TRACE(editMode);
        list.Clear();
        const auto first = add(false, 0);
        const auto second = add(false, 0);
        TConfigDoc_XML document{QString()};
        document.SetEditMode(editMode);
        const ConfigDocPtr relays = document.GetSection("Relays");
        list.Save(*relays);
        // A stray section beyond the count, like the one a third relay saved earlier would leave.
        relays->GetSection("Relay2")->WriteString("Host", "left.example");
        list.Remove(first);
        list.Save(*relays);
        // After the removal only Relay0 remains, and Relay1 and the stray Relay2 must be gone in
        // both modes; only edit mode writes the second relay's real id into Relay0.
        EXPECT_EQ(relays->ReadInteger("Count", -1), 1);
        EXPECT_TRUE(relays->HasSection("Relay0"));
        EXPECT_FALSE(relays->HasSection("Relay1"));
        EXPECT_FALSE(relays->HasSection("Relay2"));
        EXPECT_EQ(relays->GetSection("Relay0")->ReadInteger("InstanceID", -1),
                  editMode ? std::int64_t(second->GetInstanceID()) : 0);
    }
}

TEST(RelayInstanceIds, PositiveUniqueAndWithin32Bits)
{
    // Ids start at 1, and a thousand in a row never repeat.
    RelayInstanceIds ids;
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(seen.insert(ids.next()).second);
    EXPECT_EQ(*seen.begin(), 1u);
    // After 0x7FFFFFFF, the largest positive value of a signed 32-bit integer, the counter wraps
    // to 1 and skips 0.
    RelayInstanceIds nearEnd(0x7FFFFFFE);
    EXPECT_EQ(nearEnd.next(), 0x7FFFFFFFu);
    EXPECT_EQ(nearEnd.next(), 1u) << "never 0, never beyond 31 bits";
}

} // namespace
} // namespace kelvo
