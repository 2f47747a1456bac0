// The processor time the studios take while they run on their own, offscreen:
// Tessaly playing its list on GStreamer's paced fake sink, and Quillon idle.
// Measured from /proc/self/stat over KELVO_BENCH_SECONDS (60 unless set),
// every thread of the process counted, the players' own included; the
// player alone on the same song for comparison.
#include "bench/BenchStudios.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

using namespace kelvo;

constexpr int kStartTimeoutMs = 30000;
// Start-up work settles before the measurement.
constexpr int kSettleMs = 1000;

int measuredSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("KELVO_BENCH_SECONDS");
    return seconds > 0 ? seconds : 60;
}

// Runs the event loop for the measured time; the percentage of one core.
void measure(benchmark::State& state)
{
    bench::runFor(kSettleMs);
    QElapsedTimer wall;
    wall.start();
    const double before = bench::processorSeconds();
    bench::runFor(measuredSeconds() * 1000);
    const double used = bench::processorSeconds() - before;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    state.SetIterationTime(elapsed);
    state.counters["cpu_percent"] = 100.0 * used / elapsed;
    state.counters["seconds"] = elapsed;
}

bool anyPlays(OnAirEngine& engine)
{
    for (int n = 1; n <= 3; ++n)
        if (engine.player(n).playState() == PlayState::Playing)
            return true;
    return false;
}

void tessalyPlaying(benchmark::State& state)
{
    bench::BenchSuite suite;
    suite.playSongOf(measuredSeconds() + 30);
    for (auto _ : state) {
        bench::TessalyStudio studio(suite.root());
        studio.window.show();
        if (!bench::runUntil([&] { return studio.engine.started(); }, kStartTimeoutMs)) {
            state.SkipWithError("Tessaly did not start");
            return;
        }
        studio.window.findChild<QPushButton*>(QStringLiteral("VrDemoButtonStart"))->click();
        if (!bench::runUntil([&] { return anyPlays(studio.engine); }, kStartTimeoutMs)) {
            state.SkipWithError("Tessaly did not play");
            return;
        }
        measure(state);
        state.counters["playing_at_end"] = anyPlays(studio.engine) ? 1 : 0;
        studio.engine.VrDemoButtonStopClick();
        studio.engine.FormClose();
    }
}

// The same song on one player with nothing else but its owner's 100 ms poll:
// what the players themselves take, for comparison.
void playerAlone(benchmark::State& state)
{
    bench::BenchSuite suite;
    const QString song = suite.playSongOf(measuredSeconds() + 30);
    for (auto _ : state) {
        GstMediaPlayerFactory players = GstMediaPlayerFactory::fromEnvironment();
        const auto player = players.createPlayer();
        player->setUrl(song);
        player->play();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] { player->playState(); });
        poll.start(100);
        if (!bench::runUntil([&] { return player->playState() == PlayState::Playing; },
                             kStartTimeoutMs)) {
            state.SkipWithError("the player did not play");
            return;
        }
        measure(state);
        state.counters["playing_at_end"] = player->playState() == PlayState::Playing ? 1 : 0;
        player->stop();
    }
}

void quillonIdle(benchmark::State& state)
{
    bench::BenchSuite suite;
    for (auto _ : state) {
        bench::QuillonStudio studio(suite.root());
        studio.form.show();
        QTimer::singleShot(0, &studio.form, &quillon::TCartForm::FormActivate);
        if (!bench::runUntil([&] { return studio.engine.activated(); }, kStartTimeoutMs)) {
            state.SkipWithError("Quillon did not start");
            return;
        }
        measure(state);
        studio.engine.close();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("KELVO_AUDIO_SINK"))
        qputenv("KELVO_AUDIO_SINK", "fakesink sync=true");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_TessalyPlaying", tessalyPlaying)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_PlayerAlone", playerAlone)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_QuillonIdle", quillonIdle)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
