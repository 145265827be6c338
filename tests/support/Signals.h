#pragma once

#include <random>
#include <vector>

namespace halvex::test
{
/** Seeded uniform noise between `lowest` and `highest`: the same signal for the same seed. */
inline std::vector<float> seededNoise (size_t length, unsigned seed, float lowest = -1.0f, float highest = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (lowest, highest);
    std::vector<float> signal (length);
    for (auto& v : signal)
        v = dist (rng);
    return signal;
}
} // namespace halvex::test
