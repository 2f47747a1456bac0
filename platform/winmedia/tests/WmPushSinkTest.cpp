#include "platform/winmedia/WmPushSink.h"

#include "platform/core/PercentEncoding.h"
#include "platform/winmedia/WmResult.h"
#include "platform/winmedia/tests/FakePushServer.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoopbackPeer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test::FakePushServer;

using test::eventually;

// What the sink reported, in order, and what it was asked.
struct Reports
{
    struct Status
    {
        int status;
        std::uint32_t hr;
    };
    mutable std::mutex mutex;
    std::vector<Status> statuses;
    std::vector<QString> realms, sites;
    QString user, password; // what the login prompt answers
    bool hasLogin = true;

    void advise(WmPushSink& sink)
    {
        sink.Advise(
            [this](int status, std::uint32_t hr) {
                std::lock_guard lock(mutex);
                statuses.push_back({status, hr});
            },
            [this](const QString& realm, const QString& site, QString& userOut,
                   QString& passwordOut) {
                std::lock_guard lock(mutex);
                realms.push_back(realm);
                sites.push_back(site);
                userOut = user;
                passwordOut = password;
                return hasLogin;
            });
    }
    std::vector<Status> all() const
    {
        std::lock_guard lock(mutex);
        return statuses;
    }
    // The first opened or error report.
    bool outcome(Status& found) const
    {
        std::lock_guard lock(mutex);
        for (const Status& status : statuses) {
            if (status.status == kWmStatusOpened || status.status == kWmStatusError) {
                found = status;
                return true;
            }
        }
        return false;
    }
    bool has(int wanted) const
    {
        std::lock_guard lock(mutex);
        for (const Status& status : statuses) {
            if (status.status == wanted)
                return true;
        }
        return false;
    }
};

QString pointAt(int port)
{
    return QStringLiteral("http://127.0.0.1:%1/studio").arg(port);
}

QByteArray packet(int i)
{
    return QByteArray(3200, static_cast<char>('a' + i % 26));
}

TEST(WmPushSinkTest, ReportsOpenedOnlyAfterTheServerAnsweredAndSendsWhatCameBefore)
{
    FakePushServer server({.holdAccepts = true});
    WmPushSink sink;
    Reports reports;
    reports.advise(sink);
    const QString templateUrl = QStringLiteral("http://127.0.0.1/live template");
    sink.Connect(pointAt(server.port()), templateUrl, true);

    // Connect came back while nobody has accepted; the writer may already write.
    const QByteArray header("ASF header bytes");
    sink.OnHeader(header);
    for (int i = 0; i < 3; ++i)
        sink.OnDataUnit(packet(i), i * 100);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(reports.has(kWmStatusOpened));

    server.releaseAccepts();
    Reports::Status outcome{};
    ASSERT_TRUE(eventually([&] { return reports.outcome(outcome); }));
    EXPECT_EQ(outcome.status, kWmStatusOpened);
    EXPECT_EQ(outcome.hr, 0u);
    for (int i = 3; i < 5; ++i)
        sink.OnDataUnit(packet(i), i * 100);
    sink.OnEndWriting();
    sink.EndSession();
    sink.EndSession();

    ASSERT_EQ(server.setups().size(), 1u);
    const FakePushServer::Request setup = server.setups().front();
    EXPECT_TRUE(setup.head.startsWith("POST /studio HTTP/1.1\r\n"));
    EXPECT_EQ(setup.body,
              "autodestroy=1&template=" + URLEncodeBytes("http://127.0.0.1/live%20template"));
    ASSERT_EQ(server.streams().size(), 1u);
    const QByteArray streamHead = server.streams().front().head;
    EXPECT_TRUE(streamHead.startsWith("POST /studio HTTP/1.1\r\n"));
    EXPECT_TRUE(streamHead.contains("Transfer-Encoding: chunked\r\n"));
    EXPECT_TRUE(streamHead.contains("Cookie: push-id=42\r\n"));

    EXPECT_TRUE(server.streamEnded());
    const std::vector<test::MmshChunk> chunks = server.chunks();
    ASSERT_EQ(chunks.size(), 7u);
    EXPECT_EQ(chunks[0].type, 'H');
    EXPECT_EQ(chunks[0].payload, header);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(chunks[i + 1].type, 'D');
        EXPECT_EQ(chunks[i + 1].sequence, static_cast<std::uint32_t>(i));
        EXPECT_EQ(chunks[i + 1].payload, packet(i));
    }
    EXPECT_EQ(chunks[6].type, 'E');
    const std::vector<Reports::Status> all = reports.all();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().status, kWmStatusClosed);
}

// Stopping an encoder ends its session on the main thread: a server that
// never answers the end must not hold the studio's broadcaster up.
TEST(WmPushSinkTest, AServerThatNeverAnswersTheEndDoesNotHoldEndSessionUp)
{
    FakePushServer server({.answerTheEnd = false});
    WmPushSink sink;
    sink.SetTimeouts(10000, 120000);
    Reports reports;
    reports.advise(sink);
    sink.Connect(pointAt(server.port()), QString(), false);
    sink.OnHeader(QByteArray("ASF header bytes"));
    Reports::Status outcome{};
    ASSERT_TRUE(eventually([&] { return reports.outcome(outcome); }));
    ASSERT_EQ(outcome.status, kWmStatusOpened);
    sink.OnDataUnit(packet(0), 0);
    sink.OnEndWriting();

    const auto started = std::chrono::steady_clock::now();
    sink.EndSession();
    // Far below the two-minute answer limit set above; not a speed measure.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_TRUE(eventually([&] { return server.streamEnded(); }));
}

