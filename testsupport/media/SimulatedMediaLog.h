#pragma once

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace kelvo {

// One command given to a simulated player, stamped with the clock's time.
struct SimulatedMediaCall
{
    enum class Kind
    {
        SetUrl,
        Play,
        Stop,
        SetPosition,
        SetVolume
    };

    int player = 0; // numbered from 1 in order of creation
    std::int64_t atMs = 0;
    Kind kind = Kind::Play;
    QString url;        // SetUrl
    double value = 0.0; // SetPosition seconds, SetVolume 0 to 100

    bool operator==(const SimulatedMediaCall&) const = default;
};

// Every command the simulated players of one test received, in order, so scenario tests
// can compare what a program did (its volume ramps above all) with what it should do.
class SimulatedMediaLog
{
public:
    void record(SimulatedMediaCall call) { m_calls.push_back(std::move(call)); }
    const std::vector<SimulatedMediaCall>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    std::vector<SimulatedMediaCall> callsOf(int player) const;
    // (time, volume) of each volume command the player received.
    std::vector<std::pair<std::int64_t, int>> volumeTrace(int player) const;

private:
    std::vector<SimulatedMediaCall> m_calls;
};

} // namespace kelvo
