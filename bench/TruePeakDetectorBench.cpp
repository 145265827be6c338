/*
 * Measures the detector's time per stereo sample for a loud and a quiet block. Both channels of
 * noise are filled before the timed loop, and each iteration calls process and then advance per
 * channel on that same input, so generating noise costs nothing in the result.
 */
#include "product/engine/TruePeakDetector.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int hostBlock = 512;

// One stereo host block through the detector: range(0) = 1 runs the full interpolation,
// 0 a quiet block that takes the early exit.
void truePeakDetectorBlock (benchmark::State& state)
{
    const bool loud = state.range (0) != 0;
    tarvo::TruePeakDetector detector;
    detector.prepare (hostBlock);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> input[2] = { std::vector<float> (hostBlock), std::vector<float> (hostBlock) };
    for (auto& channel : input)
        for (auto& v : channel)
            v = loud ? noise (rng) : 0.01f * noise (rng);

    for (auto _ : state)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            detector.process (channel, input[channel].data(), hostBlock, 1.0f);
            detector.advance (channel, hostBlock);
        }

        benchmark::DoNotOptimize (detector.peaks.data());
        benchmark::ClobberMemory();
    }

    // The inverted rate is elapsed time divided by iterations times 512: a block taking 5.12 us
    // reads as 10 ns.
    state.counters["per_stereo_sample"] =
        benchmark::Counter (hostBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (truePeakDetectorBlock)->ArgName ("loud")->Arg (1)->Arg (0);
