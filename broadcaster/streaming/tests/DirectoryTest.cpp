#include "broadcaster/model/TSongInfo.h"
#include "broadcaster/streaming/relays/TRelayList.h"
#include "broadcaster/streaming/relays/TTouch.h"
#include "broadcaster/streaming/tests/RelayTestSupport.h"
#include "testsupport/peers/HttpTestServer.h"

#include <gtest/gtest.h>
#include <mutex>

namespace kelvo {
namespace {

using test::TestRelay;

struct Report
{
    QString text;
    int level;
};

QByteArray answerOf(const QByteArray& body)
{
    return "HTTP/1.0 200 OK\r\n\r\n" + body;
}

// The directory client against a loopback directory service at /qor2/yp.php.
class DirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        relays.AddRelay(publicRelay);
        relays.AddRelay(privateRelay);
        publicRelay->set(true, 3, 0);
        privateRelay->set(true, 9, 10);
        privateRelay->setPrivate(true);
        touch.SetRelays(&relays);
        touch.SetReporter([this](const QString& text, int level) {
            reports.append({text, level});
        });
        touch.member().SetUsername("dj");
        touch.member().SetPassword("m-secret");
        touch.station().SetName("Radio One");
        touch.station().SetGenre1("Jazz");
    }

    void answer(const QByteArray& bytes)
    {
        std::lock_guard lock(mutex);
        reply = bytes;
    }

    // One touch that posts: waits for the answer to be read.
    QByteArray touchAndWait()
    {
        const auto before = server.requests().size();
        const int reportsBefore = static_cast<int>(reports.size());
        touch.Touch();
        EXPECT_TRUE(
            rig.pumpUntil([&] { return static_cast<int>(reports.size()) > reportsBefore; }));
        EXPECT_EQ(server.requests().size(), before + 1);
        const QByteArray request = server.requests().value(before);
        EXPECT_TRUE(request.startsWith("POST /qor2/yp.php HTTP/1.0\r\n"))
            << request.left(60).toStdString();
        return request.mid(request.indexOf("\r\n\r\n") + 4);
    }

    QByteArray relayXml() const
    {
        return "<relays><relay><relayID>0</relayID><instanceID>" +
               QByteArray::number(publicRelay->GetInstanceID()) +
               "</instanceID><host>localhost</host><port>8000</port><format>NA</format>"
               "<bitrate>24</bitrate><servertype>NA</servertype><viewers>3</viewers>"
               "<viewers_high>3</viewers_high><viewers_max>0</viewers_max></relay></relays>";
    }

    std::mutex mutex;
    QByteArray reply = answerOf("<yp><status><code>200</code><message>OK</message></status></yp>");
    test::HttpTestServer server{[this](const QByteArray&) {
        std::lock_guard lock(mutex);
        return std::optional<QByteArray>(reply);
    }};
    test::RelayRig rig;
    ManualClock clock;
    TTouch touch{"Kelvo",
                 "2.6.0",
                 clock,
                 rig.http,
                 {QStringLiteral("127.0.0.1:%1").arg(server.port()), "dir.example"},
                 clock.wallTime().addSecs(-90)};
    TRelayList relays;
    std::shared_ptr<TestRelay> publicRelay = std::make_shared<TestRelay>(rig.services);
    std::shared_ptr<TestRelay> privateRelay = std::make_shared<TestRelay>(rig.services);
    QList<Report> reports;
};

TEST_F(DirectoryTest, DocumentCarriesTheStationSongAndPublicRelaysAndTheAnswerIsApplied)
{
    touch.station().SetStationID(12);
    auto song = std::make_shared<TSongInfo>(0, QString());
    song->SetArtist("Any Band");
    song->SetTitle("Rain");
    song->SetDuration(215500);
    song->SetValue("website", "http://band.example");
    touch.SetSong(song);
    answer(answerOf("<yp><status><code>200</code><message>OK</message></status>"
                    "<member><ID>77</ID></member><station><ID>12</ID></station><relays>"
                    "<relay><instanceID>999999</instanceID><relayID>6</relayID></relay>"
                    "<relay><instanceID>" +
                    QByteArray::number(publicRelay->GetInstanceID()) +
                    "</instanceID><relayID>5</relayID></relay></relays></yp>"));

    EXPECT_EQ(touchAndWait(),
              "<?xml version=\"1.0\"?><TOUCH><application><apptype>Kelvo</apptype><version>2.6.0"
              "</version><uptime>90</uptime></application><member><username>dj</username>"
              "<password>m-secret</password></member><station><ID>12</ID><name>Radio One</name>"
              "<genre1>Jazz</genre1></station><song><artist>Any Band</artist><title>Rain</title>"
              "<duration>215</duration><website>http://band.example</website></song>" +
                  relayXml() + "</TOUCH>");
    EXPECT_EQ(touch.member().GetMemberID(), 77);
    EXPECT_EQ(publicRelay->GetRelayID(), 5);
    EXPECT_EQ(privateRelay->GetRelayID(), 0);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].text, "200 - OK");
    EXPECT_EQ(reports[0].level, 3);

    EXPECT_EQ(touchAndWait(),
              "<?xml version=\"1.0\"?><TOUCH><application><apptype>Kelvo</apptype><version>2.6.0"
              "</version><uptime>90</uptime></application><member><username>dj</username>"
              "<password>m-secret</password></member><station><ID>12</ID></station>" +
                  relayXml().replace("<relayID>0</relayID>", "<relayID>5</relayID>") + "</TOUCH>")
        << "details and song went out once";
}

