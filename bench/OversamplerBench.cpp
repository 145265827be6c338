#include "product/engine/Oversampler.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int hostBlock = 512;

// Stereo up- and downsampling of one host block per factor (index 1 to 4 = 2x to 16x).
void oversamplerRoundTrip (benchmark::State& state)
{
    const auto index = (int) state.range (0);
    tarvo::Oversampler oversampler;
    oversampler.prepare (hostBlock);
    oversampler.setFactorIndex (index);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> left (hostBlock), right (hostBlock);
    float* channels[] = { left.data(), right.data() };

    for (auto _ : state)
    {
        for (int i = 0; i < hostBlock; ++i)
        {
            left[(size_t) i] = noise (rng);
            right[(size_t) i] = noise (rng);
        }

        const auto up = oversampler.upsample (juce::dsp::AudioBlock<float> (channels, 2, hostBlock));
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        oversampler.downsample (channels, 2, hostBlock);
        benchmark::ClobberMemory();
    }

    state.counters["per_stereo_sample"] =
        benchmark::Counter (hostBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (oversamplerRoundTrip)->ArgName ("factorIndex")->DenseRange (1, 4);
