// What a station runs: the sendrix program itself, capturing a minute of
// varying audio (tones with tremolo over pink noise, named in the output)
// from a WAV in real time (KELVO_CAPTURE_PCM) and streaming it to a
// private icecast2 on 127.0.0.1, each encoder on a mount of its own. Every
// figure is CPU seconds per minute of audio (/proc/<pid>/stat, all
// threads) and context switches a second (/proc/<pid>/task/*/status,
// voluntary and not; the voluntary ones alone are its wake-ups), taken over
// KELVO_BENCH_SECONDS (40 by default) of wall time, which is as much audio.
// Programs are pinned with taskset to the cores in KELVO_BENCH_CORES
// ("6,7" by default); the machine's load average and the share of those
// cores other processes took are reported beside the figures.
// - BM_SendrixStreamsToIcecast: Sendrix alone on the first core, run
//   KELVO_BENCH_PAIRS times (at least 7): with no encoder what it costs at
//   rest, capturing (run it with DISPLAY set, under a window manager, for
//   the window's share), and 12 Ogg + 12 MP3 encoders on one core.
// - BM_SendrixAgainstLiquidsoap: Sendrix and liquidsoap with the same
//   settings (shown as the label) at the same time, each on its own core,
//   measured over the same window; the cores swap every pair, and the
//   order in which they start alternates. "ratio" is Sendrix's CPU seconds
//   over liquidsoap's within a pair (goal 0.95 or less), "switch_ratio"
//   likewise for context switches (goal 2 or less). With 12 + 12 it shows
//   what the same 24 encoders cost liquidsoap on a core of its own.
// Arguments: Ogg encoders, MP3 encoders. KELVO_BENCH_SENDRIX names another
// build of sendrix to measure. A missing icecast2 or liquidsoap skips with
// a message.
#include "bench/BenchCpu.h"
#include "bench/BenchPairs.h"
#include "bench/BenchPcm.h"
#include "bench/StreamPrograms.h"

#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace kelvo {
namespace {

constexpr double kRatioGoal = 0.95;
constexpr double kSwitchRatioGoal = 2.0;

int benchSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("KELVO_BENCH_SECONDS");
    return seconds > 0 ? seconds : 40;
}

std::vector<int> benchCores()
{
    std::vector<int> cores;
    for (const QString& core : qEnvironmentVariable("KELVO_BENCH_CORES", QStringLiteral("6,7"))
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts))
        cores.push_back(core.trimmed().toInt());
    while (cores.size() < 2)
        cores.push_back(cores.empty() ? 6 : cores.front() + 1);
    return cores;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A figure over the runs: its median, lowest and highest.
void reportSpread(benchmark::State& state, const std::string& name,
                  const std::vector<double>& values)
{
    state.counters[name] = median(values);
    state.counters[name + "_min"] = *std::min_element(values.begin(), values.end());
    state.counters[name + "_max"] = *std::max_element(values.begin(), values.end());
}

struct Run
{
    QTemporaryDir folder;
    QString wav = bench::varyingAudioWav(folder);
    std::unique_ptr<test::IcecastServer> icecast;
    std::vector<double> loads;
};

