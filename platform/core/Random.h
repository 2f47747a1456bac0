#pragma once

#include <cstdint>
#include <random>

namespace kelvo {

// One generator per program, seeded once; tests hand in a fixed seed.
class Random
{
public:
    explicit Random(std::uint32_t seed) : m_engine(seed) {}
    static Random seededFromTime();

    // Uniform whole number in [0, bound); 0 when bound <= 0.
    int below(int bound);
    // Uniform real number in [0, 1).
    double unit();

private:
    std::mt19937 m_engine;
};

} // namespace kelvo
