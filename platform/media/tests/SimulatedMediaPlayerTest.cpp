/*
 * These tests drive SimulatedMediaPlayer through its factory against a ManualClock, which moves
 * only when a test calls advance(), so every position and state change can be checked to the
 * millisecond. The factory's catalogue scripts each URL's duration, start latency, late duration
 * and open errors, and every player the factory creates reads time from the same clock. The
 * factory's log records each command with the creating player's number and the clock time, and the
 * tests compare it to the exact expected sequence.
 */
#include "testsupport/media/SimulatedMediaPlayer.h"

#include "platform/core/Clock.h"
#include "platform/media/tests/AudioFixtures.h"
#include "testsupport/media/SimulatedMediaPlayerFactory.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::AudioFixtures;
using Kind = SimulatedMediaCall::Kind;

// A catalogue entry with only the duration set; start latency, duration delay and open error keep
// their defaults.
SimulatedMedia lasting(double seconds)
{
    SimulatedMedia media;
    media.durationSeconds = seconds;
    return media;
}

class SimulatedMediaPlayerTest : public ::testing::Test
{
protected:
    // Every test starts with the ten-second "/music/song.mp3" catalogued, and it is the URL
    // loaded() uses when none is given.
    SimulatedMediaPlayerTest()
    {
        m_factory.catalogue().add(QStringLiteral("/music/song.mp3"), lasting(10.0));
    }

    // Only sets the URL, without playing, so the player comes back Stopped at position 0.
    std::unique_ptr<MediaPlayer> loaded(const QString& url = QStringLiteral("/music/song.mp3"))
    {
        auto player = m_factory.createPlayer();
        player->setUrl(url);
        return player;
    }

    // Declared before m_factory so the clock exists when the factory is built with a reference to
    // it.
    ManualClock m_clock;
    SimulatedMediaPlayerFactory m_factory{m_clock};
};

// Without a URL, play() is ignored: the player stays Undefined and reports no duration.
TEST_F(SimulatedMediaPlayerTest, NothingLoadedIsUndefined)
{
    auto player = m_factory.createPlayer();
    EXPECT_EQ(player->playState(), PlayState::Undefined);
    player->play();
    EXPECT_EQ(player->playState(), PlayState::Undefined);
    EXPECT_EQ(player->duration(), 0.0);
}

TEST_F(SimulatedMediaPlayerTest, LoadedIsStoppedAtTheStartUntilPlayed)
{
    auto player = loaded();
    EXPECT_EQ(player->playState(), PlayState::Stopped);
    EXPECT_EQ(player->position(), 0.0);
    EXPECT_EQ(player->duration(), 10.0);
    // Time that passes while stopped does not move the position.
    m_clock.advance(2000);
    EXPECT_EQ(player->position(), 0.0);
}

TEST_F(SimulatedMediaPlayerTest, PositionFollowsTheClockFromACueInSeek)
{
    auto player = loaded();
    player->setPosition(2.0);
    EXPECT_EQ(player->position(), 2.0);
    player->play();
    EXPECT_EQ(player->playState(), PlayState::Playing);
    // Position is the seek point plus the playing time: 2.0 + 1.5 s = 3.5. A seek while playing
    // restarts that count, so 8.0 + 0.5 s = 8.5.
    m_clock.advance(1500);
    EXPECT_DOUBLE_EQ(player->position(), 3.5);
    player->setPosition(8.0);
    m_clock.advance(500);
    EXPECT_DOUBLE_EQ(player->position(), 8.5);
}

TEST_F(SimulatedMediaPlayerTest, EndOfFileStopsAtZeroAndKeepsTheMedia)
{
    auto player = loaded();
    player->setPosition(9.0);
    player->play();
    // From 9.0 in a ten-second file the end comes after exactly 1000 ms: at 999 ms it still plays,
    // and one more millisecond stops it. The position rewinds to 0, the duration stays, and the
    // next play counts from 0 again (300 ms gives 0.3).
    m_clock.advance(999);
    EXPECT_EQ(player->playState(), PlayState::Playing);
    m_clock.advance(1);
    EXPECT_EQ(player->playState(), PlayState::Stopped);
    EXPECT_EQ(player->position(), 0.0);
    EXPECT_EQ(player->duration(), 10.0);
    player->play();
    m_clock.advance(300);
    EXPECT_EQ(player->playState(), PlayState::Playing);
    EXPECT_DOUBLE_EQ(player->position(), 0.3);
}

