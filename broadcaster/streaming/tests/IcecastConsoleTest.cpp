#include "broadcaster/streaming/relays/TGetIcecastSources.h"
#include "broadcaster/streaming/relays/TRelay_Icecast.h"
#include "broadcaster/streaming/tests/RelayTestSupport.h"
#include "testsupport/LoopbackPeer.h"
#include "testsupport/TestEnvironment.h"

#include <gtest/gtest.h>
#include <optional>

namespace kelvo {
namespace {

const QByteArray kLogin = "ADMIN con-pw\r\n\r\r\n\r\r\nsources\r\n";
const QByteArray kListing =
    "Listing sources\r\n"
    "[Id: 1] [Sock: 7] [Type: Encoder] [Mountpoint: /other] [Clients: 9] [Stream Bitrate: 64]\r\n"
    "[Id: 2] [Sock: 8] [Type: Encoder] [Mountpoint: /live] [Clients: 3] [Stream Bitrate: 128]\r\n"
    "End of source listing (2 listed)\r\n";

// An Icecast 1 console on 127.0.0.1: takes one login and then answers with
// the given bytes, or keeps silent, or hangs up.
class FakeConsole
{
public:
    enum class Then
    {
        Answer,
        Silence,
        HangUp
    };

    FakeConsole(Then then, QByteArray answer = {})
        : m_thread([this, then, answer] {
              const int fd = m_listener.accept(10000);
              if (fd < 0)
                  return;
              m_login = test::readExactly(fd, static_cast<int>(kLogin.size()), 10000);
              try {
                  if (then == Then::Answer)
                      test::writeAll(fd, answer);
              } catch (const std::exception&) {
                  // The client had enough before the end.
              }
              if (then != Then::HangUp)
                  test::readExactly(fd, 1, 10000); // until the client leaves
              test::closeFd(fd);
          })
    {
    }
    ~FakeConsole() { m_thread.join(); }

    int port() const { return m_listener.port(); }
    QByteArray login() const { return m_login; }

private:
    test::LoopbackListener m_listener;
    QByteArray m_login;
    std::thread m_thread;
};

struct Outcome
{
    int code = 0;
    QString text;
};

class IcecastConsoleTest : public ::testing::Test
{
protected:
    std::optional<Outcome> query(const QString& port, TGetIcecastSources::Timing timing)
    {
        std::optional<Outcome> outcome;
        TGetIcecastSources q(rig.loop, "127.0.0.1", port, "con-pw", timing);
        q.setOnDone([&](int code, const QString& text) { outcome = Outcome{code, text}; });
        q.start();
        rig.pumpUntil([&] { return outcome.has_value(); });
        return outcome;
    }

    test::RelayRig rig;
};

TEST_F(IcecastConsoleTest, ListingArrivesWholeAfterTheLogin)
{
    FakeConsole console(FakeConsole::Then::Answer, kListing);
    const auto outcome = query(QString::number(console.port()), {});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->code, 200);
    EXPECT_EQ(outcome->text.toLatin1(), kListing);
    EXPECT_EQ(console.login(), kLogin);
}

TEST_F(IcecastConsoleTest, FailuresGiveTheirCodesWithinTheBoundedTimes)
{
    {
        FakeConsole silent(FakeConsole::Then::Silence);
        const auto outcome = query(QString::number(silent.port()), {2000, 300, 100});
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->code, 501);
        EXPECT_EQ(outcome->text, "Result timed out or was terminated early");
    }
    {
        FakeConsole hangsUp(FakeConsole::Then::HangUp);
        const auto outcome = query(QString::number(hangsUp.port()), {});
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->code, 500);
        EXPECT_EQ(outcome->text, "Unknown error occured while getting ICEcast statistics");
    }
    {
        FakeConsole flood(FakeConsole::Then::Answer,
                          QByteArray(TGetIcecastSources::kMaxListingBytes + 10, 'x'));
        const auto outcome = query(QString::number(flood.port()), {});
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->code, 500) << "a listing never grows without bound";
    }
    const int closed = test::closedPort();
    const auto refused = query(QString::number(closed), {});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, 404);
    EXPECT_EQ(refused->text, QStringLiteral("Unable to connect to 127.0.0.1:%1").arg(closed));

    test::NeverAccepting pending;
    const auto timedOut = query(QString::number(pending.listener.port()), {300, 15000, 1000});
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(timedOut->code, 404) << "a connection attempt is bounded too";
}

// Stopping never waits for the network: a query stuck in its connection
// attempt or its reads ends at once, and reports nothing.
TEST_F(IcecastConsoleTest, StoppedQueryEndsAtOnceAndNeverReports)
{
    test::NeverAccepting pending;
    FakeConsole silent(FakeConsole::Then::Silence);
    for (const int port : {pending.listener.port(), silent.port()}) {
        bool reported = false;
        const auto started = std::chrono::steady_clock::now();
        {
            TGetIcecastSources q(rig.loop, "127.0.0.1", QString::number(port), "con-pw",
                                 {600000, 600000, 600000});
            q.setOnDone([&](int, const QString&) { reported = true; });
            q.start();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_TRUE(test::threadNames().contains(QStringLiteral("relay-icecast1")));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30))
            << "the stop waited for a ten-minute time-out";
        rig.loop.runPending();
        EXPECT_FALSE(reported);
    }
}

TEST_F(IcecastConsoleTest, RelayReadsItsMountFromTheListing)
{
    struct Case
    {
        const char* mount;
        QByteArray answer;
        bool active;
        QString status;
        int viewers;
        int bitrate;
    };
    const Case cases[] = {
        {"live", kListing, true, "OK", 3, 128},
        {"live", QByteArray(kListing).replace("\r\n", "\n"), true, "OK", 3, 128},
        {"", kListing, false, "Mount not found... (/)", 0, 24},
        {"/live", "[Mountpoint: /live] [Clients: 3]\r\nno end", false,
         "501: Error retrieving data from Icecast", 0, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mount);
        FakeConsole console(FakeConsole::Then::Answer, c.answer);
        TRelay_Icecast relay(rig.services);
        rig.services.consoleTotalMs = 500;
        test::RelayRig::load(relay, {{"Host", "127.0.0.1"},
                                     {"Port", QString::number(console.port())},
                                     {"Password", "con-pw"},
                                     {"Alias", c.mount}});
        ASSERT_TRUE(rig.poll(relay));
        EXPECT_EQ(relay.IsActive(), c.active);
        EXPECT_EQ(relay.GetStatus(), c.status);
        EXPECT_EQ(relay.GetViewers(), c.viewers);
        EXPECT_EQ(relay.GetBitrate(), c.bitrate);
        EXPECT_EQ(relay.GetViewersMax(), c.active ? 0 : -1);
    }
}

TEST(IcecastConsoleRelay, RefusedPasswordAndOtherFailures)
{
    test::RelayRig rig;
    TRelay_Icecast relay(rig.services);
    test::RelayRig::load(relay, {{"Alias", "live"}});
    relay.WebDone(403, "Forbidden");
    EXPECT_EQ(relay.GetStatus(), "Error: Invalid password for mount (/live)");
    relay.WebDone(404, "Unable to connect to localhost:8000");
    EXPECT_EQ(relay.GetStatus(), "404: Error retrieving data from Icecast");
    EXPECT_FALSE(relay.IsActive());
}

} // namespace
} // namespace kelvo
