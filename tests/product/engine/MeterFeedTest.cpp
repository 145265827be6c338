/*
 * Tests how audio chunks, input peaks and gain reductions become meter points. A test writes into
 * a fixture's chunk and arrays, pushes them through the feed into a queue, then drains the queue
 * and checks the points. The chunk and arrays outlive a push, so their content goes into the next
 * one unless the test clears or overwrites it. The last test needs no queue: it calls a static
 * function on two atomics.
 */
#include "product/engine/MeterFeed.h"
#include "product/engine/OversampledPeaks.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/** A feed, its queue and one chunk's input-peak and reduction arrays. */
struct FeedFixture
{
    explicit FeedFixture (double sampleRate, int chunkSize = 480)
        : chunk (2, chunkSize), inputPeak ((size_t) chunkSize, 0.0f), reduction ((size_t) chunkSize, 0.0f)
    {
        feed.prepare (sampleRate, chunkSize);
        // AudioBuffer does not zero its samples, so a test that writes a single sample relies on
        // this for the silence around it.
        chunk.clear();
    }

    void push (float shortTerm = -120.0f)
    {
        feed.push (chunk, 2, inputPeak.data(), reduction.data(), shortTerm, truePeakIndex, *fifo);
    }

    std::vector<tarvo::MeterPoint> drain()
    {
        // One slot more than the queue can hold, so a single pop empties it; the resize then trims
        // to the count that pop returned.
        std::vector<tarvo::MeterPoint> points ((size_t) tarvo::MeterFifo::capacity);
        points.resize ((size_t) fifo->pop (points.data(), (int) points.size()));
        return points;
    }

    tarvo::MeterFeed feed;
    std::unique_ptr<tarvo::MeterFifo> fifo = std::make_unique<tarvo::MeterFifo>();
    juce::AudioBuffer<float> chunk;
    std::vector<float> inputPeak, reduction;
    int truePeakIndex = 0; ///< off: the output's sample peaks
};

// The expected interval is the sample rate over 120, rounded down but not below 1: 44100 / 120 =
// 367.5 gives 367, and 100 / 120 gives 1.
struct RateCase
{
    double sampleRate;
    int samplesPerPoint;
};

class MeterFeedRate : public ::testing::TestWithParam<RateCase>
{};
} // namespace

