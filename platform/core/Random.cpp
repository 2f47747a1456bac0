/*
 * Wraps one Mersenne Twister and builds a fresh distribution on each call, so no distribution
 * state carries over between calls.
 */
#include "platform/core/Random.h"

#include <chrono>

namespace kelvo {

Random Random::seededFromTime()
{
    auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    // Folds the tick count's high 32 bits into its low ones before the cast drops them.
    return Random(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
}

int Random::below(int bound)
{
    if (bound <= 0)
        return 0;
    return std::uniform_int_distribution<int>(0, bound - 1)(m_engine);
}

double Random::unit()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine);
}

} // namespace kelvo
