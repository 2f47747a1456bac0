/*
 * Filters the recorded commands by player, keeping the order they were recorded in, for all of one
 * player's calls or only its volume changes.
 */
#include "testsupport/media/SimulatedMediaLog.h"

#include <cmath>

namespace kelvo {

std::vector<SimulatedMediaCall> SimulatedMediaLog::callsOf(int player) const
{
    std::vector<SimulatedMediaCall> result;
    for (const SimulatedMediaCall& call : m_calls)
        if (call.player == player)
            result.push_back(call);
    return result;
}

std::vector<std::pair<std::int64_t, int>> SimulatedMediaLog::volumeTrace(int player) const
{
    std::vector<std::pair<std::int64_t, int>> trace;
    for (const SimulatedMediaCall& call : m_calls)
        if (call.player == player && call.kind == SimulatedMediaCall::Kind::SetVolume)
            trace.emplace_back(call.atMs, int(std::lround(call.value)));
    return trace;
}

} // namespace kelvo
