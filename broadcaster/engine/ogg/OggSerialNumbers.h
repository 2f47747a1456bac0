#pragma once

#include "platform/core/Random.h"

#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace kelvo {

// Serial numbers of Ogg logical streams for the whole program: one generator
// seeded once, and no number is handed out twice, so two links of a chained
// stream (or of two encoders' archives) never share a serial.
class OggSerialNumbers
{
public:
    // Numbers lie in 0 to 999999.
    static constexpr int kRange = 1000000;

    explicit OggSerialNumbers(Random random) : m_random(std::move(random)) {}

    int next();

private:
    std::mutex m_mutex;
    Random m_random;
    std::unordered_set<int> m_issued;
};

} // namespace kelvo
