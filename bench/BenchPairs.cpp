/*
 * Times two competing sides in pairs and reduces the runs to medians and a range of ratios.
 * runPairs calls both callbacks once per pair and keeps each side's seconds and the per-pair
 * ratio. median sorts a copy to pick the middle value, and reportPairs copies the result into a
 * benchmark::State.
 */
#include "bench/BenchPairs.h"

#include <QtGlobal>
#include <algorithm>
#include <string>
#include <vector>

namespace kelvo::bench {
namespace {

// Takes the vector by value, so sorting leaves the caller's figures unchanged. An even count
// averages the two middle values, so {1, 2, 3, 4} gives 2.5 and {3, 1, 2} gives 2. An empty vector
// must not reach it.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int benchPairs()
{
    // An unset or non-numeric variable reads as 0, which gives seven pairs; 12 gives 12.
    return std::max(7, qEnvironmentVariableIntValue("KELVO_BENCH_PAIRS"));
}

std::optional<PairedFigures> runPairs(int pairs, const std::function<double()>& ours,
                                      const std::function<double()>& theirs)
{
    std::vector<double> oursSeconds, theirsSeconds, ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        double our = 0, their = 0;
        // Even pairs run ours first and odd pairs theirs first; the second side is skipped once
        // the first has failed.
        if (pair % 2 == 0) {
            our = ours();
            their = our > 0 ? theirs() : 0;
        } else {
            their = theirs();
            our = their > 0 ? ours() : 0;
        }
        if (our <= 0 || their <= 0)
            return std::nullopt;
        oursSeconds.push_back(our);
        theirsSeconds.push_back(their);
        ratios.push_back(our / their);
    }
    if (ratios.empty())
        return std::nullopt;
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    return PairedFigures{
        pairs, median(oursSeconds), median(theirsSeconds), median(ratios), *lowest, *highest};
}

void reportPairs(benchmark::State& state, const PairedFigures& figures, const char* theirName,
                 double goal)
{
    state.SetIterationTime(figures.oursMedian);
    state.counters["pairs"] = figures.pairs;
    state.counters["ours_s"] = figures.oursMedian;
    state.counters[std::string(theirName) + "_s"] = figures.theirsMedian;
    state.counters["ratio"] = figures.ratioMedian;
    state.counters["ratio_min"] = figures.ratioMin;
    state.counters["ratio_max"] = figures.ratioMax;
    // The spread is the ratio range relative to the median: a minimum of 0.95, a maximum of 1.10
    // and a median of 1.00 give 0.15.
    state.counters["spread"] =
        figures.ratioMedian > 0 ? (figures.ratioMax - figures.ratioMin) / figures.ratioMedian : 0;
    state.counters["goal_max"] = goal;
}

} // namespace kelvo::bench
