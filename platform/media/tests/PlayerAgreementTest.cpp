#include "platform/core/Clock.h"
#include "platform/media/GstMediaPlayer.h"
#include "platform/media/SimulatedMediaPlayerFactory.h"
#include "platform/media/tests/AudioFixtures.h"
#include "platform/media/tests/RealTimeTicks.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace kelvo {
namespace {

using test::AudioFixtures;
using test::kTickMs;

struct Sample
{
    PlayState state;
    double position;
};

// What a deck does over six seconds of a three-second file: a cue-in seek before play, a seek
// while playing, a stop, a new start, and the end of the file.
std::map<int, std::function<void(MediaPlayer&)>> scenario(const QString& url)
{
    return {
        {0, [url](MediaPlayer& p) { p.setUrl(url); p.setPosition(1.0); p.play(); }},
        {8, [](MediaPlayer& p) { p.setPosition(0.5); }},
        {15, [](MediaPlayer& p) { p.stop(); }},
        {18, [](MediaPlayer& p) { p.play(); }},
    };
}
constexpr int kScenarioTicks = 60;

class PlayerAgreementTest : public ::testing::TestWithParam<const char*>
{
};

// The studio engines are tested on simulated players; this holds the simulation to the real
// player, tick by tick, on the same file in real time.
TEST_P(PlayerAgreementTest, SimulatedAndRealPlayersAgreeWithinOneTick)
{
    const QString url = AudioFixtures::instance().tone(QString::fromLatin1(GetParam()));
    SystemClock realClock;
    ManualClock simulatedClock;
    SimulatedMediaPlayerFactory simulated(simulatedClock);
    // The real player needs a moment after play() before it plays.
    simulated.catalogue().setStartLatencyMs(50);
    auto simulatedPlayer = simulated.createPlayer();
    GstMediaPlayer realPlayer(QStringLiteral("fakesink sync=true"));

    const auto actions = scenario(url);
    std::vector<Sample> real, simulation;
    const std::int64_t start = realClock.nowMs();
    for (int tick = 0; tick < kScenarioTicks; ++tick) {
        realClock.waitUntil(start + tick * kTickMs);
        // Both players see the same time: the simulation follows the real clock.
        simulatedClock.advance(realClock.nowMs() - start - simulatedClock.nowMs());
        if (const auto it = actions.find(tick); it != actions.end()) {
            it->second(realPlayer);
            it->second(*simulatedPlayer);
        }
        real.push_back({realPlayer.playState(), realPlayer.position()});
        simulation.push_back({simulatedPlayer->playState(), simulatedPlayer->position()});
    }

    constexpr double kOneTick = kTickMs / 1000.0;
    for (int tick = 0; tick < kScenarioTicks; ++tick) {
        bool agrees = false;
        for (int near = std::max(0, tick - 1); near <= std::min(kScenarioTicks - 1, tick + 1);
             ++near)
            agrees = agrees || (simulation[near].state == real[tick].state &&
                                std::abs(simulation[near].position - real[tick].position) <=
                                    kOneTick + 0.05);
        EXPECT_TRUE(agrees) << "tick " << tick << ": real state " << int(real[tick].state)
                            << " at " << real[tick].position << " s, simulated "
                            << int(simulation[tick].state) << " at " << simulation[tick].position
                            << " s";
    }
    // The scenario really went through playing, the end and back to stopped.
    EXPECT_EQ(real[12].state, PlayState::Playing);
    EXPECT_EQ(real[16].state, PlayState::Stopped);
    EXPECT_EQ(real.back().state, PlayState::Stopped);
    EXPECT_EQ(real.back().position, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, PlayerAgreementTest, ::testing::Values("wav", "mp3", "ogg"));

} // namespace
} // namespace kelvo
