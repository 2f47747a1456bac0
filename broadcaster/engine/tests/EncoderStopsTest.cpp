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
#include "broadcaster/streaming/sources/NetworkStreamer.h"
#include "platform/capture/ManualSource.h"
#include "testsupport/ThreadTimes.h"
#include "testsupport/peers/MountKeeper.h"
#include "testsupport/peers/StallingSources.h"

#include <QDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <vector>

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

// An Ogg encoder's settings, streaming to the mount /ogg<n>.
void oggSettings(IConfigDoc& section, int port, int n, double quality = 4)
{
    section.GetSection(QStringLiteral("Converter"))->WriteFloat(QStringLiteral("Quality"), quality);
    test::streamToLoopback(*section.GetSection(QStringLiteral("Streamer")), port,
                           QStringLiteral("/ogg%1").arg(n));
}

// An MP3 encoder's settings, streaming to the mount /mp3<n>.
void mp3Settings(IConfigDoc& section, int port, int n, int bitRate = 128000)
{
    section.WriteInteger(QStringLiteral("ServerType"), TEncoder_mp3_base::kIcecast);
    section.GetSection(QStringLiteral("Converter"))
        ->WriteInteger(QStringLiteral("BitRate"), bitRate);
    test::streamToLoopback(*section.GetSection(QStringLiteral("Streamer2")), port,
                           QStringLiteral("/mp3%1").arg(n));
}

IEncoderPtr oggEncoder(const EncoderServices& services, int port, int n)
{
    TConfigDoc_XML settings{QString()};
    const ConfigDocPtr section = settings.GetSection(QStringLiteral("Encoder"));
    oggSettings(*section, port, n);
    auto encoder = std::make_shared<TEncoder_ogg>(services);
    encoder->Load(*section);
    return encoder;
}

