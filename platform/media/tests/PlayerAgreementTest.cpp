#include "platform/core/Clock.h"
#include "platform/media/GstMediaPlayer.h"
#include "platform/media/tests/AudioFixtures.h"
#include "platform/media/tests/RealTimeTicks.h"
#include "testsupport/media/SimulatedMediaPlayerFactory.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <map>

namespace kelvo {
namespace {

using test::AudioFixtures;
using test::kTickMs;

struct Step
{
    std::function<void(MediaPlayer&)> run;
    // Where the play() of this step starts, so its start latency can be measured.
    std::optional<double> startsAt;
};

// What decks do over six seconds of a three-second file: a start at a cue-in point, a jump
// (stop, seek, play), a stop, a new start from the beginning, and the end of the file.
std::map<int, Step> scenario(const QString& url)
{
    return {
        {0,
         {[url](MediaPlayer& p) {
              p.setUrl(url);
              p.setPosition(1.0);
              p.play();
          },
          1.0}},
        {8,
         {[](MediaPlayer& p) {
              p.stop();
              p.setPosition(0.5);
              p.play();
          },
          0.5}},
        {15, {[](MediaPlayer& p) { p.stop(); }, std::nullopt}},
        {18, {[](MediaPlayer& p) { p.play(); }, 0.0}},
    };
}
constexpr int kScenarioTicks = 60;

struct Sample
{
    std::int64_t actedAtMs = 0;
    std::int64_t sampledAtMs = 0;
    PlayState state = PlayState::Undefined;
    double position = 0.0;
};

// How long after play() the real player began to play: from how far its position had moved
// at its first sample that plays, but never less than its samples that were still starting.
std::int64_t startLatencyMs(const std::vector<Sample>& real, int playTick, double startsAt)
{
    const std::int64_t playedAt = real[playTick].actedAtMs;
    std::int64_t stillStarting = 0;
    for (int tick = playTick; tick < int(real.size()); ++tick) {
        const Sample& s = real[tick];
        const std::int64_t sincePlay = s.sampledAtMs - playedAt;
        if (s.state == PlayState::Transitioning)
            stillStarting = sincePlay + 1;
        if (s.state != PlayState::Playing)
            continue;
        const auto played = std::int64_t(std::lround((s.position - startsAt) * 1000.0));
        return std::clamp<std::int64_t>(sincePlay - played, stillStarting, sincePlay);
    }
    return stillStarting;
}

class PlayerAgreementTest : public ::testing::TestWithParam<const char*>
{
};

// The studio engines are tested on simulated players; this holds the simulation to the real
// player, tick by tick, on the same file. The real run comes first, in real time; the
// simulation then replays the same ticks at the same instants on its own clock. How long the
// real player takes to start depends on the machine's load, so each simulated start is given
// the latency the real one had; everything else must agree within one tick.
TEST_P(PlayerAgreementTest, SimulatedAndRealPlayersAgreeWithinOneTick)
{
    const QString url = AudioFixtures::instance().tone(QString::fromLatin1(GetParam()));
    const auto steps = scenario(url);

    SystemClock realClock;
    std::vector<Sample> real;
    {
        GstMediaPlayer player(QStringLiteral("fakesink sync=true"));
        const std::int64_t start = realClock.nowMs();
        for (int tick = 0; tick < kScenarioTicks; ++tick) {
            realClock.waitUntil(start + tick * kTickMs);
            Sample s;
            s.actedAtMs = realClock.nowMs() - start;
            if (const auto it = steps.find(tick); it != steps.end())
                it->second.run(player);
            s.state = player.playState();
            s.position = player.position();
            s.sampledAtMs = realClock.nowMs() - start;
            real.push_back(s);
        }
    }

    ManualClock simulatedClock;
    SimulatedMediaPlayerFactory factory(simulatedClock);
    auto player = factory.createPlayer();
    std::vector<Sample> simulation;
    for (int tick = 0; tick < kScenarioTicks; ++tick) {
        simulatedClock.advance(real[tick].actedAtMs - simulatedClock.nowMs());
        if (const auto it = steps.find(tick); it != steps.end()) {
            if (it->second.startsAt)
                factory.catalogue().setStartLatencyMs(
                    startLatencyMs(real, tick, *it->second.startsAt));
            it->second.run(*player);
        }
        simulatedClock.advance(real[tick].sampledAtMs - simulatedClock.nowMs());
        simulation.push_back({real[tick].actedAtMs, real[tick].sampledAtMs, player->playState(),
                              player->position()});
    }

    // State and position are two calls; the end of the file may fall between them, so each
    // is held to the simulation on its own.
    constexpr double kOneTick = kTickMs / 1000.0;
    for (int tick = 0; tick < kScenarioTicks; ++tick) {
        bool stateAgrees = false;
        bool positionAgrees = false;
        for (int near = std::max(0, tick - 1); near <= std::min(kScenarioTicks - 1, tick + 1);
             ++near) {
            stateAgrees = stateAgrees || simulation[near].state == real[tick].state;
            // A tick that came late stretches "one tick" to the time that really passed.
            const double apart =
                std::abs(double(real[tick].sampledAtMs - real[near].sampledAtMs)) / 1000.0;
            positionAgrees =
                positionAgrees || std::abs(simulation[near].position - real[tick].position) <=
                                      std::max(kOneTick, apart) + 0.005;
        }
        EXPECT_TRUE(stateAgrees && positionAgrees)
            << "tick " << tick << ": real state " << int(real[tick].state) << " at "
            << real[tick].position << " s, simulated " << int(simulation[tick].state) << " at "
            << simulation[tick].position << " s";
    }
    if (HasFailure()) {
        for (int tick = 0; tick < kScenarioTicks; ++tick)
            std::cout << "tick " << tick << " at " << real[tick].sampledAtMs << " ms: real "
                      << int(real[tick].state) << " " << real[tick].position << ", simulated "
                      << int(simulation[tick].state) << " " << simulation[tick].position << "\n";
    }
    // The scenario really went through its states: playing from the jump, stopped, the end.
    EXPECT_EQ(real[12].state, PlayState::Playing);
    EXPECT_GE(real[12].position, 0.5);
    EXPECT_EQ(real[16].state, PlayState::Stopped);
    EXPECT_EQ(real.back().state, PlayState::Stopped);
    EXPECT_EQ(real.back().position, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, PlayerAgreementTest, ::testing::Values("wav", "mp3", "ogg"));

} // namespace
} // namespace kelvo
