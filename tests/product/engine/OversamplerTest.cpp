/*
 * Tests the oversampler by sending signals up to the top rate and back down in chunks. The calls
 * run in a fixed order: prepare, setFactorIndex, then upsample and downsample in pairs with the
 * same length. Index 0 is off, and index n multiplies the rate by 2 to the power n. Filter state
 * runs on from chunk to chunk, so the tests of switching and reset compare with a newly prepared
 * instance fed in the same chunk size.
 */
#include "product/engine/Oversampler.h"
#include "tests/support/AllocationCounter.h"

#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// Latency in host samples, that value rounded up to a whole sample, and the top-rate delay that
// fills the gap. Index 3 runs at 8x: 74.25 is reported as 75, and the missing 0.75 makes 0.75 * 8
// = 6 samples.
struct LatencyRow
{
    int index;
    float latency;
    int reported;
    int alignment;
};
const LatencyRow latencyRows[] = {
    { 1, 54.0f, 54, 0 }, { 2, 67.5f, 68, 2 }, { 3, 74.25f, 75, 6 }, { 4, 77.625f, 78, 6 }
};

// Runs a mono or stereo signal up and straight back down in chunks; returns channel 0.
std::vector<float> roundTrip (tarvo::Oversampler& oversampler, const std::vector<float>& signal, int chunk,
                              std::vector<float>* topRate = nullptr)
{
    std::vector<float> result;
    // Working copies: downsample writes its result back into these channels, and the caller's
    // signal stays as it was.
    std::vector<float> left (chunk), right (chunk);

    for (size_t start = 0; start < signal.size(); start += (size_t) chunk)
    {
        // The last chunk may be short: 200 samples in chunks of 64 end with 8.
        const auto n = (int) std::min ((size_t) chunk, signal.size() - start);
        std::copy (signal.begin() + (long) start, signal.begin() + (long) start + n, left.begin());
        std::copy (left.begin(), left.begin() + n, right.begin());
        float* channels[] = { left.data(), right.data() };

        const auto up = oversampler.upsample (juce::dsp::AudioBlock<float> (channels, 2, (size_t) n));
        if (topRate != nullptr)
            topRate->insert (topRate->end(), up.getChannelPointer (0), up.getChannelPointer (0) + up.getNumSamples());

        oversampler.downsample (channels, 2, n);
        result.insert (result.end(), left.begin(), left.begin() + n);
    }

    return result;
}

std::vector<float> impulse (size_t length, size_t at)
{
    std::vector<float> signal (length, 0.0f);
    signal[at] = 1.0f;
    return signal;
}

std::vector<float> noise (size_t length, unsigned seed) { return halvex::test::seededNoise (length, seed); }
} // namespace

TEST (Oversampler, LatenciesAndAlignmentDelaysPerFactor)
{
    tarvo::Oversampler oversampler;
    EXPECT_EQ (oversampler.getLatencySamples (2), 0) << "nothing reported before prepare";
    oversampler.prepare (64);

    EXPECT_EQ (oversampler.getLatency (0), 0.0f);
    EXPECT_EQ (oversampler.getLatencySamples (0), 0);

    for (const auto& row : latencyRows)
    {
        EXPECT_FLOAT_EQ (oversampler.getLatency (row.index), row.latency) << row.index;
        EXPECT_EQ (oversampler.getLatencySamples (row.index), row.reported) << row.index;
        EXPECT_EQ (oversampler.alignmentDelay[row.index - 1], row.alignment) << row.index;
    }
}

TEST (Oversampler, RoundTripImpulseIsSymmetricAboutTheReportedLatency)
{
    constexpr size_t at = 7;

    for (const auto& row : latencyRows)
        for (int chunk : { 1, 13, 64 })
        {
            tarvo::Oversampler oversampler;
            oversampler.prepare (64);
            oversampler.setFactorIndex (row.index);

            const auto y = roundTrip (oversampler, impulse (200, at), chunk);
            // Symmetry about a whole sample needs the alignment delay: at 4x, without its 2
            // top-rate samples, the latency would be 67.5 and the centre would fall between two
            // host samples.
            const auto centre = at + (size_t) row.reported;
            const auto peak = std::max_element (y.begin(), y.end()) - y.begin();
            EXPECT_EQ ((size_t) peak, centre) << row.index;

            // Causal, and mirror-symmetric over the whole response (beyond it both sides are zero).
            for (size_t i = 0; i < at; ++i)
                ASSERT_EQ (y[i], 0.0f) << "index " << row.index << " sample " << i;
            // The centre is at most 7 + 78 = 85, so centre + d ends at 170, inside the 200
            // samples.
            for (size_t d = 1; d <= centre; ++d)
                ASSERT_NEAR (y[centre + d], y[centre - d], 1e-6f) << "index " << row.index << " offset " << d;
        }
}

