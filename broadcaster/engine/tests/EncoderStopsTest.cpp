// Stops of encoders whose server took the login and then stopped reading:
// the stop sends what it can and leaves the wait for the server to the
// connection's own thread, so the caller (the window's thread, which also
// encodes) is never held, and any number of stalled servers cost one
// time-out together.
#include "broadcaster/engine/TEncoderList.h"
#include "broadcaster/engine/encoder/tests/StreamUntilStop.h"
#include "broadcaster/engine/mp3/TEncoder_mp3_plain.h"
#include "broadcaster/engine/mp3/tests/Mp3TestTools.h"
#include "broadcaster/engine/ogg/TEncoder_ogg.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "platform/capture/ManualSource.h"
#include "testsupport/ThreadTimes.h"
#include "testsupport/peers/StallingSources.h"

#include <QDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kBlockFrames = 4410; // 100 ms
constexpr int kPatienceMs = 30000;
// What the window's thread may spend asleep in a stop. A stop that waits
// for a stalled server sleeps a second.
constexpr auto kMostAsleep = 100ms;
// All stalled connections together end within this.
constexpr auto kAllEnded = 1500ms;
// The longest a listener of a healthy mount may go without a byte.
constexpr auto kLongestSilence = 500ms;

IEncoderPtr oggEncoder(const EncoderServices& services, int port, int n)
{
    TConfigDoc_XML settings{QString()};
    const ConfigDocPtr section = settings.GetSection(QStringLiteral("Encoder"));
    section->GetSection(QStringLiteral("Converter"))->WriteFloat(QStringLiteral("Quality"), 4);
    test::streamToLoopback(*section->GetSection(QStringLiteral("Streamer")), port,
                           QStringLiteral("/ogg%1").arg(n));
    auto encoder = std::make_shared<TEncoder_ogg>(services);
    encoder->Load(*section);
    return encoder;
}

IEncoderPtr mp3Encoder(const EncoderServices& services, int port, int n)
{
    TConfigDoc_XML settings{QString()};
    const ConfigDocPtr section = settings.GetSection(QStringLiteral("Encoder"));
    section->WriteInteger(QStringLiteral("ServerType"), TEncoder_mp3_base::kIcecast);
    section->GetSection(QStringLiteral("Converter"))
        ->WriteInteger(QStringLiteral("BitRate"), 128000);
    test::streamToLoopback(*section->GetSection(QStringLiteral("Streamer2")), port,
                           QStringLiteral("/mp3%1").arg(n));
    auto encoder = std::make_shared<TEncoder_mp3_plain>(services);
    encoder->Load(*section);
    return encoder;
}

class EncoderStopsTest : public ::testing::Test
{
protected:
    EncoderStopsTest() { QDir().mkpath(test::suiteRoot()); }

    // The capture's next 100 ms block, to every active encoder.
    void feed()
    {
        const QByteArray pcm = test::twoToneBlock(kBlockFrames, m_frames);
        m_frames += kBlockFrames;
        list.PipelineData(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                          std::int32_t(pcm.size()));
    }

    // Feeds a block every 100 ms, as the capture does, until the time
    // given; a late feed catches up.
    void feedUntil(Clock::time_point end)
    {
        for (Clock::time_point due = Clock::now(); Clock::now() < end; due += 100ms) {
            std::this_thread::sleep_until(due);
            feed();
        }
    }

    bool allEncoding(int count)
    {
        for (int i = 0; i < count; ++i)
            if (list.GetItem(i)->GetStatus() != QLatin1String("Encoding"))
                return false;
        return true;
    }

    // Runs the stop on this thread, which plays the window's; returns how
    // long the thread slept in it.
    std::chrono::milliseconds asleepIn(const std::function<void()>& stop)
    {
        const test::ThreadTimes before = test::ThreadTimes::ofThisThread();
        stop();
        const test::ThreadTimes after = test::ThreadTimes::ofThisThread();
        EXPECT_TRUE(before.valid() && after.valid());
        std::printf("the stop took %lld ms, asleep %lld ms\n",
                    static_cast<long long>(after.since(before).count()),
                    static_cast<long long>(after.sleptSince(before).count()));
        return after.sleptSince(before);
    }

    std::optional<test::ManualEncoderRig> rig{std::in_place, QStringLiteral(KELVO_DRIVER_FOLDER)};
    ManualMainLoop loop;
    TEncoderList list{loop, [](int) { return std::make_unique<ManualSource>(); },
                      [](const QString&) {}};
    std::int64_t m_frames = 0;
};

TEST_F(EncoderStopsTest, StopAllOnEightStalledServersHoldsNobodyAndEndsThemTogether)
{
    test::StallingSources server;
    for (int n = 0; n < 4; ++n) {
        list.Add(oggEncoder(rig->services, server.port(), n));
        list.Add(mp3Encoder(rig->services, server.port(), n));
    }
    list.StartAll(DefaultPCMFormat);
    // Streams flow until every server has taken its login and no longer
    // reads.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!(server.loggedIn() == 8 && allEncoding(8)) && Clock::now() < deadline)
        feedUntil(Clock::now() + 100ms);
    ASSERT_EQ(server.loggedIn(), 8);
    ASSERT_TRUE(allEncoding(8));
    feedUntil(Clock::now() + 1s);

    const Clock::time_point stopped = Clock::now();
    EXPECT_LT(asleepIn([&] { list.StopAll(); }), kMostAsleep);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(list.GetItem(i)->IsActive());
    // The program's end waits for the stalled connections: all at once.
    list.Clear();
    rig.reset();
    const auto ended =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopped);
    std::printf("the stalled connections ended %lld ms after the stop\n",
                static_cast<long long>(ended.count()));
    EXPECT_LT(ended, kAllEnded);
}

TEST_F(EncoderStopsTest, AHealthyStreamFlowsOnWhileAStalledOneStops)
{
    test::StallingSources stalled;
    test::TimedSource healthy;
    const IEncoderPtr stuck = oggEncoder(rig->services, stalled.port(), 0);
    list.Add(stuck);
    list.Add(mp3Encoder(rig->services, healthy.port(), 1));
    list.StartAll(DefaultPCMFormat);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!(stalled.loggedIn() == 1 && allEncoding(2)) && Clock::now() < deadline)
        feedUntil(Clock::now() + 100ms);
    ASSERT_TRUE(allEncoding(2));
    feedUntil(Clock::now() + 1s);

    const Clock::time_point stopped = Clock::now();
    EXPECT_LT(asleepIn([&] { stuck->Stop(); }), kMostAsleep);
    feedUntil(stopped + 2s);
    const auto silence = healthy.longestSilence(stopped - 500ms, stopped + 1500ms);
    std::printf("the healthy mount's longest silence around the stop: %lld ms\n",
                static_cast<long long>(silence.count()));
    EXPECT_LT(silence, kLongestSilence);
    EXPECT_TRUE(list.GetItem(1)->IsActive());
}

} // namespace
} // namespace kelvo