// Starts the server; an empty answer when it ran, else why not.
QString prepare(Run& run, int mounts)
{
    if (QStandardPaths::findExecutable(QStringLiteral("icecast2")).isEmpty())
        return QStringLiteral("icecast2 is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty())
        return QStringLiteral("taskset is not installed");
    if (run.wav.isEmpty())
        return QStringLiteral("cannot write the input file");
    run.icecast = std::make_unique<test::IcecastServer>(QString(), 2 * mounts + 2);
    return {};
}

void BM_SendrixStreamsToIcecast(benchmark::State& state)
{
    bench::StreamSettings settings;
    settings.oggs = int(state.range(0));
    settings.mp3s = int(state.range(1));
    Run run;
    if (const QString why = prepare(run, settings.oggs + settings.mp3s); !why.isEmpty()) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    const int core = benchCores().front();
    std::vector<double> perMinute, switches, wakeUps, otherBusy;
    for (auto _ : state) {
        for (int i = 0; i < bench::benchPairs(); ++i) {
            QString failure;
            run.loads.push_back(bench::loadAverage());
            const auto sendrix = bench::makeSendrix(run.folder, run.wav, run.icecast->port(),
                                                    settings, core, failure);
            const auto figures =
                sendrix && sendrix->start(failure)
                    ? bench::measureTogether({sendrix.get()}, {settings.oggs + settings.mp3s},
                                             *run.icecast, benchSeconds(), failure)
                    : std::vector<bench::WindowFigures>{};
            if (figures.empty() || !bench::converterFailure(run.folder).isEmpty()) {
                const QString why =
                    failure.isEmpty() ? bench::converterFailure(run.folder) : failure;
                state.SkipWithError(why.toStdString().c_str());
                return;
            }
            perMinute.push_back(figures[0].cpuSecondsPerMinute);
            switches.push_back(figures[0].switchesPerSecond);
            wakeUps.push_back(figures[0].wakeUpsPerSecond);
            otherBusy.push_back(figures[0].otherBusyShare);
        }
        state.SetIterationTime(median(perMinute));
    }
    state.SetLabel(QStringLiteral("core %1; %2; %3")
                       .arg(core)
                       .arg(settings.describe(), QLatin1String(bench::kVaryingAudioName))
                       .toStdString());
    state.counters["runs"] = double(perMinute.size());
    reportSpread(state, "cpu_s_per_min", perMinute);
    std::vector<double> shares;
    for (const double seconds : perMinute)
        shares.push_back(seconds / 60);
    reportSpread(state, "core_share", shares);
    reportSpread(state, "switches_per_s", switches);
    reportSpread(state, "wakeups_per_s", wakeUps);
    reportSpread(state, "others_on_core", otherBusy);
    reportSpread(state, "load", run.loads);
}
BENCHMARK(BM_SendrixStreamsToIcecast)
    ->Args({0, 0}) // at rest: capturing, no encoder
    ->Args({12, 12})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// One pair: both programs at once, Sendrix on `ourCore`, liquidsoap on the
// other; their figures in that order, or none.
std::vector<bench::WindowFigures> measurePair(Run& run, const bench::StreamSettings& settings,
                                              const QString& script, int ourCore, int theirCore,
                                              bool oursFirst, QString& failure)
{
    const auto sendrix =
        bench::makeSendrix(run.folder, run.wav, run.icecast->port(), settings, ourCore, failure);
    if (!sendrix)
        return {};
    bench::PinnedProgram liquidsoap(QStandardPaths::findExecutable(QStringLiteral("liquidsoap")),
                                    {script}, theirCore, QStringLiteral("l"));
    bench::PinnedProgram& first = oursFirst ? *sendrix : liquidsoap;
    bench::PinnedProgram& second = oursFirst ? liquidsoap : *sendrix;
    if (!first.start(failure) || !second.start(failure))
        return {};
    const int mounts = settings.oggs + settings.mp3s;
    auto figures = bench::measureTogether({sendrix.get(), &liquidsoap}, {mounts, mounts},
                                          *run.icecast, benchSeconds(), failure);
    sendrix->stop();
    if (const QString converter = bench::converterFailure(run.folder); !converter.isEmpty()) {
        failure = converter;
        return {};
    }
    return figures;
}

// The figures of each pair, ours against liquidsoap's, and what the bench
// reports of them.
struct PairSeries
{
    std::vector<double> ours, theirs, ratios, ourSwitches, theirSwitches, switchRatios;
    std::vector<double> ourWakeUps, theirWakeUps, otherBusy;

    void add(const bench::WindowFigures& our, const bench::WindowFigures& their)
    {
        ours.push_back(our.cpuSecondsPerMinute);
        theirs.push_back(their.cpuSecondsPerMinute);
        ratios.push_back(our.cpuSecondsPerMinute / their.cpuSecondsPerMinute);
        ourSwitches.push_back(our.switchesPerSecond);
        ourWakeUps.push_back(our.wakeUpsPerSecond);
        theirWakeUps.push_back(their.wakeUpsPerSecond);
        theirSwitches.push_back(their.switchesPerSecond);
        switchRatios.push_back(our.switchesPerSecond / std::max(1.0, their.switchesPerSecond));
        otherBusy.push_back(std::max(our.otherBusyShare, their.otherBusyShare));
    }

    void report(benchmark::State& state) const
    {
        state.counters["pairs"] = double(ratios.size());
        state.counters["ours_cpu_s_per_min"] = median(ours);
        state.counters["liquidsoap_cpu_s_per_min"] = median(theirs);
        reportSpread(state, "ratio", ratios);
        state.counters["ratio_goal_max"] = kRatioGoal;
        state.counters["ours_switches_per_s"] = median(ourSwitches);
        state.counters["liquidsoap_switches_per_s"] = median(theirSwitches);
        state.counters["ours_wakeups_per_s"] = median(ourWakeUps);
        state.counters["liquidsoap_wakeups_per_s"] = median(theirWakeUps);
        reportSpread(state, "switch_ratio", switchRatios);
        state.counters["switch_ratio_goal_max"] = kSwitchRatioGoal;
        reportSpread(state, "others_on_cores", otherBusy);
    }
};

void BM_SendrixAgainstLiquidsoap(benchmark::State& state)
{
    bench::StreamSettings settings;
    settings.oggs = int(state.range(0));
    settings.mp3s = int(state.range(1));
    if (QStandardPaths::findExecutable(QStringLiteral("liquidsoap")).isEmpty()) {
        state.SkipWithError("liquidsoap is not installed (scripts/setup installs it)");
        return;
    }
    Run run;
    if (const QString why = prepare(run, 2 * (settings.oggs + settings.mp3s)); !why.isEmpty()) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    const QString script = run.folder.filePath(QStringLiteral("stream.liq"));
    if (!bench::writePcmFile(
            script, bench::liquidsoapScript(run.wav, run.icecast->port(), settings).toUtf8())) {
        state.SkipWithError("cannot write the liquidsoap script");
        return;
    }
    const std::vector<int> cores = benchCores();
    PairSeries series;
    for (auto _ : state) {
        for (int pair = 0; pair < bench::benchPairs(); ++pair) {
            QString failure;
            run.loads.push_back(bench::loadAverage());
            const bool swapped = pair % 2 == 1;
            const auto figures = measurePair(run, settings, script, cores[swapped ? 1 : 0],
                                             cores[swapped ? 0 : 1], !swapped, failure);
            if (figures.size() != 2 || figures[1].cpuSecondsPerMinute <= 0) {
                state.SkipWithError(failure.toStdString().c_str());
                return;
            }
            series.add(figures[0], figures[1]);
        }
        state.SetIterationTime(median(series.ours));
    }
    state.SetLabel(QStringLiteral("cores %1,%2; %3; %4")
                       .arg(cores[0])
                       .arg(cores[1])
                       .arg(settings.describe(), QLatin1String(bench::kVaryingAudioName))
                       .toStdString());
    series.report(state);
    reportSpread(state, "load", run.loads);
}
BENCHMARK(BM_SendrixAgainstLiquidsoap)
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({4, 4})
    ->Args({12, 12}) // the 24 encoders, each program on a core of its own
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace kelvo

BENCHMARK_MAIN();
