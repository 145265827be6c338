/*
 * Times JUCE's stock oversampler on a stereo block, going up and straight back down with no
 * processing between. The same noise is copied in before each round trip, and the result is
 * reported as time per stereo sample.
 */
#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr int hostBlock = 512;

// Baseline beside our oversampler: JUCE's own polyphase half-band FIR oversampling at maximum
// quality, stereo, up and down per host block; range(0) is the factor index (1 to 4).
void juceOversamplingRoundTrip (benchmark::State& state)
{
    const auto index = (size_t) state.range (0);
    // The second argument is an exponent of two: index 3 gives 8x, so 512 samples become 4096 per
    // channel.
    juce::dsp::Oversampling<float> oversampling (2, index, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                 true);
    oversampling.initProcessing (hostBlock);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> source (hostBlock), left (hostBlock), right (hostBlock);
    for (auto& v : source)
        v = noise (rng);
    float* channels[] = { left.data(), right.data() };

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), left.begin());
        std::copy (source.rbegin(), source.rend(), right.begin());

        juce::dsp::AudioBlock<float> block (channels, 2, hostBlock);
        auto up = oversampling.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        oversampling.processSamplesDown (block);
        benchmark::ClobberMemory();
    }

    // The inverted rate gives seconds per stereo sample: an iteration of 5.12 microseconds over
    // 512 samples reads as 10 ns.
    state.counters["per_stereo_sample"] =
        benchmark::Counter (hostBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (juceOversamplingRoundTrip)->ArgName ("factorIndex")->DenseRange (1, 4);
