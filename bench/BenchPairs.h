#pragma once

#include <benchmark/benchmark.h>
#include <functional>
#include <optional>

namespace kelvo::bench {

// Figures of runs of our side and theirs taken in pairs, the order within a
// pair alternating, so that a machine whose speed drifts weighs on both
// sides alike. The ratio is ours over theirs within each pair.
struct PairedFigures
{
    int pairs = 0;
    double oursMedian = 0;
    double theirsMedian = 0;
    double ratioMedian = 0;
    double ratioMin = 0;
    double ratioMax = 0;
};

// The number of pairs: KELVO_BENCH_PAIRS, never fewer than seven.
int benchPairs();

// Runs the pairs; each side returns its CPU seconds, or a figure of 0 or
// below when it failed, which ends the runs with nothing.
std::optional<PairedFigures> runPairs(int pairs, const std::function<double()>& ours,
                                      const std::function<double()>& theirs);

// Puts the medians, the ratio's median and its spread (lowest and highest
// ratio, and their distance over the median) and the goal among the
// benchmark's counters; `theirName` names their seconds' counter.
void reportPairs(benchmark::State& state, const PairedFigures& figures, const char* theirName,
                 double goal);

} // namespace kelvo::bench