TEST_F(SimulatedMediaPlayerTest, StopRewindsAndPlayStartsAgainFromTheStart)
{
    auto player = loaded();
    player->play();
    m_clock.advance(4000);
    player->stop();
    EXPECT_EQ(player->playState(), PlayState::Stopped);
    EXPECT_EQ(player->position(), 0.0);
    EXPECT_EQ(player->duration(), 10.0);
    // The second spent stopped does not count: after play, 200 ms gives 0.2, not 1.2.
    m_clock.advance(1000);
    player->play();
    m_clock.advance(200);
    EXPECT_DOUBLE_EQ(player->position(), 0.2);
}

TEST_F(SimulatedMediaPlayerTest, StartLatencyShowsTransitioningThenPlaying)
{
    // During the 300 ms start latency the player is Transitioning and the position holds at 1.0.
    // After 400 ms in all, only the last 100 ms were playing, so the position reads 1.1.
    m_factory.catalogue().setStartLatencyMs(300);
    auto player = loaded();
    player->setPosition(1.0);
    player->play();
    EXPECT_EQ(player->playState(), PlayState::Transitioning);
    m_clock.advance(299);
    EXPECT_EQ(player->playState(), PlayState::Transitioning);
    EXPECT_EQ(player->position(), 1.0);
    m_clock.advance(101);
    EXPECT_EQ(player->playState(), PlayState::Playing);
    EXPECT_DOUBLE_EQ(player->position(), 1.1);
}

TEST_F(SimulatedMediaPlayerTest, ScriptedLatencyOfOneFileOverridesTheDefault)
{
    m_factory.catalogue().setStartLatencyMs(300);
    SimulatedMedia quick = lasting(5.0);
    // A latency of 0 on the entry itself wins over the catalogue-wide 300 ms, so play() goes
    // straight to Playing.
    quick.startLatencyMs = 0;
    m_factory.catalogue().add(QStringLiteral("/music/quick.mp3"), quick);
    auto player = loaded(QStringLiteral("/music/quick.mp3"));
    player->play();
    EXPECT_EQ(player->playState(), PlayState::Playing);
}

TEST_F(SimulatedMediaPlayerTest, LateDurationReadsZeroUntilKnown)
{
    SimulatedMedia late = lasting(6.0);
    // The duration reads 0 until 700 ms after loading, while playback already runs; an unknown
    // length does not hold back Playing.
    late.durationDelayMs = 700;
    m_factory.catalogue().add(QStringLiteral("/music/late.mp3"), late);
    auto player = loaded(QStringLiteral("/music/late.mp3"));
    player->play();
    m_clock.advance(600);
    EXPECT_EQ(player->duration(), 0.0);
    EXPECT_EQ(player->playState(), PlayState::Playing);
    m_clock.advance(100);
    EXPECT_EQ(player->duration(), 6.0);
}

