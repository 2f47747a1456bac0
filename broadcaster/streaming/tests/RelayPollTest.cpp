/*
 * Polls each relay kind once against a loopback HTTP server, then checks both the request the
 * relay sent and the figures it read from the answer. Each Case names a relay factory, the
 * settings loaded into it, the body the server returns, the expected request target and Basic
 * login, and the expected state. run loads those settings together with the server's host and
 * port, polls once, and compares. The server's handler reads the answer from a mutex-guarded
 * buffer. A last test checks that a fault thrown while reading an answer escapes instead of
 * becoming a status text.
 */
#include "broadcaster/streaming/relays/TRelay_Abacast.h"
#include "broadcaster/streaming/relays/TRelay_Icecast2.h"
#include "broadcaster/streaming/relays/TRelay_Live365.h"
#include "broadcaster/streaming/relays/TRelay_OSV.h"
#include "broadcaster/streaming/relays/TRelay_P2PStreamer.h"
#include "broadcaster/streaming/relays/TRelay_Shoutcast.h"
#include "broadcaster/streaming/relays/TRelay_Shoutcast_old.h"
#include "broadcaster/streaming/relays/TRelay_Steamcast.h"
#include "broadcaster/streaming/tests/RelayTestSupport.h"
#include "testsupport/peers/HttpTestServer.h"

#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>

