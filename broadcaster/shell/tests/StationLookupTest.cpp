/*
 * Tests the station directory lookup. It checks how a shown list entry splits into an id and a
 * short name, and how an XML answer becomes list entries or an error text. It also checks the
 * exact HTTP request a lookup sends, and that a silent service fails within the time limits. The
 * network tests run a local HTTP test server and a Qt main loop, and StationLookup::Lookup returns
 * only once the answer has arrived or the lookup has failed.
 */
#include "broadcaster/shell/directory/StationLookup.h"

#include "broadcaster/shell/directory/StationShortName.h"
#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"
#include "testsupport/peers/HttpTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Puts the body behind a minimal HTTP/1.0 200 header with an XML content type; these are the raw
// bytes the test server writes back, and the blank line ends the headers.
QByteArray httpOk(const QByteArray& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n" + body;
}

TEST(StationShortNameTest, SplitsTheShownTextAsStored)
{
    struct Case
    {
        const char* text;
        std::int64_t id;
        const char* shortname;
    };
    // Traced cases: "12 - Rock FM" gives 12 and "Rock FM". "7 Jazz" has no " - " and keeps
    // everything after the number, " Jazz". "Err: 5, Bad login" gives id 0 and a name without its
    // first character. "x9 - A-B" gives id 0 but still splits at the first " - ", so the hyphen in
    // "A-B" stays.
    for (const Case& c :
         {Case{"12 - Rock FM", 12, "Rock FM"}, Case{"0 - Choose one", 0, "Choose one"},
          Case{"7 Jazz", 7, " Jazz"}, Case{"Err: 5, Bad login", 0, "rr: 5, Bad login"},
          Case{"x9 - A-B", 0, "A-B"}}) {
        const StationShortName parsed = StationShortName::fromText(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.stationId, c.id) << c.text;
        EXPECT_EQ(parsed.shortname, QString::fromUtf8(c.shortname)) << c.text;
    }
    // A 120-character name after "1 - " comes back cut to 100 characters.
    EXPECT_EQ(StationShortName::fromText(QString(120, 'n').prepend("1 - ")).shortname.size(), 100);
    // text() joins the id and the short name with " - ", which is the shape fromText splits.
    EXPECT_EQ((StationShortName{42, QStringLiteral("Wave")}).text(), "42 - Wave");
}

TEST(StationLookupTest, AnswersBecomeListEntriesOrAnError)
{
    struct Case
    {
        const char* answer;
        QStringList entries;
        const char* error;
    };
    // Status code 0 gives one "id - shortname" entry per station and an empty error. Any other
    // code gives a single "Err: code, message" entry that also becomes the error. A missing status
    // gives "Err: , " with both parts empty.
    const QList<Case> cases{
        {"<r><status><code>0</code></status><stations><s><stationID>3</stationID>"
         "<shortname>wave</shortname></s><s><stationID>9</stationID><shortname>jazz</shortname>"
         "</s></stations></r>",
         {"3 - wave", "9 - jazz"},
         ""},
        {"<r><status><code>0</code></status><stations/></r>", {}, ""},
        {"<r><status><code>5</code><message>Bad login</message></status></r>",
         {"Err: 5, Bad login"},
         "Err: 5, Bad login"},
        {"<r><stations/></r>", {"Err: , "}, "Err: , "},
    };
    for (const Case& c : cases) {
        const StationLookup::Answer answer = StationLookup::ParseAnswer(c.answer);
        EXPECT_EQ(answer.entries, c.entries) << c.answer;
        EXPECT_EQ(answer.error, QString::fromUtf8(c.error)) << c.answer;
    }
    // Truncated XML throws Error instead of returning an answer.
    EXPECT_THROW(StationLookup::ParseAnswer("<r><status>"), Error);
}

TEST(StationLookupTest, AsksTheServiceWithTheEncodedLogin)
{
    test::HttpTestServer server([](const QByteArray&) {
        return httpOk("<r><status><code>0</code></status><stations><s><stationID>3</stationID>"
                      "<shortname>wave</shortname></s></stations></r>");
    });
    QtMainLoop loop(qApp);
    const StationLookup lookup(loop, QStringLiteral("http://127.0.0.1:%1").arg(server.port()),
                               HttpLimits{2000, 5000, 65536});

    const StationLookup::Answer answer =
        lookup.Lookup(QStringLiteral("dj one"), QStringLiteral("p&ss=1"));
    EXPECT_EQ(answer.entries, QStringList{"3 - wave"});
    ASSERT_EQ(server.requests().size(), 1);
    // The login is percent-encoded in the query: the space becomes %20, "&" becomes %26 and "="
    // becomes %3D. That keeps "p&ss=1" one value rather than extra parameters. The fields list is
    // sent encoded too.
    EXPECT_TRUE(server.requests().first().startsWith(
        "GET /xml/station.xml.php?username=dj%20one&password=p%26ss%3D1&fields=ID%20as%20stationID%"
        "2C%20shortname HTTP/1.0\r\n"))
        << server.requests().first().toStdString();
    // The Accept and User-Agent header lines must appear exactly as written, each ended by CRLF.
    EXPECT_TRUE(server.requests().first().contains(
        "\r\nAccept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"))
        << server.requests().first().toStdString();
}

TEST(StationLookupTest, AServiceThatNeverAnswersFailsInTimeWithoutTheAddress)
{
    // The handler gives no reply, so the request is taken and never answered.
    test::HttpTestServer server([](const QByteArray&) { return std::optional<QByteArray>(); });
    QtMainLoop loop(qApp);
    // Short limits keep the test quick; the elapsed check below allows a wide margin over them.
    const StationLookup lookup(loop, QStringLiteral("http://127.0.0.1:%1").arg(server.port()),
                               HttpLimits{500, 800, 65536});

    QElapsedTimer waited;
    waited.start();
    // Whatever the underlying failure, the error text must keep the fixed prefix and must leave
    // out both the password and the server address.
    try {
        lookup.Lookup(QStringLiteral("dj"), QStringLiteral("s3cret"));
        ADD_FAILURE() << "a silent service must fail the lookup";
    } catch (const Error& e) {
        EXPECT_FALSE(e.text().contains("s3cret")) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains("127.0.0.1")) << e.text().toStdString();
        EXPECT_TRUE(e.text().startsWith("Station lookup failed: ")) << e.text().toStdString();
    }
    EXPECT_LT(waited.elapsed(), 20000) << "bounded by the total time, with a wide margin";
}

} // namespace
} // namespace kelvo