TEST(WmPushSinkTest, AskedForALoginItRetriesOnceWithIt)
{
    struct Case
    {
        const char* name;
        bool hasLogin;
        QString password;
        int status;
        std::uint32_t hr;
        std::size_t setups;
    };
    const Case cases[] = {
        {"right login", true, QStringLiteral("s3cret"), kWmStatusOpened, 0, 2},
        {"wrong login", true, QStringLiteral("guess"), kWmStatusError, wmhr::kAccessDenied, 2},
        {"no login", false, QString(), kWmStatusError, wmhr::kAccessDenied, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePushServer server({.user = "dj", .password = "s3cret"});
        WmPushSink sink;
        Reports reports;
        reports.user = QStringLiteral("dj");
        reports.password = c.password;
        reports.hasLogin = c.hasLogin;
        reports.advise(sink);
        sink.Connect(pointAt(server.port()), QString(), false);
        Reports::Status outcome{};
        ASSERT_TRUE(eventually([&] { return reports.outcome(outcome); }));
        sink.EndSession();

        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.hr, c.hr);
        EXPECT_EQ(server.setups().size(), c.setups);
        ASSERT_EQ(reports.realms.size(), 1u);
        EXPECT_EQ(reports.realms.front(), QStringLiteral("kelvo-test"));
        EXPECT_EQ(reports.sites.front(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(server.setups().front().body, "autodestroy=0");
        EXPECT_FALSE(server.setups().front().head.contains("Authorization"));
    }
}

TEST(WmPushSinkTest, AnUnusableTemplateIsReportedAsSuch)
{
    FakePushServer server({.setupStatus = 404});
    WmPushSink sink;
    Reports reports;
    reports.advise(sink);
    sink.Connect(pointAt(server.port()), QStringLiteral("http://127.0.0.1/nothing"), false);
    Reports::Status outcome{};
    ASSERT_TRUE(eventually([&] { return reports.outcome(outcome); }));
    EXPECT_EQ(outcome.status, kWmStatusError);
    EXPECT_EQ(outcome.hr, wmhr::kBadTemplate);
    EXPECT_TRUE(server.streams().empty());
}

TEST(WmPushSinkTest, AServerThatCannotBeReachedIsReportedWithoutHoldingConnectUp)
{
    // Refused at once; a connect that never completes; a server that never answers.
    test::NeverAccepting full;
    FakePushServer silent({.holdAccepts = true});
    const int ports[] = {test::closedPort(), full.listener.port(), silent.port()};
    for (const int port : ports) {
        SCOPED_TRACE(port);
        WmPushSink sink;
        sink.SetTimeouts(200, 200);
        Reports reports;
        reports.advise(sink);
        sink.Connect(pointAt(port), QString(), false);
        Reports::Status outcome{};
        ASSERT_TRUE(eventually([&] { return reports.outcome(outcome); }));
        EXPECT_EQ(outcome.status, kWmStatusError);
        EXPECT_EQ(outcome.hr, wmhr::kCannotConnect);
        sink.EndSession();
    }
}

TEST(WmPushSinkTest, AServerHangingUpMidStreamIsReportedAsAnError)
{
    FakePushServer server({.closeAfterChunks = 4});
    WmPushSink sink;
    Reports reports;
    reports.advise(sink);
    sink.Connect(pointAt(server.port()), QString(), false);
    Reports::Status outcome{};
    ASSERT_TRUE(eventually([&] { return reports.outcome(outcome); }));
    ASSERT_EQ(outcome.status, kWmStatusOpened);

    sink.OnHeader("header");
    // Written on, as the writer would, until the loss is reported.
    for (int i = 0; i < 500 && !reports.has(kWmStatusError); ++i) {
        sink.OnDataUnit(packet(i), 0);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(reports.has(kWmStatusError));
    EXPECT_NE(reports.all().back().hr, 0u);
    EXPECT_GE(server.chunks().size(), 4u);
    EXPECT_FALSE(server.streamEnded());
    sink.EndSession();
}

TEST(WmPushSinkTest, NoReportComesAfterUnadvise)
{
    FakePushServer server({.holdAccepts = true});
    WmPushSink sink;
    Reports reports;
    reports.advise(sink);
    sink.Connect(pointAt(server.port()), QString(), false);
    sink.Unadvise();
    const std::size_t before = reports.all().size();

    server.releaseAccepts();
    ASSERT_TRUE(eventually([&] { return server.streamStarted(); }));
    sink.EndSession();
    EXPECT_EQ(reports.all().size(), before);
}

TEST(WmPushSinkTest, AnUnusableAddressIsRefusedAtOnceWithoutShowingIt)
{
    const char* const addresses[] = {
        "ftp://127.0.0.1/studio",
        "http:///studio",
        "http://127.0.0.1",
        "http://127.0.0.1/",
        "http://dj:s3cret@127.0.0.1/studio",
        "not an address",
    };
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        WmPushSink sink;
        try {
            sink.Connect(QString::fromLatin1(address), QString(), false);
            ADD_FAILURE() << "accepted";
        } catch (const WmFailure& failure) {
            EXPECT_EQ(failure.hr(), wmhr::kInvalidConnection);
            EXPECT_FALSE(failure.text().contains(QStringLiteral("s3cret")));
        }
    }
    WmPushSink sink;
    try {
        sink.Connect(pointAt(80), QStringLiteral("http://dj:s3cret@127.0.0.1/t"), false);
        ADD_FAILURE() << "accepted";
    } catch (const WmFailure& failure) {
        EXPECT_EQ(failure.hr(), wmhr::kInvalidConnection);
        EXPECT_FALSE(failure.text().contains(QStringLiteral("s3cret")));
    }
}

} // namespace
} // namespace kelvo