namespace kelvo {
namespace {

using Make = std::function<IRelayPtr(const RelayServices&)>;
// Turns a relay type into a factory, so each case builds a fresh relay from the fixture's
// services.
template <typename Relay> Make make()
{
    return [](const RelayServices& services) { return std::make_shared<Relay>(services); };
}

// The figures run compares after the single poll, all read from the relay itself rather than from
// a list.
struct Expect
{
    bool active;
    QString status;
    int viewers; // as the list counts them: 0 while inactive
    int high;
    int max;
    int bitrate;
    QString format;
};

struct Case
{
    const char* what;
    Make make;
    QMap<QString, QString> settings;
    QByteArray body;   // answered with 200, or the whole answer when it starts with "HTTP/"
    QByteArray target; // the request's path and query
    QByteArray login;  // "user:password" of Basic authentication, or none
    Expect expect;
    // Extra checks on the relay after the common ones, for fields only some kinds set.
    std::function<void(const IRelay&)> more = {};
};

// Every password that any case loads; run checks that no status text ever shows one.
const QStringList kPasswords{"sc-pw", "st-pw", "ic-pw", "l3-pw", "p&w", "p2-pw"};

// A Shoutcast viewxml answer with a fixed peak of 9, maximum 32 and bitrate 64; an empty status or
// type leaves that element out. The expected high in the cases is the current count, not this
// peak.
QByteArray shoutcast(const QByteArray& status, const QByteArray& listeners,
                     const QByteArray& type = "<CONTENTTYPE>audio/mpeg</CONTENTTYPE>")
{
    return "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<SHOUTCASTSERVER><CURRENTLISTENERS>" +
           listeners +
           "</CURRENTLISTENERS><PEAKLISTENERS>9</PEAKLISTENERS><MAXLISTENERS>32"
           "</MAXLISTENERS>" +
           status + "<BITRATE>64</BITRATE>" + type + "</SHOUTCASTSERVER>\n";
}

// Two sources, with /other first and marked up and the wanted /live second, so a relay that read
// the first source would get the wrong one.
QByteArray steamcast(const QByteArray& source)
{
    return "<status><sources><source><mount>/other</mount><status>1</status></source>"
           "<source><mount>/live</mount>" +
           source + "</source></sources></status>";
}

// A media-point answer whose message is always Bad login; it appears in the status only in the
// refused case.
QByteArray osv(const QByteArray& code, const QByteArray& ostrel)
{
    return "<stats><status><code>" + code +
           "</code><message>Bad login</message></status><ostrels><ostrel>" + ostrel +
           "</ostrel></ostrels></stats>";
}

// A peer-to-peer answer with code 200, 4 viewers, bitrate 96 and mp3, where only the active text
// varies.
QByteArray p2p(const QByteArray& active)
{
    return "<p2p><status><code>200</code></status><station><viewers>4</viewers><bitrate>96"
           "</bitrate><format>mp3</format><active>" +
           active + "</active></station></p2p>";
}

const QMap<QString, QString> kShout{{"Password", "sc-pw"}};
const QMap<QString, QString> kLive365{{"Username", "mem"}, {"Password", "l3-pw"}};
const QMap<QString, QString> kSteam{{"Alias", "/live"}, {"Username", "su"}, {"Password", "st-pw"}};
// A username with a space and a password with an ampersand, so the target shows whether the query
// is percent-encoded.
const QMap<QString, QString> kOsv{
    {"Alias", "live"}, {"Username", "u s"}, {"Password", "p&w"}, {"OstrelID", "7"}};
const QMap<QString, QString> kP2P{{"Password", "p2-pw"}};
const QMap<QString, QString> kIce{
    {"Alias", "/live.ogg"}, {"AdminUsername", "admin"}, {"AdminPassword", "ic-pw"}};

// Expected targets: the space becomes %20, & becomes %26, the hyphen of p2-pw becomes %2D and the
// slash of the Steamcast alias becomes %2F, while the Shoutcast password goes in as written.
const QByteArray kScTarget = "/admin.cgi?pass=sc-pw&mode=viewxml&page=1";
const QByteArray kL3Target = "/cgi-bin/bcinfo.cgi?membername=mem&password=l3-pw&version=2";
const QByteArray kStTarget = "/admin/status.xml?src=%2Flive";
const QByteArray kOsvTarget = "/xml/stats.xml?username=u%20s&password=p%26w&ostrelID=7&alias=live";
const QByteArray kP2PTarget = "/xml/stats.xml?password=p2%2Dpw";
const QString kDown = "Stream down (Unknown error, are you using the latest ShoutCast server?)";
const QString kSteamDown =
    "Stream down (Unknown error, are you using the latest Steamcast server?)";

// Every poll of every kind against one loopback server that answers what
// the case says, checked against the request it made and the figures read.
class RelayPollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Live365 relays poll the stats host given in the services, so it is pointed at the
        // loopback server as well.
        rig.services.live365StatsHost = QStringLiteral("127.0.0.1:%1").arg(server.port());
        // The estimate for quality q: q * 32 kb/s, so it is recognisable.
        rig.services.vorbisBitrate = [this](int channels, int rate, double quality) {
            // Records each call as channels/rate/quality, so the Icecast test can check how often
            // the estimate was asked and with what.
            estimates.append(QStringLiteral("%1/%2/%3").arg(channels).arg(rate).arg(quality));
            return static_cast<int>(quality * 32000);
        };
    }

