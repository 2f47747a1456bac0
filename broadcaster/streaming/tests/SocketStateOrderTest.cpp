#include "broadcaster/streaming/tests/OkProtocolStreamer.h"
#include "broadcaster/streaming/tests/SteppingSocket.h"
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::OkProtocolStreamer;
using test::SteppingSocket;

// More calls than three polls make, so the thread's steps land before,
// inside and after each of them.
constexpr int kLastCall = 40;

struct Outcome
{
    std::uint8_t state = 0;
    QByteArray sent;
    QString lastError;
    int connectedEvents = 0;
    int disconnectedEvents = 0;
};

// Connects, then polls while the thread follows the plan, and twice more.
Outcome pollThrough(const SteppingSocket::Plan& plan)
{
    ManualClock clock;
    SteppingSocket* socket = nullptr;
    OkProtocolStreamer streamer(clock, [&] {
        auto made = std::make_unique<SteppingSocket>(plan);
        socket = made.get();
        return made;
    });
    Outcome run;
    streamer.setOnConnected([&] { ++run.connectedEvents; });
    streamer.setOnDisconnected([&] { ++run.disconnectedEvents; });
    streamer.Connect();
    for (int poll = 0; poll < kLastCall && !socket->planDone(); ++poll)
        streamer.GetState();
    streamer.GetState();
    run.state = streamer.GetState();
    run.sent = socket->sendQueue().read(1024);
    run.lastError = streamer.GetLastError();
    return run;
}

TEST(SocketStateOrderTest, AConnectionMadeAtAnyPointOfAPollStartsOneLogin)
{
    for (int call = 1; call <= kLastCall; ++call) {
        SCOPED_TRACE(call);
        const Outcome run = pollThrough({{call, ISocketThread::kConnected}});
        EXPECT_EQ(run.state, Streamer::kLoggingIn);
        EXPECT_EQ(run.sent, QByteArray("SOURCE /live\r\n"));
        EXPECT_EQ(run.connectedEvents, 1);
        EXPECT_EQ(run.disconnectedEvents, 0);
    }
}

TEST(SocketStateOrderTest, AConnectionThatStoodAndEndedBetweenPollsIsAFailedLogin)
{
    // Connected and closed may fall into one poll, or between two reads of
    // it, or into different polls: each is handled once, in order.
    for (int connected = 1; connected <= kLastCall; ++connected) {
        for (int closed = connected; closed <= kLastCall; ++closed) {
            SCOPED_TRACE(QStringLiteral("connected before call %1, closed before call %2")
                             .arg(connected)
                             .arg(closed)
                             .toStdString());
            const Outcome run = pollThrough(
                {{connected, ISocketThread::kConnected}, {closed, ISocketThread::kClosed}});
            EXPECT_EQ(run.state, Streamer::kDisconnected);
            EXPECT_EQ(run.sent, QByteArray("SOURCE /live\r\n"));
            EXPECT_EQ(run.connectedEvents, 1);
            EXPECT_EQ(run.disconnectedEvents, 1);
            EXPECT_EQ(run.lastError,
                      QStringLiteral("Server closed the connection during the login"));
        }
    }
}

} // namespace
} // namespace kelvo