TEST (Oversampler, ConstantOnePassesAtTopRateAndBack)
{
    for (const auto& row : latencyRows)
    {
        tarvo::Oversampler oversampler;
        oversampler.prepare (32);
        oversampler.setFactorIndex (row.index);

        std::vector<float> top;
        const auto y = roundTrip (oversampler, std::vector<float> (320, 1.0f), 32, &top);

        // By sample 160 the filters are full: the longest response is symmetric about 78 samples
        // and so spans 157.
        for (size_t i = 160; i < y.size(); ++i)
            ASSERT_NEAR (y[i], 1.0f, 1e-3f) << row.index << " " << i;
        // The same moment at the top rate. A level of 1 here too means that the way up has the
        // right gain by itself, with nothing made up on the way down.
        for (size_t i = top.size() / 2; i < top.size(); ++i)
            ASSERT_NEAR (top[i], 1.0f, 1e-3f) << row.index << " top " << i;
    }
}

TEST (Oversampler, OffPassesTheBlockThroughUntouched)
{
    tarvo::Oversampler oversampler;
    oversampler.prepare (16);
    ASSERT_EQ (oversampler.getFactorIndex(), 0);

    auto signal = noise (16, 3);
    const auto original = signal;
    float* channels[] = { signal.data() };
    const juce::dsp::AudioBlock<float> block (channels, 1, 16);

    const auto up = oversampler.upsample (block);
    // The block is the caller's own memory, so work done on it with the factor off changes the
    // signal in place.
    EXPECT_EQ (up.getChannelPointer (0), signal.data());
    EXPECT_EQ (up.getNumSamples(), 16u);

    // The 5 marks the output as unwritten: with the factor off, the caller's block already holds
    // the result and downsample must leave its channels alone.
    std::vector<float> out (16, 5.0f);
    float* outChannels[] = { out.data() };
    oversampler.downsample (outChannels, 1, 16);
    EXPECT_EQ (out, std::vector<float> (16, 5.0f));
    EXPECT_EQ (signal, original);
}

TEST (Oversampler, BlockShapeFollowsFactorAndChannelCount)
{
    struct Case
    {
        int index;
        size_t channels, expectedChannels;
    };
    // Three channels are cut to two, and zero channels give a block without channels that still
    // reports 10 << 2 = 40 samples.
    const Case cases[] = { { 1, 1, 1 }, { 3, 2, 2 }, { 4, 3, 2 }, { 2, 0, 0 } };

    for (const auto& c : cases)
    {
        tarvo::Oversampler oversampler;
        oversampler.prepare (24);
        oversampler.setFactorIndex (c.index);

        std::vector<float> data[3] = { std::vector<float> (24, 0.5f), std::vector<float> (24, 0.5f),
                                       std::vector<float> (24, 0.5f) };
        float* channels[] = { data[0].data(), data[1].data(), data[2].data() };
        const auto up = oversampler.upsample (juce::dsp::AudioBlock<float> (channels, c.channels, 10));
        EXPECT_EQ (up.getNumChannels(), c.expectedChannels) << c.index;
        EXPECT_EQ (up.getNumSamples(), (size_t) (10 << c.index)) << c.index;
        oversampler.downsample (channels, (int) c.channels, 10);
        if (c.channels == 3)
        {
            EXPECT_EQ (data[2], std::vector<float> (24, 0.5f)) << "third channel untouched";
        }
    }
}

