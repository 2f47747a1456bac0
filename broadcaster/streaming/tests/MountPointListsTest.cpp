/*
 * Checks the MountPointLists helpers that build server addresses and read mount lists from the
 * Icecast console, the Icecast2 stats, the OSV and the Steamcast answers. Malformed input throws
 * Error or yields a failed result.
 */
#include "broadcaster/streaming/relays/MountPointLists.h"

#include "platform/core/Error.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using namespace MountPointLists;

TEST(MountPointLists, AddressRefusesHostsAndPortsThatChangeItsMeaning)
{
    EXPECT_EQ(ServerAddress("127.0.0.1", "8000"), "http://127.0.0.1:8000");
    // The port is trimmed before it is checked.
    EXPECT_EQ(ServerAddress("radio.example", " 80 "), "http://radio.example:80");
    // User info, a path, a query, an empty host, a port with letters, port 0, a port above 65535
    // and an empty port are all refused.
    for (const auto& [host, port] : {std::pair{"admin:secret@evil.example", "80"},
                                     {"host/admin", "80"},
                                     {"host?x=1", "80"},
                                     {"", "80"},
                                     {"host", "80a"},
                                     {"host", "0"},
                                     {"host", "70000"},
                                     {"host", ""}}) {
        EXPECT_THROW(ServerAddress(host, port), Error) << host << " " << port;
    }
    const QString osv = OsvStatsAddress("osv.example", "8008", "a&b", "p w");
    // Both credentials are percent-encoded into the query string.
    EXPECT_EQ(osv, "http://osv.example:8008/xml/stats.xml?username=a%26b&password=p%20w");
}

TEST(MountPointLists, IcecastConsoleListingGivesEveryMountpoint)
{
    const QString listing = "Listing sources\r\n"
                            "Source 0 [Mountpoint: /live ] [Host: x]\r\n"
                            "nothing here\r\n"
                            "Source 1 [Mountpoint: /jazz] [Host: y]\r\n"
                            "Source 2 [Mountpoint: /broken";
    // A mountpoint is read even without its closing bracket, and lines without one are skipped.
    EXPECT_EQ(IcecastConsoleMounts(listing), (QStringList{"/live", "/jazz", "/broken"}));
    EXPECT_TRUE(IcecastConsoleMounts("no sources").isEmpty());
}

TEST(MountPointLists, Icecast2TakesTheMountsOfItsSources)
{
    const QString stats = "<icestats><admin>a</admin><source mount=\"/live.ogg\"><x/></source>"
                          "<SOURCE mount=\"/b.mp3\"/><source mount=\"\"/><source/>"
                          "<other mount=\"/no\"/></icestats>";
    // Element names match without regard to case, and sources with an empty or missing mount are
    // skipped.
    EXPECT_EQ(Icecast2Mounts(stats), (QStringList{"/live.ogg", "/b.mp3"}));
    EXPECT_THROW(Icecast2Mounts("<html><body>Unauthorized"), Error);
}

TEST(MountPointLists, OstrelsOrTheServicesError)
{
    const OsvMounts ok = ParseOsvMounts(
        "<osv><status><code>200</code></status><ostrels>"
        "<ostrel><ostrelID>12</ostrelID><alias> jazz </alias></ostrel>"
        "<ostrel><ostrelID>7</ostrelID><alias>talk</alias></ostrel></ostrels></osv>");
    EXPECT_FALSE(ok.failed);
    // Each item is "ID - alias", with the alias trimmed.
    EXPECT_EQ(ok.items, (QStringList{"12 - jazz", "7 - talk"}));

    const OsvMounts refused =
        ParseOsvMounts("<osv><status><code>401</code><message>Bad login</message></status></osv>");
    EXPECT_TRUE(refused.failed);
    // A status code other than 200 gives a failed result with a single message item.
    EXPECT_EQ(refused.items, QStringList{"Err: 401, Bad login"});
}

TEST(MountPointLists, SteamcastKeepsEverySourceEvenWithoutAMount)
{
    EXPECT_EQ(SteamcastMounts("<status><sources><source><mount>/live</mount></source>"
                              "<source></source></sources></status>"),
              (QStringList{"/live", ""}));
    EXPECT_THROW(SteamcastMounts("not xml"), Error);
}

} // namespace
} // namespace kelvo
