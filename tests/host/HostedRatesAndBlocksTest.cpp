// Rates and block sizes at the edges of what hosts and plug-in validators use, through the bundle:
// the output stays finite and under the ceiling.
#include "tests/host/HostedBundle.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <random>

namespace
{
struct RateAndBlock
{
    double rate;
    int maximumBlock;
};
} // namespace

class HostedRatesAndBlocks : public ::testing::TestWithParam<RateAndBlock>
{};

TEST_P (HostedRatesAndBlocks, HotNoiseStaysFiniteAndUnderTheCeilingInBlocksUpToTheLargest)
{
    const auto [rate, maximumBlock] = GetParam();
    auto plugin = halvex::test::loadBuiltPlugin (rate, maximumBlock);
    ASSERT_NE (plugin, nullptr);
    auto* gain = halvex::test::findHostedParameter (*plugin, "Gain");
    // The text goes through the parameter's own conversion to a 0..1 value. +18 dB is a factor of
    // about 7.94, so noise near full scale is driven far above the ceiling.
    gain->setValueNotifyingHost (gain->getValueForText ("+18 dB"));
    // Prepared once for the largest size. The loop then changes the block size without preparing
    // again, so none of its sizes may exceed maximumBlock; the smallest maximum used below, 2048,
    // still leaves room for 331.
    plugin->prepareToPlay (rate, maximumBlock);

    std::mt19937 rng (2027);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    // -1 dB as a linear amplitude, about 0.891. The test never sets Ceiling, so this bound relies
    // on the value a freshly loaded instance has.
    const auto ceiling = std::pow (10.0f, -1.0f / 20.0f);
    juce::MidiBuffer midi;

    // The largest block, single samples, an odd size and the largest again, twice over.
    for (const auto blockSize : { maximumBlock, 1, 331, maximumBlock, maximumBlock / 2, maximumBlock })
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, noise (rng));

        plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (x)) << "block of " << blockSize;
                ASSERT_LE (std::abs (x), ceiling) << "block of " << blockSize;
            }
    }

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (EdgesOfTheHostRange, HostedRatesAndBlocks,
                          ::testing::Values (RateAndBlock { 22050.0, 8192 }, RateAndBlock { 192000.0, 4096 },
                                             RateAndBlock { 192000.0, 8192 }, RateAndBlock { 384000.0, 2048 }),
                          [] (const auto& info) {
    // GoogleTest accepts only letters, digits and underscores here, and the names must be unique.
    // The cast drops the decimals, which gives At22050Up8192 for the first pair.
    return "At" + std::to_string ((int) info.param.rate) + "Up" + std::to_string (info.param.maximumBlock);
});
