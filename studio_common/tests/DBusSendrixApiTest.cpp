/*
 * Checks the studio's D-Bus client for the broadcaster against a fake server on a private session
 * bus, and checks how bus error texts are reworded for the user. The first test has the server
 * expose a SongChange method and a Visible property, then drives the client and inspects the
 * server's state. The second test maps sample bus messages to studio messages.
 */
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
    const SystemClock clock;
    AutomationServer server(bus.connect("sendrix"), "org.kelvo.Sendrix", "/SendrixCom",
                            "org.kelvo.Sendrix.SendrixCom", clock);
    QStringList songs;
    bool visible = false;
    // SongChange takes one string argument and returns nothing. The handler records each argument
    // so the test sees exactly the text that reached the server.
    server.addMethod({"SongChange", "s", "", [&](const QVariantList& args) {
                          songs.append(args.at(0).toString());
                          return QVariantList{};
                      }});
    // Visible is a read/write boolean backed by the local flag, so setVisible(true) shows up as
    // visible becoming true.
    server.addProperty({"Visible", "b", [&] { return QVariant(visible); },
                        [&](const QVariant& v) { visible = v.toBool(); }});
    server.start();

    DBusSendrixApi api(bus.connect("studio"));
    std::vector<bool> results;
    // One callback is shared by all three calls. It drops the error text and keeps only success,
    // in reply order.
    auto record = [&](bool ok, const QString&) { results.push_back(ok); };
    api.create(record);
    api.songChange("&artist=A", record);
    api.setVisible(true, record);
    // Replies come back asynchronously over the bus, so the test polls until all three callbacks
    // have fired.
    ASSERT_TRUE(test::waitFor([&] { return results.size() == 3; }));
    EXPECT_EQ(results, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(songs, QStringList{"&artist=A"});
    EXPECT_TRUE(visible);
    // After create the server counts one client. release must bring the count back to zero, which
    // is also polled because it travels over the bus.
    EXPECT_EQ(server.connectedClients(), 1);

    api.release();
    EXPECT_TRUE(test::waitFor([&] { return server.connectedClients() == 0; }));
}

TEST(DBusSendrixApi, WhatTheBusSaysOfAFailedStartIsToldInTheStudiosWords)
{
    struct Case
    {
        QString bus;
        QString told;
    };
    const Case cases[] = {
        {"Process org.kelvo.Sendrix received signal 6",
         "The Internet broadcaster Sendrix could not be started: it ended with signal 6 "
         "(Aborted)."},
        {"Process org.kelvo.Sendrix exited with status 1",
         "The Internet broadcaster Sendrix could not be started: it ended with exit code 1."},
        {"The name org.kelvo.Sendrix was not provided by any .service files",
         "The Internet broadcaster Sendrix is not registered for this user: run \"sendrix "
         "/REGSERVER\" once."},
        {"Did not receive a reply. Possible causes include: the remote application did not send "
         "a reply, the message bus security policy blocked the reply, the reply timeout expired, "
         "or the network connection was broken.",
         "The Internet broadcaster Sendrix did not answer."},
        {"Something else",
         "The Internet broadcaster Sendrix could not be reached (Something else)."},
    };
    // Unrecognised text is expected wrapped in parentheses after a general sentence. Each failure
    // prints the bus text so the failing case can be found.
    for (const Case& c : cases)
        EXPECT_EQ(sendrixLinkError(c.bus), c.told) << c.bus.toStdString();
}

} // namespace
} // namespace kelvo
