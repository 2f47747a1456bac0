#pragma once

#include <benchmark/benchmark.h>
#include <chrono>

namespace kelvo::bench {

// Puts the goal a figure is held to, and the figure's share of it (below 1
// meets the goal), among a benchmark's counters.
inline void reportGoal(benchmark::State& state, const char* name, double figure, double goal)
{
    state.counters[std::string(name) + "_goal"] = goal;
    state.counters[std::string(name) + "_ratio"] = goal > 0 ? figure / goal : 0;
}

inline double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace kelvo::bench