// Details and song are spent only by a document that is posted and taken.
TEST_F(DirectoryTest, SkippedOrRefusedAnnouncementsKeepWhatTheyCarried)
{
    touch.SetSong(std::make_shared<TSongInfo>(0, QString()));
    touch.Touch();
    EXPECT_EQ(reports.last().text, "Touch aborted. Please register your station at dir.example.");
    EXPECT_EQ(reports.last().level, 2);
    EXPECT_TRUE(touch.GetSong()) << "the song waits for a touch that posts";
    EXPECT_TRUE(touch.station().IsChanged());

    touch.station().SetStationID(12);
    publicRelay->set(false, 0);
    touch.Touch();
    EXPECT_EQ(reports.last().text, "Touch aborted: At least one relay must be active AND public.");
    EXPECT_TRUE(server.requests().isEmpty());
    publicRelay->set(true, 3);

    struct Case
    {
        const char* what;
        QByteArray answer;
        Report report;
    };
    const Case refusals[] = {
        {"server error",
         "HTTP/1.0 500 Internal Server Error\r\n\r\n",
         {"Touch error: 500, Internal Server Error", 1}},
        {"refused by the service",
         answerOf("<yp><status><code>403</code><message>Denied</message></status></yp>"),
         {"403 - Denied", 1}},
        {"no XML", answerOf("busy"), {"Touch error: busy", 1}},
        {"an ID that is no number",
         answerOf("<yp><member><ID>abc</ID></member></yp>"),
         {"Touch exception: 200, 'abc' is not a valid integer value", 0}},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        answer(c.answer);
        EXPECT_TRUE(touchAndWait().contains("<name>Radio One</name>"));
        EXPECT_EQ(reports.last().text, c.report.text);
        EXPECT_EQ(reports.last().level, c.report.level);
        EXPECT_TRUE(touch.station().IsChanged()) << "the details go out again";
    }
    answer(answerOf("<yp><status><code>200</code></status><station><ID>13</ID></station></yp>"));
    touchAndWait();
    EXPECT_EQ(touch.station().GetStationID(), 13);
    EXPECT_TRUE(touchAndWait().contains("<name>Radio One</name>"))
        << "a new station number brings the details back";
    EXPECT_FALSE(touch.station().IsChanged());
    for (const Report& report : reports)
        EXPECT_FALSE(report.text.contains("m-secret"));
}

TEST_F(DirectoryTest, DirectoryOptionOffOnlyMovesTheLastTouch)
{
    touch.station().SetStationID(12);
    touch.station().SetTouchZorvel(false);
    touch.SetSong(std::make_shared<TSongInfo>(0, QString()));
    clock.advance(5000);
    touch.Touch();
    EXPECT_EQ(touch.GetLastTouch(), 5000);
    EXPECT_TRUE(touch.GetSong());
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(StationRecord, ChangedFlag)
{
    TStation station;
    EXPECT_TRUE(station.GetTouchZorvel());
    EXPECT_FALSE(station.TakeChanged());
    station.SetStationID(0);
    EXPECT_FALSE(station.TakeChanged()) << "the same number is no change";
    station.SetStationID(4);
    EXPECT_TRUE(station.TakeChanged());
    EXPECT_FALSE(station.TakeChanged());
    station.SetEmail(station.GetEmail());
    EXPECT_TRUE(station.TakeChanged()) << "a text setter marks even an equal value";
    station.SetTouchZorvel(false);
    EXPECT_FALSE(station.TakeChanged());

    TConfigDoc_XML document{QString()};
    const ConfigDocPtr section = document.GetSection("Station");
    station.SetTouchZorvel(true);
    station.Save(*section);
    section->WriteString("Name", "Radio Two");
    TStation loaded;
    loaded.SetTouchZorvel(false);
    loaded.Load(*document.GetSection("Other"));
    EXPECT_FALSE(loaded.GetTouchZorvel()) << "a missing key keeps the current option";
    loaded.Load(*section);
    EXPECT_EQ(loaded.GetStationID(), 4);
    EXPECT_EQ(loaded.GetName(), "Radio Two");
    EXPECT_TRUE(loaded.TakeChanged()) << "a load marks the details for the next touch";
}

} // namespace
} // namespace kelvo
