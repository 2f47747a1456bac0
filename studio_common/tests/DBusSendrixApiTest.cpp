#include "studio_common/DBusSendrixApi.h"

#include "platform/automation/AutomationServer.h"
#include "testsupport/PrivateSessionBus.h"

#include <gtest/gtest.h>
#include <optional>

namespace kelvo {
namespace {

TEST(DBusSendrixApi, SpeaksToTheBroadcastersObjectOnTheBus)
{
    test::PrivateSessionBus bus;
    AutomationServer server(bus.connect("sendrix"), "org.kelvo.Sendrix", "/SendrixCom",
                            "org.kelvo.Sendrix.SendrixCom");
    QStringList songs;
    bool visible = false;
    server.addMethod({"SongChange", "s", "", [&](const QVariantList& args) {
                          songs.append(args.at(0).toString());
                          return QVariantList{};
                      }});
    server.addProperty({"Visible", "b", [&] { return QVariant(visible); },
                        [&](const QVariant& v) { visible = v.toBool(); }});
    server.start();

    DBusSendrixApi api(bus.connect("studio"));
    std::vector<bool> results;
    auto record = [&](bool ok, const QString&) { results.push_back(ok); };
    api.create(record);
    api.songChange("&artist=A", record);
    api.setVisible(true, record);
    ASSERT_TRUE(test::waitFor([&] { return results.size() == 3; }));
    EXPECT_EQ(results, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(songs, QStringList{"&artist=A"});
    EXPECT_TRUE(visible);
    EXPECT_EQ(server.connectedClients(), 1);

    api.release();
    EXPECT_TRUE(test::waitFor([&] { return server.connectedClients() == 0; }));
}

} // namespace
} // namespace kelvo