TEST_F(SimulatedMediaPlayerTest, FilesThatCannotOpenAreUndefinedWithAnError)
{
    SimulatedMedia broken;
    broken.openError = QStringLiteral("Internal data stream error.");
    m_factory.catalogue().add(QStringLiteral("/music/broken.mp3"), broken);
    // A catalogued error must match exactly. The missing and damaged fixture files only need some
    // non-empty error, so their expected text is empty.
    const struct
    {
        QString url;
        QString error;
    } cases[] = {
        {QStringLiteral("/music/broken.mp3"), QStringLiteral("Internal data stream error.")},
        {AudioFixtures::instance().missing(), QString()},
        {AudioFixtures::instance().damaged(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        auto player = loaded(c.url);
        player->play();
        EXPECT_EQ(player->playState(), PlayState::Undefined);
        EXPECT_FALSE(player->lastError().isEmpty());
        if (!c.error.isEmpty()) {
            EXPECT_EQ(player->lastError(), c.error);
        }
        EXPECT_EQ(player->duration(), 0.0);
        EXPECT_EQ(player->position(), 0.0);
    }
}

TEST_F(SimulatedMediaPlayerTest, LateFailureStartsAsTransitioningThenIsUndefined)
{
    SimulatedMedia broken;
    broken.openError = QStringLiteral("Could not determine type of stream.");
    // Until the error arrives at 300 ms the player looks as if it were starting: Transitioning, no
    // error and no duration. A new URL afterwards gives a normal Stopped player.
    broken.openErrorDelayMs = 300;
    m_factory.catalogue().add(QStringLiteral("/music/late-broken.mp3"), broken);
    auto player = loaded(QStringLiteral("/music/late-broken.mp3"));
    player->play();
    m_clock.advance(299);
    EXPECT_EQ(player->playState(), PlayState::Transitioning);
    EXPECT_TRUE(player->lastError().isEmpty());
    EXPECT_EQ(player->duration(), 0.0);
    m_clock.advance(1);
    EXPECT_EQ(player->playState(), PlayState::Undefined);
    EXPECT_EQ(player->lastError(), broken.openError);
    player->setUrl(QStringLiteral("/music/song.mp3"));
    m_clock.advance(1000);
    EXPECT_EQ(player->playState(), PlayState::Stopped);
}

TEST_F(SimulatedMediaPlayerTest, NewUrlClearsTheErrorAndTheEmptyUrlUnloads)
{
    auto player = loaded(AudioFixtures::instance().missing());
    player->setUrl(QStringLiteral("/music/song.mp3"));
    EXPECT_EQ(player->playState(), PlayState::Stopped);
    EXPECT_TRUE(player->lastError().isEmpty());
    player->play();
    m_clock.advance(1000);
    // The empty URL unloads even while playing, dropping the state, duration and position.
    player->setUrl(QString());
    EXPECT_EQ(player->playState(), PlayState::Undefined);
    EXPECT_EQ(player->duration(), 0.0);
    EXPECT_EQ(player->position(), 0.0);
}

TEST_F(SimulatedMediaPlayerTest, LengthOfUncataloguedFilesComesFromTheirHeader)
{
    // A file absent from the catalogue takes its length from the real file; the 1 ms tolerance
    // absorbs header rounding.
    auto player = loaded(AudioFixtures::instance().tone(QStringLiteral("wav")));
    EXPECT_NEAR(player->duration(), AudioFixtures::kToneSeconds, 0.001);
}

TEST_F(SimulatedMediaPlayerTest, EveryCommandIsRecordedWithItsTimeAndPlayer)
{
    // Players are numbered in creation order (first is 1, second is 2), and each entry carries the
    // clock time of the call. loaded() logs first's SetUrl at time 0, while second, which never
    // gets a URL, logs only its volume. The 150 asked of second is logged and kept as 100.
    auto first = loaded();
    auto second = m_factory.createPlayer();
    m_clock.advance(100);
    first->setVolume(20);
    first->play();
    m_clock.advance(100);
    second->setVolume(150);
    first->setVolume(40);
    first->setPosition(1.5);
    first->stop();

    const std::vector<SimulatedMediaCall> expected = {
        {1, 0, Kind::SetUrl, QStringLiteral("/music/song.mp3"), 0.0},
        {1, 100, Kind::SetVolume, {}, 20.0},
        {1, 100, Kind::Play, {}, 0.0},
        {2, 200, Kind::SetVolume, {}, 100.0},
        {1, 200, Kind::SetVolume, {}, 40.0},
        {1, 200, Kind::SetPosition, {}, 1.5},
        {1, 200, Kind::Stop, {}, 0.0},
    };
    EXPECT_EQ(m_factory.log().calls(), expected);
    using Trace = std::vector<std::pair<std::int64_t, int>>;
    EXPECT_EQ(m_factory.log().volumeTrace(1), (Trace{{100, 20}, {200, 40}}));
    EXPECT_EQ(m_factory.log().volumeTrace(2), (Trace{{200, 100}}));
    EXPECT_EQ(m_factory.log().callsOf(2), (std::vector<SimulatedMediaCall>{expected[3]}));
    EXPECT_EQ(second->volume(), 100);
}

} // namespace
} // namespace kelvo