TEST_P (MeterFeedRate, GivesOnePointPerRateOver120SamplesOfSilence)
{
    FeedFixture f (GetParam().sampleRate);
    EXPECT_EQ (f.feed.decimation, GetParam().samplesPerPoint);

    constexpr int chunks = 4; // 1920 samples: at most 1920 points even at one per sample
    for (int k = 0; k < chunks; ++k)
        f.push (-23.0f);

    const auto points = f.drain();
    // The feed must carry an unfinished interval into the next push. At 96 kHz an interval of 800
    // samples is longer than a chunk of 480; at 44.1 kHz, 1920 / 367 gives 5 points, where
    // starting over at each push would give 4.
    EXPECT_EQ ((int) points.size(), chunks * f.chunk.getNumSamples() / GetParam().samplesPerPoint);
    for (const auto& p : points)
    {
        EXPECT_EQ (p.inputPeakDb, -120.0f);
        EXPECT_EQ (p.outputPeakDb, -120.0f);
        EXPECT_EQ (p.gainReductionDb, 0.0f);
        EXPECT_EQ (p.shortTermLufs, -23.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (MeterFeed, MeterFeedRate,
                          ::testing::Values (RateCase { 48000.0, 400 }, RateCase { 44100.0, 367 },
                                             RateCase { 96000.0, 800 }, RateCase { 100.0, 1 }));

TEST (MeterFeed, PointsCarryTheIntervalsPeaksDeepestReductionAndLoudestShortTerm)
{
    FeedFixture f (48000.0, 400);
    // Negative and on the second channel only: the peak must use magnitudes and look at both
    // channels.
    f.chunk.setSample (1, 10, -0.5f);
    f.inputPeak[20] = 0.25f;
    f.reduction[30] = -3.0f;
    f.reduction[31] = -1.0f;
    f.push (-30.0f);

    const auto points = f.drain();
    ASSERT_EQ (points.size(), 1u);
    EXPECT_NEAR (points[0].outputPeakDb, -6.02f, 0.01f);
    EXPECT_NEAR (points[0].inputPeakDb, -12.04f, 0.01f);
    EXPECT_EQ (points[0].gainReductionDb, -3.0f);
    EXPECT_EQ (points[0].shortTermLufs, -30.0f);
}

TEST (MeterFeed, HeldPeaksDecayWithA70msTimeConstant)
{
    FeedFixture f (48000.0, 3360); // 70 ms
    f.chunk.setSample (0, 0, 1.0f);
    f.push();
    // Point 8 covers samples 3200 to 3599 and so runs into the second chunk; without the clear,
    // the full-scale sample would come again at 3360 and hide the decay.
    f.chunk.clear();
    f.push();

    const auto points = f.drain();
    ASSERT_FALSE (points.empty());
    // Point 8 starts at sample 3200: its held peak has decayed by exp(-3200 / 3360).
    ASSERT_GT (points.size(), 8u);
    EXPECT_EQ (points[0].outputPeakDb, 0.0f);
    EXPECT_NEAR (points[8].outputPeakDb, 20.0f * std::log10 (std::exp (-3200.0f / 3360.0f)), 0.05f);
}

TEST (MeterFeed, AFullQueueDropsPointsButStillStartsEachIntervalOver)
{
    FeedFixture f (48000.0, 400);
    // Each push completes one point and the queue holds capacity - 1, so the last push here is
    // already refused.
    for (int k = 0; k < tarvo::MeterFifo::capacity; ++k)
        f.push();
    ASSERT_EQ (f.fifo->getNumReady(), tarvo::MeterFifo::capacity - 1);

    // If the refused interval were carried on, its -12 dB and -10 LUFS would win over the -1 and
    // -40 pushed later.
    std::fill (f.reduction.begin(), f.reduction.end(), -12.0f);
    {
        halvex::test::AllocationCounter allocations;
        f.push (-10.0f); // dropped
        EXPECT_EQ (allocations.allocations(), 0);
    }
    f.drain();

    std::fill (f.reduction.begin(), f.reduction.end(), -1.0f);
    f.push (-40.0f);
    const auto points = f.drain();
    ASSERT_EQ (points.size(), 1u);
    EXPECT_EQ (points[0].gainReductionDb, -1.0f);
    EXPECT_EQ (points[0].shortTermLufs, -40.0f);
}

TEST (MeterFeed, AtEveryTruePeakSettingASignalMeasuredAsInputAndAsOutputReadsTheSame)
{
    // A 12 kHz tone at 48 kHz sampled halfway between its crests: its samples reach 0.5, its
    // peaks between them 0.707 (-3 dB). The engine measures its input through the oversampler of
    // the True Peak setting; the feed must read its output the same way.
    constexpr int chunkSize = 480;
    for (int index = 0; index <= 4; ++index)
    {
        SCOPED_TRACE (index);
        FeedFixture f (48000.0, chunkSize);
        f.truePeakIndex = index;
        tarvo::Oversampler inputSide;
        inputSide.prepare (chunkSize);
        inputSide.setFactorIndex (index);

        for (int chunk = 0; chunk < 20; ++chunk)
        {
            for (int i = 0; i < chunkSize; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    f.chunk.setSample (ch, i,
                                       0.7071068f
                                           * std::sin (juce::MathConstants<float>::halfPi * (float) (i % 4)
                                                       + juce::MathConstants<float>::pi / 4.0f));
            // A copy, so that the feed still gets the chunk as written, whatever happens to the
            // block handed to the upsampler.
            juce::AudioBuffer<float> input (f.chunk);
            const auto up = inputSide.upsample (juce::dsp::AudioBlock<float> (input));
            const float* top[] = { up.getChannelPointer (0), up.getChannelPointer (1) };
            tarvo::largestPerHostSample (top, 2, chunkSize, index, nullptr, f.inputPeak.data());
            f.push();
        }

        const auto points = f.drain();
        ASSERT_EQ (points.size(), 24u);
        for (const auto& point : points)
            EXPECT_EQ (point.outputPeakDb, point.inputPeakDb);
        // The last point comes long after the filters' start from silence. Index 0 reads the
        // samples themselves, 0.5 or -6.02 dB; the others must find the crests between them.
        EXPECT_NEAR (points.back().outputPeakDb, index == 0 ? -6.02f : -3.01f, 0.05f);
    }
}

TEST (MeterFeed, HoldKeepsTheDeepestReductionUntilTaken)
{
    std::atomic<float> value { 0.0f }, hold { 0.0f };

    tarvo::MeterFeed::publishGainReduction (-6.0f, value, hold);
    tarvo::MeterFeed::publishGainReduction (-2.0f, value, hold);
    EXPECT_EQ (value.load(), -2.0f);
    EXPECT_EQ (hold.load(), -6.0f) << "a shallower chunk does not raise the hold";

    // Taking the hold sets it back to 0, so the -1 dB that follows counts as deeper.
    EXPECT_EQ (hold.exchange (0.0f), -6.0f);
    tarvo::MeterFeed::publishGainReduction (-1.0f, value, hold);
    EXPECT_EQ (hold.load(), -1.0f);
    tarvo::MeterFeed::publishGainReduction (0.0f, value, hold);
    EXPECT_EQ (value.load(), 0.0f);
    EXPECT_EQ (hold.load(), -1.0f);
}