    void run(const Case& c)
    {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard lock(mutex);
            // A body starting with HTTP/ is sent as the whole answer, which lets a case choose its
            // status line; any other body gets a bare 200 header.
            answer = c.body.startsWith("HTTP/") ? c.body : "HTTP/1.0 200 OK\r\n\r\n" + c.body;
        }
        const IRelayPtr relay = c.make(rig.services);
        QMap<QString, QString> settings = c.settings;
        settings.insert("Host", "127.0.0.1");
        settings.insert("Port", QString::number(server.port()));
        // The Abacast relay polls this URL, which is why its cases expect /myradio.xml as the
        // target.
        if (!settings.contains("URL"))
            settings.insert("URL",
                            QStringLiteral("http://127.0.0.1:%1/myradio.xml").arg(server.port()));
        test::RelayRig::load(*relay, settings);
        const auto before = server.requests().size();
        // Exactly one request per poll, and the last one recorded is this relay's.
        ASSERT_TRUE(rig.poll(*relay));
        ASSERT_EQ(server.requests().size(), before + 1);
        const QByteArray request = server.requests().last();
        EXPECT_EQ(request.left(request.indexOf("\r\n")), "GET " + c.target + " HTTP/1.0");
        const QByteArray auth = "Authorization: Basic " + c.login.toBase64() + "\r\n";
        // When the case names a login, the request must carry its Basic header; with no login both
        // sides are false and the check passes whatever is sent.
        EXPECT_EQ(request.contains(auth) && !c.login.isEmpty(), !c.login.isEmpty());
        EXPECT_EQ(relay->IsActive(), c.expect.active);
        EXPECT_EQ(relay->GetStatus(), c.expect.status);
        EXPECT_EQ(relay->GetViewers(), c.expect.viewers);
        EXPECT_EQ(relay->GetViewersHigh(), c.expect.high);
        EXPECT_EQ(relay->GetViewersMax(), c.expect.max);
        EXPECT_EQ(relay->GetBitrate(), c.expect.bitrate);
        EXPECT_EQ(relay->GetFormat(), c.expect.format);
        for (const QString& password : kPasswords)
            EXPECT_FALSE(relay->GetStatus().contains(password)) << "a status shows a password";
        if (c.more)
            c.more(*relay);
    }

    std::mutex mutex;
    QByteArray answer;
    // Answers every request with whatever run stored last.
    test::HttpTestServer server{[this](const QByteArray&) {
        std::lock_guard lock(mutex);
        // A copy of its own: Qt's shared buffer counts are not seen by
        // ThreadSanitizer, so a shared one reads as a race with the next case.
        return std::optional<QByteArray>(QByteArray(answer.constData(), answer.size()));
    }};
    test::RelayRig rig;
    QStringList estimates;
};

TEST_F(RelayPollTest, ShoutcastAndOldShoutcast)
{
    // An inactive relay still reports the high it read, but its viewers count as 0. The content
    // type is matched without regard to case, so Audio/OGG gives OGG, and with no type the format
    // stays MP3. A listener count that is not a whole number within 32 bits fails the parse and
    // leaves high 0 and max -1. The old status page yields 3 of 32 listeners at 128 kbps from its
    // words.
    const Case cases[] = {
        {"viewxml, stream up",
         make<TRelay_Shoutcast>(),
         kShout,
         shoutcast("<STREAMSTATUS>1</STREAMSTATUS>", "3"),
         kScTarget,
         {},
         {true, "OK", 3, 3, 32, 64, "MP3"}},
        {"viewxml, no encoder",
         make<TRelay_Shoutcast>(),
         kShout,
         shoutcast("<STREAMSTATUS>0</STREAMSTATUS>", "2", "<CONTENTTYPE>Audio/OGG</CONTENTTYPE>"),
         kScTarget,
         {},
         {false, "No encoder connected to server", 0, 2, 32, 64, "OGG"}},
        {"viewxml without status or type",
         make<TRelay_Shoutcast>(),
         kShout,
         shoutcast("", "2", ""),
         kScTarget,
         {},
         {false, kDown, 0, 2, 32, 64, "MP3"}},
        {"viewxml, wrong password",
         make<TRelay_Shoutcast>(),
         kShout,
         "<html>Invalid Password</html>",
         kScTarget,
         {},
         {false, "Invalid password", 0, 0, -1, 24, "Unknown"}},
        {"viewxml, listeners no whole number",
         make<TRelay_Shoutcast>(),
         kShout,
         shoutcast("<STREAMSTATUS>1</STREAMSTATUS>", "3.5"),
         kScTarget,
         {},
         {false, "Error parsing xml document: '3.5' is not a valid integer value", 0, 0, -1, 64,
          "MP3"}},
        {"viewxml, listeners beyond 32 bits",
         make<TRelay_Shoutcast>(),
         kShout,
         shoutcast("<STREAMSTATUS>1</STREAMSTATUS>", "4294967297"),
         kScTarget,
         {},
         {false, "Error parsing xml document: '4294967297' is not a valid integer value", 0, 0, -1,
          64, "MP3"}},
        {"viewxml, server says 404",
         make<TRelay_Shoutcast>(),
         kShout,
         "HTTP/1.0 404 Not Found\r\n\r\n",
         kScTarget,
         {},
         {false, "404: Error retrieving xml document (Not Found)", 0, 0, -1, 24, "Unknown"}},
        {"old page, counts in bold",
         make<TRelay_Shoutcast_old>(),
         {},
         "<html><b>Stream is up at 128 kbps with <B>3 of 32 listeners</b> (3 unique)</b></html>",
         "/",
         {},
         {true, "OK", 3, 3, 32, 128, "MP3"}},
        {"old page, server down",
         make<TRelay_Shoutcast_old>(),
         {},
         "<html>Server is currently down.</html>",
         "/",
         {},
         {false, "No encoder connected to server", 0, 0, -1, 24, "MP3"}},
        {"old page, too few words",
         make<TRelay_Shoutcast_old>(),
         {},
         "Stream is up at 128",
         "/",
         {},
         {false, "Error parsing stats document: List index out of bounds (9)", 0, 0, -1, 24,
          "MP3"}},
    };
    for (const Case& c : cases)
        run(c);
}

