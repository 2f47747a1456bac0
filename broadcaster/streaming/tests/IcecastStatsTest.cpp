#include "broadcaster/streaming/relays/TRelayList.h"
#include "broadcaster/streaming/relays/TRelay_Icecast2.h"
#include "broadcaster/streaming/tests/RelayTestSupport.h"
#include "testsupport/peers/IcecastServer.h"
#include "testsupport/peers/Mp3SourceFeed.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::IcecastServer;

// A private icecast2 carrying an MP3 mount, made once for the binary.
class IcecastStatsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = new IcecastServer;
        feed = new test::Mp3SourceFeed(server->port(), "/live.mp3", IcecastServer::kSourcePassword);
        // The mount shows in the statistics a moment after the login, and
        // its figures a moment after that.
        for (int i = 0; i < 200 && server->mountValue("/live.mp3", "listeners").isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    static void TearDownTestSuite()
    {
        delete feed;
        delete server;
    }

    IRelayPtr relay(const QString& alias,
                    const QString& adminPassword = IcecastServer::kAdminPassword)
    {
        auto made = std::make_shared<TRelay_Icecast2>(rig.services);
        test::RelayRig::load(*made, {{"Host", "127.0.0.1"},
                                     {"Port", QString::number(server->port())},
                                     {"Alias", alias},
                                     {"AdminUsername", "admin"},
                                     {"AdminPassword", adminPassword}});
        return made;
    }

    static IcecastServer* server;
    static test::Mp3SourceFeed* feed;
    test::RelayRig rig;
};

IcecastServer* IcecastStatsTest::server = nullptr;
test::Mp3SourceFeed* IcecastStatsTest::feed = nullptr;

TEST_F(IcecastStatsTest, MountIsReadAndAListenerCounts)
{
    TRelayList list;
    const IRelayPtr live = relay("/live.mp3");
    list.AddRelay(live);
    ASSERT_TRUE(rig.poll(*live));
    EXPECT_TRUE(live->IsActive()) << live->GetStatus().toStdString();
    EXPECT_EQ(live->GetStatus(), "OK");
    EXPECT_EQ(live->GetFormat(), "MP3");
    EXPECT_EQ(live->GetBitrate(), 128);
    EXPECT_EQ(live->GetViewers(), 0);
    EXPECT_EQ(list.GetViewersMax(), "Unlimited");

    test::StreamListener listener(server->port(), "/live.mp3");
    ASSERT_TRUE(listener.statusLine().contains("200")) << listener.statusLine().toStdString();
    // The server counts the listener once its answer went out; a few polls at most.
    for (int i = 0; i < 50 && live->GetViewers() != 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(rig.poll(*live));
    }
    EXPECT_EQ(live->GetViewers(), 1);
    EXPECT_EQ(live->GetViewersHigh(), 1);
    EXPECT_EQ(list.GetViewers(), 1);
    EXPECT_EQ(list.GetViewersHigh(), 1);
}

TEST_F(IcecastStatsTest, WrongMountCaseAndWrongPasswordAreSaid)
{
    const IRelayPtr otherCase = relay("/LIVE.mp3");
    ASSERT_TRUE(rig.poll(*otherCase));
    EXPECT_FALSE(otherCase->IsActive());
    EXPECT_EQ(otherCase->GetStatus(), "No matching mount found for /LIVE.mp3");

    const IRelayPtr refused = relay("/live.mp3", "not-the-password");
    ASSERT_TRUE(rig.poll(*refused));
    EXPECT_FALSE(refused->IsActive());
    EXPECT_EQ(refused->GetStatus(), "401: Error retrieving xml document (Authentication Required)");
    EXPECT_FALSE(refused->GetStatus().contains("not-the-password"));
}

// Each test runs in a process of its own, so stopping the server is safe.
TEST_F(IcecastStatsTest, StoppedServerIsSaid)
{
    const IRelayPtr live = relay("/live.mp3");
    ASSERT_TRUE(rig.poll(*live));
    ASSERT_TRUE(live->IsActive());
    delete feed;
    feed = nullptr;
    server->stop();
    ASSERT_TRUE(rig.poll(*live));
    EXPECT_FALSE(live->IsActive());
    EXPECT_EQ(live->GetStatus(),
              "404: Error retrieving xml document (Connection refused (Error #111))");
    EXPECT_EQ(live->GetBitrate(), 128) << "a failure keeps the last figures";
}

} // namespace
} // namespace kelvo