IEncoderPtr mp3Encoder(const EncoderServices& services, int port, int n)
{
    TConfigDoc_XML settings{QString()};
    const ConfigDocPtr section = settings.GetSection(QStringLiteral("Encoder"));
    mp3Settings(*section, port, n);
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

    // Feeds blocks until done() or the patience is up; false then.
    bool feedUntilDone(const std::function<bool()>& done)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (!done() && Clock::now() < deadline)
            feedUntil(Clock::now() + 100ms);
        return done();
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

// New settings on a running encoder (Encoders → Configure… → OK) stop it,
// make a new streamer and start again; a deleted encoder's place may be
// taken by a new one. The server takes a while to let the
// last stream go: the new streamer's login waits for that, whichever object
// made the last connection, so the mount is taken back at once instead of
// refused as still in use (and then only back at the next reconnect).
TEST_F(EncoderStopsTest, NewSettingsTakeTheMountBackOnceTheServerHasLetTheLastStreamGo)
{
    test::MountKeeper server(300);
    TConfigDoc_XML settings{QString()};
    const ConfigDocPtr oggSection = settings.GetSection(QStringLiteral("Ogg"));
    const ConfigDocPtr mp3Section = settings.GetSection(QStringLiteral("Mp3"));
    oggSettings(*oggSection, server.port(), 0);
    mp3Settings(*mp3Section, server.port(), 0);
    IEncoderPtr ogg = std::make_shared<TEncoder_ogg>(rig->services);
    const IEncoderPtr mp3 = std::make_shared<TEncoder_mp3_plain>(rig->services);
    ogg->Load(*oggSection);
    mp3->Load(*mp3Section);
    list.Add(ogg);
    list.Add(mp3);
    list.StartAll(DefaultPCMFormat);
    const auto loggedIn = [&](const char* mount, std::size_t times) {
        return server.logins(mount).size() == times;
    };
    ASSERT_TRUE(feedUntilDone(
        [&] { return allEncoding(2) && loggedIn("/ogg0", 1) && loggedIn("/mp30", 1); }));

    for (std::size_t round = 1; round <= 3; ++round) {
        oggSettings(*oggSection, server.port(), 0, round % 2 ? 5 : 4);
        list.Reload(ogg, *oggSection);
        mp3Settings(*mp3Section, server.port(), 0, round % 2 ? 96000 : 128000);
        list.Reload(mp3, *mp3Section);
        feedUntilDone([&] {
            return server.refused() > 0 ||
                   (loggedIn("/ogg0", round + 1) && loggedIn("/mp30", round + 1) && allEncoding(2));
        });
        EXPECT_EQ(server.refused(), 0) << "a login was refused: the mount was still held";
        ASSERT_TRUE(loggedIn("/ogg0", round + 1) && loggedIn("/mp30", round + 1))
            << "round " << round;
    }
    EXPECT_TRUE(allEncoding(2));

    // A running encoder deleted and one made in its place for the same mount.
    list.Remove(ogg);
    ogg.reset();
    const IEncoderPtr again = std::make_shared<TEncoder_ogg>(rig->services);
    again->Load(*oggSection);
    list.Add(again);
    again->Start(DefaultPCMFormat);
    feedUntilDone([&] { return server.refused() > 0 || loggedIn("/ogg0", 5); });
    EXPECT_EQ(server.refused(), 0) << "the new encoder's login met the deleted one's stream";
    EXPECT_TRUE(loggedIn("/ogg0", 5));
}

// "Stop all" then "Start all" with one server stalled: each healthy mount is
// back as soon as its own server has the last stream's end, not once the
// stalled connection, listed before it, has been cut.
TEST_F(EncoderStopsTest, AStalledServerCostsTheOtherMountsNothingWhenAllStartAgain)
{
    test::StallingSources stalled;
    test::MountKeeper healthy(0);
    list.Add(oggEncoder(rig->services, stalled.port(), 0));
    const QList<QByteArray> mounts{"/ogg1", "/mp31", "/ogg2", "/mp32"};
    for (int n = 1; n <= 2; ++n) {
        list.Add(oggEncoder(rig->services, healthy.port(), n));
        list.Add(mp3Encoder(rig->services, healthy.port(), n));
    }
    const auto allLoggedIn = [&](std::size_t times) {
        return std::all_of(mounts.begin(), mounts.end(), [&](const QByteArray& mount) {
            return healthy.logins(mount).size() == times;
        });
    };
    list.StartAll(DefaultPCMFormat);
    ASSERT_TRUE(feedUntilDone([&] { return stalled.loggedIn() == 1 && allLoggedIn(1); }));
    ASSERT_TRUE(feedUntilDone([&] { return allEncoding(5); }));
    feedUntil(Clock::now() + 1s);

    const Clock::time_point stopped = Clock::now();
    list.StopAll();
    list.StartAll(DefaultPCMFormat);
    ASSERT_TRUE(feedUntilDone([&] { return allLoggedIn(2); }));
    for (const QByteArray& mount : mounts) {
        const auto back = std::chrono::duration_cast<std::chrono::milliseconds>(
            healthy.logins(mount).back() - stopped);
        std::printf("%s back %lld ms after the stop\n", mount.constData(),
                    static_cast<long long>(back.count()));
        EXPECT_LT(back, std::chrono::milliseconds(NetworkStreamer::kFinishTimeoutMs))
            << mount.constData() << " waited for the stalled connection's cut";
    }
    EXPECT_EQ(healthy.refused(), 0);
}

// Staff at work on encoders whose server stopped reading: random stops,
// starts, new settings and encoders removed and made anew, each while the
// connections of the ones before are still ending. Run under the thread
// checker too: no step shares what another thread frees.
TEST_F(EncoderStopsTest, StopsStartsAndNewSettingsInAnyOrderKeepEveryEncoderWhole)
{
    test::StallingSources server;
    TConfigDoc_XML settings{QString()};
    std::vector<ConfigDocPtr> sections;
    for (int n = 0; n < 4; ++n) {
        sections.push_back(settings.GetSection(QStringLiteral("Encoder%1").arg(n)));
        if (n % 2 == 0)
            oggSettings(*sections.back(), server.port(), n);
        else
            mp3Settings(*sections.back(), server.port(), n);
    }
    const auto made = [&](int n) -> IEncoderPtr {
        IEncoderPtr encoder = n % 2 == 0
                                  ? IEncoderPtr(std::make_shared<TEncoder_ogg>(rig->services))
                                  : std::make_shared<TEncoder_mp3_plain>(rig->services);
        encoder->Load(*sections[std::size_t(n)]);
        return encoder;
    };
    std::vector<IEncoderPtr> encoders;
    for (int n = 0; n < 4; ++n) {
        encoders.push_back(made(n));
        list.Add(encoders.back());
    }
    list.StartAll(DefaultPCMFormat);
    std::mt19937 random(74);
    for (int action = 0; action < 40; ++action) {
        const int n = int(random() % 4);
        IEncoderPtr& encoder = encoders[std::size_t(n)];
        switch (random() % 4) {
        case 0:
            encoder->Stop();
            break;
        case 1:
            encoder->Start(DefaultPCMFormat);
            break;
        case 2:
            list.Reload(encoder, *sections[std::size_t(n)]);
            break;
        default:
            list.Remove(encoder);
            encoder = made(n);
            list.Add(encoder);
            encoder->Start(DefaultPCMFormat);
            break;
        }
        feedUntil(Clock::now() + std::chrono::milliseconds(random() % 300));
    }
    // Started afresh, every encoder gets its mount back.
    list.StopAll();
    list.StartAll(DefaultPCMFormat);
    EXPECT_TRUE(feedUntilDone([&] { return allEncoding(4); }));
    // The end waits for no stalled server beyond its time-out; the bound
    // leaves room for the thread checker on a busy machine.
    const Clock::time_point stopped = Clock::now();
    list.Clear();
    rig.reset();
    EXPECT_LT(Clock::now() - stopped, 10s);
}

} // namespace
} // namespace kelvo