TEST_F(RelayPollTest, Live365)
{
    const auto hostKept = [](const IRelay& relay) {
        EXPECT_EQ(relay.GetHost(), "127.0.0.1");
        EXPECT_EQ(relay.GetServer(), "Live365 (L)");
        EXPECT_EQ(relay.GetURL(), "javascript:live365('mem')");
        EXPECT_EQ(relay.GetDetails(), relay.GetURL());
    };
    // For a relay that is on, the address and port in the answer replace the host and port, and
    // the label becomes (R).
    const auto hostTaken = [](const IRelay& relay) {
        EXPECT_EQ(relay.GetHost(), "10.1.2.3");
        EXPECT_EQ(relay.GetPort(), "8010");
        EXPECT_EQ(relay.GetServer(), "Live365 (R)");
    };
    // Answers are comma-separated: ten fields read as a refused login and eleven are parsed. In
    // the off case the relay is inactive yet reports OK, with high 4 and maximum 100; in the on
    // case n/a gives a maximum of -1.
    const Case cases[] = {
        {"ten fields",
         make<TRelay_Live365>(),
         kLive365,
         "a,b,c,d,e,f,g,h,i,j",
         kL3Target,
         {},
         {false, "Invalid username or password", 0, 0, -1, 24, "MP3"}},
        {"stream off",
         make<TRelay_Live365>(),
         kLive365,
         "x,LI,OFF,4,100,a,b,0.0.0.0,9000,c,d",
         kL3Target,
         {},
         {false, "OK", 0, 4, 100, 24, "MP3"},
         hostKept},
        {"relay on",
         make<TRelay_Live365>(),
         kLive365,
         "x,RE,ON,7,n/a,a,b,10.1.2.3,8010,c,d",
         kL3Target,
         {},
         {true, "OK", 7, 7, -1, 24, "MP3"},
         hostTaken},
        {"service fails",
         make<TRelay_Live365>(),
         kLive365,
         "HTTP/1.0 503 Service Unavailable\r\n\r\n",
         kL3Target,
         {},
         {false, "Error getting stats: Service Unavailable", 0, 0, -1, 24, "MP3"}},
    };
    for (const Case& c : cases)
        run(c);
}

