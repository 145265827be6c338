#include "product/engine/SoftClipper.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int hostBlock = 512;

std::vector<float> loudNoise (int length, unsigned seed)
{
    // Mostly above the knee, so the bend (and in the ADAA mode the antiderivatives) run.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-2.0f, 2.0f);
    std::vector<float> signal ((size_t) length);
    for (auto& v : signal)
        v = dist (rng);
    return signal;
}

// One stereo host block at the oversampled rate; range(0) is the factor (1 and 2 use the ADAA mode).
void softClipperBlock (benchmark::State& state)
{
    const auto factor = (int) state.range (0);
    const bool adaa = factor <= 2;
    const auto length = hostBlock * factor;
    std::vector<float> input[2] = { loudNoise (length, 1), loudNoise (length, 2) };
    std::vector<float> output ((size_t) length);

    tarvo::SoftClipper clipper;
    clipper.reset (0.0f);

    for (auto _ : state)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* in = input[channel].data();
            if (adaa)
                for (int i = 0; i < length; ++i)
                    output[(size_t) i] = clipper.processAdaa (channel, in[i]);
            else
                for (int i = 0; i < length; ++i)
                    output[(size_t) i] = tarvo::SoftClipper::processKnee (in[i]);

            benchmark::DoNotOptimize (output.data());
            benchmark::ClobberMemory();
        }
    }

    state.counters["per_stereo_sample"] =
        benchmark::Counter (hostBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (softClipperBlock)->ArgName ("factor")->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Arg (16);
