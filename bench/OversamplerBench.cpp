/*
 * Times the product's own oversampler on a stereo round trip, up and back down, with nothing done
 * at the high rate. The block size, noise and counter match the JUCE oversampling benchmark, so
 * the two results can be compared index by index.
 */
#include "product/engine/Oversampler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
    std::vector<float> source (hostBlock), left (hostBlock), right (hostBlock);
    for (auto& v : source)
        v = noise (rng);
    float* channels[] = { left.data(), right.data() };

    for (auto _ : state)
    {
        // The downsampler writes its output over these buffers, so they are refilled for each
        // pass. The right channel gets the same noise reversed, so the two channels differ.
        std::copy (source.begin(), source.end(), left.begin());
        std::copy (source.rbegin(), source.rend(), right.begin());

        const auto up = oversampler.upsample (juce::dsp::AudioBlock<float> (channels, 2, hostBlock));
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        // Takes no high-rate block as an argument, so it depends on the upsample call just before
        // it.
        oversampler.downsample (channels, 2, hostBlock);
        benchmark::ClobberMemory();
    }

    state.counters["per_stereo_sample"] =
        benchmark::Counter (hostBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (oversamplerRoundTrip)->ArgName ("factorIndex")->DenseRange (1, 4);