TEST_F(RelayPollTest, SteamcastWithBasicAuthentication)
{
    // Steamcast bitrates are rounded half to even, so 127.5 gives 128 and 128.5 gives 128, and a
    // bitrate that is no number gives 0. audio/aacp maps to AAC, and a source with status 0 still
    // reports its high of 2.
    const Case cases[] = {
        {"source up",
         make<TRelay_Steamcast>(),
         kSteam,
         steamcast("<status>1</status><nodes>2</nodes><max_nodes>50</max_nodes><bitrate>127.5"
                   "</bitrate><content_type>audio/aacp</content_type>"),
         kStTarget,
         "su:st-pw",
         {true, "OK", 2, 2, 50, 128, "AAC"}},
        {"half rounds to even",
         make<TRelay_Steamcast>(),
         kSteam,
         steamcast("<status>0</status><nodes>2</nodes><bitrate>128.5</bitrate>"),
         kStTarget,
         "su:st-pw",
         {false, kSteamDown, 0, 2, -1, 128, "MP3"}},
        {"no status",
         make<TRelay_Steamcast>(),
         kSteam,
         steamcast("<bitrate>x</bitrate>"),
         kStTarget,
         "su:st-pw",
         {false, "No encoder connected to server", 0, 0, -1, 0, "MP3"}},
        {"wrong password",
         make<TRelay_Steamcast>(),
         kSteam,
         "Invalid Password",
         kStTarget,
         "su:st-pw",
         {false, "Invalid password", 0, 0, -1, 24, "Unknown"}},
        {"mount missing",
         make<TRelay_Steamcast>(),
         kSteam,
         "<status><sources><source><mount>/other</mount></source></sources></status>",
         kStTarget,
         "su:st-pw",
         {false, "Source mount /live was not found", 0, 0, -1, 24, "Unknown"}},
    };
    for (const Case& c : cases)
        run(c);
}

TEST_F(RelayPollTest, MediaPointAbacastAndPeerToPeer)
{
    // The alias read from the answer is trimmed of spaces, while the details keep the URL built
    // from the loaded alias when the settings were loaded.
    const auto mediaPoint = [](const IRelay& relay) {
        EXPECT_EQ(relay.GetAlias(), "point");
        EXPECT_EQ(relay.GetDetails(), "mms://127.0.0.1/live") << "built at load, not by a poll";
    };
    // The Abacast url is trimmed and split into host, port and alias, and the same address becomes
    // the details.
    const auto listenAddress = [](const IRelay& relay) {
        EXPECT_EQ(relay.GetHost(), "media.example");
        EXPECT_EQ(relay.GetPort(), "8010");
        EXPECT_EQ(relay.GetAlias(), "stream");
        EXPECT_EQ(relay.GetDetails(), "http://media.example:8010/stream");
    };
    // Code 0 counts as OK for the media point, and the refused code 401 shows as Err: 401 followed
    // by the message. An online Abacast answer with an unreadable bitrate leaves bitrate 24 and an
    // empty format, while the offline one reports WMA. For peer-to-peer, yes is active, no is
    // offline, and any other text such as maybe leaves it inactive with status OK; the high of 4
    // is kept in all three.
    const Case cases[] = {
        {"media point, code 0",
         make<TRelay_OSV>(),
         kOsv,
         osv("0", "<alias> point </alias><ostrelID>7</ostrelID><cur_viewers>5</cur_viewers>"
                  "<max_clients>100</max_clients>"),
         kOsvTarget,
         {},
         {true, "OK", 5, 5, 100, 24, "WMA"},
         mediaPoint},
        {"media point, refused",
         make<TRelay_OSV>(),
         kOsv,
         osv("401", ""),
         kOsvTarget,
         {},
         {false, "Err: 401, Bad login", 0, 0, -1, 24, "WMA"}},
        {"media point, no number",
         make<TRelay_OSV>(),
         kOsv,
         osv("200", "<ostrelID>7</ostrelID><cur_viewers>x</cur_viewers>"),
         kOsvTarget,
         {},
         {false, "Error in OnWebDone: 'x' is not a valid integer value", 0, 0, -1, 24, "WMA"}},
        {"Abacast, online",
         make<TRelay_Abacast>(),
         {},
         "<abacast><status>1</status><url> http://media.example:8010/stream </url><bitrate>x"
         "</bitrate><audience><current>9</current></audience></abacast>",
         "/myradio.xml",
         {},
         {true, "OK", 9, 9, -1, 24, ""},
         listenAddress},
        {"Abacast, offline",
         make<TRelay_Abacast>(),
         {},
         "<abacast><status>0</status><bitrate>64</bitrate></abacast>",
         "/myradio.xml",
         {},
         {false, "Stream offline", 0, 0, -1, 24, "WMA"}},
        {"peer-to-peer, yes",
         make<TRelay_P2PStreamer>(),
         kP2P,
         p2p("yes"),
         kP2PTarget,
         {},
         {true, "OK", 4, 4, -1, 96, "MP3"}},
        {"peer-to-peer, no",
         make<TRelay_P2PStreamer>(),
         kP2P,
         p2p("no"),
         kP2PTarget,
         {},
         {false, "Stream offline", 0, 4, -1, 96, "MP3"}},
        {"peer-to-peer, maybe",
         make<TRelay_P2PStreamer>(),
         kP2P,
         p2p("maybe"),
         kP2PTarget,
         {},
         {false, "OK", 0, 4, -1, 96, "MP3"}},
        {"peer-to-peer, busy",
         make<TRelay_P2PStreamer>(),
         kP2P,
         "<p2p><status><code>503</code><message>Busy</message></status></p2p>",
         kP2PTarget,
         {},
         {false, "Err: 503, Busy", 0, 0, -1, 24, "MP3"}},
    };
    for (const Case& c : cases)
        run(c);
}