TEST (Oversampler, SwitchingFactorStartsTheNewChainFromSilence)
{
    constexpr int chunk = 32;
    const auto probe = impulse (192, 3);
    const auto dirt = noise (96, 11);

    auto freshResponse = [&] (int index)
    {
        tarvo::Oversampler fresh;
        fresh.prepare (chunk);
        fresh.setFactorIndex (index);
        return roundTrip (fresh, probe, chunk);
    };

    tarvo::Oversampler oversampler;
    oversampler.prepare (chunk);

    // 16x, then 2x, then 16x again: each newly selected chain sounds like a fresh one.
    for (int index : { 4, 1, 4 })
    {
        oversampler.setFactorIndex (index);
        EXPECT_EQ (roundTrip (oversampler, probe, chunk), freshResponse (index)) << index;
        // Leaves noise in the filters; the second turn of index 4 would let it through if
        // selecting a chain did not clear it.
        roundTrip (oversampler, dirt, chunk);
    }

    // Selecting the same factor again keeps the state running.
    const auto continuing = roundTrip (oversampler, probe, chunk);
    // The noise from the loop's last turn still rings in the 16x chain and adds to the probe's
    // response.
    EXPECT_NE (continuing, freshResponse (4));
}

TEST (Oversampler, PrepareRebuildsBuffersButDesignsOnlyOnce)
{
    tarvo::Oversampler oversampler;
    oversampler.prepare (8);
    oversampler.setFactorIndex (3);
    ASSERT_TRUE (oversampler.designed);
    ASSERT_TRUE (oversampler.isPrepared());
    roundTrip (oversampler, noise (40, 21), 8);

    // A mark on a prototype tap survives the next prepare and reaches the rebuilt chains.
    constexpr float mark = 0.123f;
    // A new filter design would overwrite this tap, so the surviving mark shows that prepare
    // copies the stored prototypes.
    oversampler.prototypes[1].coefficientsUp[0] = mark;
    oversampler.prepare (64);

    EXPECT_EQ (oversampler.prototypes[1].coefficientsUp[0], mark);
    EXPECT_EQ (oversampler.chains[3][1].coefficientsUp[0], mark);
    EXPECT_EQ (oversampler.getFactorIndex(), 3) << "prepare keeps the factor";
    // Chain n - 1 belongs to index n, and a stage's capacity counts samples at its input: the
    // third stage receives 4x the host block, 64 * 4 = 256.
    EXPECT_EQ (oversampler.chains[2][2].getCapacity(), 64 * 4);
    EXPECT_EQ (oversampler.chains[0][1].getCapacity(), 0) << "stages above a chain's factor stay empty";

    // Noise went through the 8x chain before the second prepare, so zeros there show that its old
    // output is gone.
    for (const auto& chain : oversampler.chains)
        for (const auto& stage : chain)
            for (const auto& buffer : stage.output)
                EXPECT_TRUE (std::all_of (buffer.begin(), buffer.end(), [] (float v) { return v == 0.0f; }));
}

TEST (Oversampler, ResetClearsEveryChain)
{
    constexpr int chunk = 16;
    const auto probe = impulse (128, 0);

    tarvo::Oversampler fresh;
    fresh.prepare (chunk);
    fresh.setFactorIndex (2);
    const auto expected = roundTrip (fresh, probe, chunk);

    tarvo::Oversampler oversampler;
    oversampler.prepare (chunk);
    oversampler.setFactorIndex (2);
    roundTrip (oversampler, noise (50, 8), chunk);
    // Reset keeps the factor: the run below must match index 2 without selecting it again.
    oversampler.reset();
    EXPECT_EQ (roundTrip (oversampler, probe, chunk), expected);
}

TEST (Oversampler, ProcessingAndFactorChangesNeverAllocateAfterPrepare)
{
    constexpr int maxBlock = 96;
    tarvo::Oversampler oversampler;
    oversampler.prepare (maxBlock);
    auto signal = noise (maxBlock, 4);
    std::vector<float> right (signal);
    float* channels[] = { signal.data(), right.data() };

    // Starts after the vectors and prepare, which allocate, so that it counts only factor changes,
    // processing and reset.
    halvex::test::AllocationCounter allocations;

    // 7 and -1 lie outside the factor indices 0 to 4; selecting them and processing afterwards
    // must not allocate either.
    for (int index : { 4, 0, 2, 1, 3, 4, 7, -1 })
    {
        oversampler.setFactorIndex (index);

        for (int n : { maxBlock, 1, 5, 64 })
        {
            const auto up = oversampler.upsample (juce::dsp::AudioBlock<float> (channels, 2, (size_t) n));
            up.multiplyBy (0.5f);
            oversampler.downsample (channels, 2, n);
        }
    }

    oversampler.reset();
    EXPECT_EQ (allocations.allocations(), 0);
}
