#include "product/engine/ClipLowpass.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr int hostBlock = 512;
constexpr double hostRate = 48000.0;

// One stereo host block at the oversampled rate; range(0) is the factor.
void clipLowpassBlock (benchmark::State& state)
{
    const auto factor = (int) state.range (0);
    const auto length = hostBlock * factor;

    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> source ((size_t) length), left ((size_t) length), right ((size_t) length);
    for (auto& v : source)
        v = dist (rng);

    tarvo::ClipLowpass filter;
    filter.design (hostRate, factor);

    for (auto _ : state)
    {
        // Fresh noise each time (a copy costs little), so the state never decays into denormals.
        std::copy (source.begin(), source.end(), left.begin());
        std::copy (source.rbegin(), source.rend(), right.begin());

        filter.process (left.data(), right.data(), length);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }

    state.counters["per_stereo_sample"] =
        benchmark::Counter (hostBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (clipLowpassBlock)->ArgName ("factor")->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Arg (16);