TEST_F(RelayPollTest, Icecast2OggMountsTakeTheVorbisEstimate)
{
    // Both sources share the mount and the first one wins, so 2 listeners rather than 9. The
    // bitrate comes from the estimate asked with 2 channels, 22050 Hz and quality 5.00: 5 × 32000
    // = 160000 b/s, shown as 160; the ice-bitrate of 999 is not used.
    const Case cases[] = {
        {"the first of two sources",
         make<TRelay_Icecast2>(),
         kIce,
         "<icestats><source mount=\"/live.ogg\"><listeners>2</listeners><ice-quality>5.00"
         "</ice-quality><ice-bitrate>999</ice-bitrate><ice-samplerate>22050</ice-samplerate>"
         "</source><source mount=\"/live.ogg\"><listeners>9</listeners></source></icestats>",
         "/admin/stats.xml",
         "admin:ic-pw",
         {true, "OK", 2, 2, 0, 160, "OGG"}},
        {"no listeners text",
         make<TRelay_Icecast2>(),
         kIce,
         "<icestats><source mount=\"/live.ogg\"><listeners/></source></icestats>",
         "/admin/stats.xml",
         "admin:ic-pw",
         {false, "No encoder connected to server", 0, 0, -1, 24, "Unknown"}},
        {"broken document",
         make<TRelay_Icecast2>(),
         kIce,
         "<icestats><source",
         "/admin/stats.xml",
         "admin:ic-pw",
         {false, "Error parsing xml document: Error parsing start element tag at offset 16", 0, 0,
          -1, 24, "Unknown"}},
    };
    for (const Case& c : cases)
        run(c);
    // Only the first case reaches the estimate, and only once.
    EXPECT_EQ(estimates, QStringList{"2/22050/5"});
}

// Only a document the relay cannot read becomes a status text: a fault of
// the program's own code is no parse failure and must not hide as one.
TEST(RelayFaults, AFaultWhileReadingIsNotReportedAsABadDocument)
{
    test::RelayRig rig;
    // An estimate that throws stands for a fault in the program's own code while an answer is
    // being read.
    rig.services.vorbisBitrate = [](int, int, double) -> int {
        throw std::logic_error("a fault of the estimate");
    };
    const auto relay = std::make_shared<TRelay_Icecast2>(rig.services);
    test::RelayRig::load(*relay, kIce);
    // The logic_error must come out of OnWebDone rather than be turned into a status.
    EXPECT_THROW(relay->OnWebDone(200, "<icestats><source mount=\"/live.ogg\"><listeners>2"
                                       "</listeners></source></icestats>"),
                 std::logic_error);
    // A document that truly cannot be read, on the same relay, still becomes the parse status.
    relay->OnWebDone(200, "<icestats><source");
    EXPECT_EQ(relay->GetStatus(),
              "Error parsing xml document: Error parsing start element tag at offset 16");
}

} // namespace
} // namespace kelvo
