/*
 * Drives the framework's block processing with a product whose sound is known exactly, the input
 * delayed and multiplied by a gain, and compares the output with values computed from a formula.
 * Tests set latency, gain and toggles, prepare, then send signals through process(). State carries
 * over between those calls, so a first call often settles ramps and fills delays before the one
 * that is measured. The framework's clock stands still unless a test adds to clockMs. Other tests
 * follow the latency reported to the host, level match, undo and memory allocation.
 */
#include "tests/framework/processor/StubProduct.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
using halvex::test::StubProduct;
using halvex::test::TestPlayHead;

constexpr int numChannels = 2;

// The fixed seed makes every run identical. The channels are drawn one after the other and so
// differ, which lets a mix-up between them show.
juce::AudioBuffer<float> noise (int numSamples, unsigned seed = 11, float level = 0.5f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-level, level);
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            signal.setSample (ch, i, dist (rng));
    return signal;
}

juce::AudioBuffer<float> constant (int numSamples, float value)
{
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (signal.getWritePointer (ch), value, numSamples);
    return signal;
}

void prepare (StubProduct& p, double sampleRate, int blockSize)
{
    // JUCE stores the rate and block size returned by getSampleRate() and getBlockSize() in this
    // call, which a host's wrapper makes before prepareToPlay.
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

// Runs a signal through the processor in blocks, as a host would; a play head, when given,
// advances by every block.
juce::AudioBuffer<float> process (StubProduct& p, const juce::AudioBuffer<float>& input, int blockSize,
                                  TestPlayHead* playHead = nullptr)
{
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 4000 samples in blocks of 480 give eight full blocks and
        // one of 160.
        const int n = juce::jmin (blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (input.getNumChannels(), n);
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        p.processBlock (block, midi);
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
        // Moved only after the block, because during processing the play head has to report the
        // position of the block's first sample.
        if (playHead != nullptr)
            playHead->samplePosition += n;
    }
    return output;
}

// What a host's automation does on the audio thread.
void automate (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.setValue (normalisedValue);
    parameter.sendValueChangedMessageToListeners (normalisedValue);
}

// The delay starts out empty, so the samples before it has filled are zero: with a delay of 100, n
// = 99 gives 0 and n = 100 gives the first input sample.
float delayedSample (const juce::AudioBuffer<float>& input, int ch, int n, int delay)
{
    return n >= delay ? input.getSample (ch, n - delay) : 0.0f;
}
} // namespace

TEST (VarnelProcessorBlock, FullyBypassedOutputIsTheInputDelayedByExactlyTheLatency)
{
    struct Case
    {
        int latency;
        int blockSize;
    };
    // The cases take in a latency longer than the block, one shorter, no latency at all and a
    // delay of a single sample.
    for (const auto c : { Case { 100, 64 }, Case { 100, 480 }, Case { 0, 256 }, Case { 1, 1000 } })
    {
        StubProduct p;
        p.latency = c.latency;
        // Set before prepare, so that the processor starts out fully bypassed. A toggle afterwards
        // would ramp, run the product meanwhile and break both the exact comparison and the zero
        // count of process calls.
        p.setBypass (true);
        prepare (p, 48000.0, c.blockSize);

        const auto input = noise (4000);
        const auto output = process (p, input, c.blockSize);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int n = 0; n < input.getNumSamples(); ++n)
                ASSERT_EQ (output.getSample (ch, n), delayedSample (input, ch, n, c.latency))
                    << "latency " << c.latency << " block " << c.blockSize << " n " << n;

        // Division rounded up, because a partial last block is a call too: 4000 samples in blocks
        // of 480 give 4479 / 480 = 9.
        EXPECT_EQ (p.bypassedCalls, (4000 + c.blockSize - 1) / c.blockSize);
        EXPECT_EQ (p.processCalls, 0);
    }
}

TEST (VarnelProcessorBlock, ABlockLongerThanPreparedIsProcessedWhole)
{
    for (const bool bypassed : { true, false })
    {
        StubProduct p;
        p.latency = 10;
        p.setBypass (bypassed);
        prepare (p, 48000.0, 256);

        const auto input = noise (2048);
        // Every call hands over 512 samples after a prepare for 256, so the comparison runs across
        // the point where the prepared size ends.
        const auto output = process (p, input, 512);
        for (int n = 0; n < input.getNumSamples(); ++n)
            ASSERT_EQ (output.getSample (1, n), delayedSample (input, 1, n, 10)) << n;
    }
}

TEST (VarnelProcessorBlock, SanitisesNonFiniteAndHugeInputBeforeAnythingSeesIt)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float in[] = { std::nanf (""), inf, -inf, 2.0e6f, -2.0e6f, 0.25f, 1.0e6f, -1.0e6f, 3.0e38f };
    // Non-finite samples become 0, while finite ones are clamped to plus or minus one million, a
    // limit that itself passes unchanged. With no latency and a gain of 1 the output shows the
    // cleaned input directly, and bypass must give the same.
    const float expected[] = { 0.0f, 0.0f, 0.0f, 1.0e6f, -1.0e6f, 0.25f, 1.0e6f, -1.0e6f, 1.0e6f };
    constexpr int count = (int) std::size (in);

    for (const bool bypassed : { true, false })
    {
        StubProduct p;
        p.setBypass (bypassed);
        prepare (p, 48000.0, 64);

        juce::AudioBuffer<float> input (numChannels, count);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < count; ++i)
                input.setSample (ch, i, in[i]);

        const auto output = process (p, input, count);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < count; ++i)
                EXPECT_EQ (output.getSample (ch, i), expected[i]) << "bypassed " << bypassed << " sample " << i;
    }
}

TEST (VarnelProcessorBlock, BypassAndDeltaTogglesAreLinearRampsOfTheirLength)
{
    // A constant input makes each output sample show the ramp's value directly.
    struct Case
    {
        const char* toggle;
        double rate;
        float gain;
        int rampSamples;
        float from, to;
    };
    const Case cases[] = {
        { "bypass", 48000.0, 0.0f, 1440, 0.0f, 1.0f },   { "bypass", 44100.0, 0.0f, 1323, 0.0f, 1.0f },
        { "unbypass", 48000.0, 0.0f, 1440, 1.0f, 0.0f }, { "delta", 48000.0, 2.0f, 960, 2.0f, 1.0f },
        { "delta", 44100.0, 2.0f, 882, 2.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        const juce::String toggle (c.toggle);
        StubProduct p;
        p.setGain (c.gain);
        p.setBypass (toggle == "unbypass");
        prepare (p, c.rate, 100);
        // Lets the starting state settle, so that the toggle below begins from a steady output.
        process (p, constant (300, 1.0f), 100);

        if (toggle == "delta")
            p.deltaOn = true;
        else
            p.setBypass (toggle == "bypass");

        const auto output = process (p, constant (c.rampSamples + 300, 1.0f), 100);
        for (int k = 0; k < c.rampSamples + 300; ++k)
        {
            // The first sample after the toggle has already moved by one step: k = 0 gives 1/1440,
            // and k = 1439 gives exactly 1.
            const float step = (float) juce::jmin (k + 1, c.rampSamples) / (float) c.rampSamples;
            ASSERT_NEAR (output.getSample (0, k), c.from + (c.to - c.from) * step, 2.0e-4f)
                << c.toggle << " " << c.rate << " k " << k;
        }
        // The exact comparisons pin the ramp's length: the end value has to arrive on the last
        // ramp sample and not on the one before, which the tolerance above would let through.
        EXPECT_NE (output.getSample (0, c.rampSamples - 2), c.to) << c.toggle;
        EXPECT_EQ (output.getSample (0, c.rampSamples - 1), c.to) << c.toggle;
    }
}

TEST (VarnelProcessorBlock, DeltaIsProcessedMinusTheLatencyAlignedDry)
{
    constexpr int latency = 37;
    struct Case
    {
        float gain;
        bool bypassed;
        bool expectInput;
    };
    // A gain of 1 leaves nothing after subtraction and a gain of 2 leaves the input once, 2x - x =
    // x. Under bypass the difference is silent whatever the gain. A dry path misaligned by even
    // one sample would leave noise behind.
    for (const auto c : { Case { 1.0f, false, false }, Case { 2.0f, false, true }, Case { 2.0f, true, false } })
    {
        StubProduct p;
        p.latency = latency;
        p.setGain (c.gain);
        p.setBypass (c.bypassed);
        p.deltaOn = true;
        prepare (p, 48000.0, 128);

        const auto input = noise (3000);
        const auto output = process (p, input, 128);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int n = 0; n < input.getNumSamples(); ++n)
                ASSERT_NEAR (output.getSample (ch, n), c.expectInput ? delayedSample (input, ch, n, latency) : 0.0f,
                             1.0e-7f)
                    << "gain " << c.gain << " bypassed " << c.bypassed << " n " << n;
    }
}

TEST (VarnelProcessorBlock, AResetSoonAfterTheLastBlockContinuesTheLastOutputAndDiesAwayOver7ms)
{
    // The product's delay of 400 samples keeps it silent after the reset, so the output is the
    // de-click correction alone.
    struct Case
    {
        double rate;
        juce::uint32 gapMs;
        bool emptyBlockFirst;
        int declickSamples;
    };
    const Case cases[] = {
        { 48000.0, 50, false, 336 },
        { 44100.0, 50, false, 309 },
        { 48000.0, 50, true, 336 },
        { 48000.0, 200, false, 0 },
    };

    for (const auto& c : cases)
    {
        StubProduct p;
        p.latency = 400;
        prepare (p, c.rate, 128);
        process (p, constant (1024, 0.5f), 128);

        p.clockMs += c.gapMs;
        p.reset();
        // An empty block between the reset and the next sound must not use up the pending
        // correction, so the expected result is the same as without it.
        if (c.emptyBlockFirst)
        {
            juce::AudioBuffer<float> empty (numChannels, 0);
            juce::MidiBuffer midi;
            p.processBlock (empty, midi);
        }

        const auto output = process (p, constant (1024, 0.5f), 128);
        for (int i = 0; i < 400; ++i)
        {
            // Half a cosine scaled by the last output: 0.5 at i = 0, 0.25 at i = 168 of 336, and
            // close to 0 at the end.
            const float expected =
                i < c.declickSamples
                    ? 0.5f * 0.5f
                          * (std::cos (juce::MathConstants<float>::pi * (float) i / (float) c.declickSamples) + 1.0f)
                    : 0.0f;
            ASSERT_NEAR (output.getSample (1, i), expected, 1.0e-6f) << c.rate << " gap " << c.gapMs << " i " << i;
        }
        EXPECT_EQ (output.getSample (0, 0), c.declickSamples > 0 ? 0.5f : 0.0f);
        // Sample 500 lies beyond both the correction and the product's delay of 400, so the
        // delayed input is heard again.
        EXPECT_EQ (output.getSample (0, 500), 0.5f);
    }
}

TEST (VarnelProcessorBlock, ATransportGapFadesBackInOnlyWhenTheHostPositionRanOn)
{
    // Product: delay 100, gain 2; a constant input of 1. Both rings restart empty after the gap.
    constexpr int latency = 100, ramp = 1440;
    enum class Gap
    {
        continuous,
        jump,
        noPlayHead,
        offline
    };
    for (const auto gap : { Gap::continuous, Gap::jump, Gap::noPlayHead, Gap::offline })
    {
        StubProduct p;
        TestPlayHead head;
        p.latency = latency;
        p.setGain (2.0f);
        p.setNonRealtime (gap == Gap::offline);
        if (gap != Gap::noPlayHead)
            p.setPlayHead (&head);
        prepare (p, 48000.0, 480);
        process (p, constant (4800, 1.0f), 480, &head);

        p.clockMs += 400;
        // At 48 kHz, 400 ms are 19200 samples, so the transport moves exactly as far as the clock.
        // The jump moves it much further than the elapsed time can explain.
        head.samplePosition += gap == Gap::jump ? 1000000 : 19200;
        const auto output = process (p, constant (3000, 1.0f), 480, &head);

        for (int s = 0; s < 3000; ++s)
        {
            // Offline there is no restart and the output stays at 2. Otherwise the first 100
            // samples are silent while the delays refill. A continuous transport then climbs from
            // the dry 1 to the processed 2, with s = 100 giving 1 + 1/1440 and s = 1539 giving 2;
            // the other cases go straight to 2.
            float expected = 2.0f;
            if (gap != Gap::offline && s < latency)
                expected = 0.0f;
            else if (gap == Gap::continuous && s - latency < ramp)
                expected = 1.0f + (float) (s - latency + 1) / (float) ramp;
            ASSERT_NEAR (output.getSample (0, s), expected, 2.0e-4f) << "case " << (int) gap << " s " << s;
        }
        // One reset belongs to the prepare. The gap adds a second, except offline, where the clock
        // is no measure of the transport.
        EXPECT_EQ (p.resetCalls, gap == Gap::offline ? 1 : 2);
    }
}

TEST (VarnelProcessorBlock, LeavingFullBypassHoldsTheProcessedSignalOffForTheLatencyThenFadesIn)
{
    // Product: delay 100, gain 2, its delay still empty when Bypass is left; constant input 1.
    // The dry signal carries on while the product's delay fills.
    constexpr int latency = 100, ramp = 1440;
    StubProduct p;
    p.latency = latency;
    p.setGain (2.0f);
    // Bypassed from the start, the product never runs and its own delay stays empty, while the
    // first 2048 samples fill the framework's dry delay.
    p.setBypass (true);
    prepare (p, 48000.0, 256);
    process (p, constant (2048, 1.0f), 256);

    p.setBypass (false);
    const auto output = process (p, constant (2048, 1.0f), 256);
    for (int s = 0; s < 2048; ++s)
    {
        // Stays at the dry 1 up to s = 99, takes the first ramp step at s = 100 and reaches the
        // processed 2 at s = 1539.
        const float expected = s < latency ? 1.0f : 1.0f + (float) juce::jmin (s - latency + 1, ramp) / (float) ramp;
        ASSERT_NEAR (output.getSample (0, s), expected, 2.0e-4f) << s;
    }
}

TEST (VarnelProcessorBlock, ALatencyThatGrowsJustAfterLeavingBypassFadesTheProcessedSignalOutUntilItIsValid)
{
    // Halfway through the fade-in the product's latency grows from 100 to 2000 samples; its delay
    // then gives 1180 samples of silence. The wet gain fades from 0.5 to 0 over 120 samples
    // (a quarter of the 10 ms crossfade), holds 0 for the remaining 1060, then ramps in again.
    constexpr int ramp = 1440, fade = 120, hold = 1060;
    StubProduct p;
    p.latency = 100;
    p.setGain (2.0f);
    p.setBypass (true);
    prepare (p, 48000.0, 1024);
    // Enough samples to fill the dry delay past the later 2000, so the dry signal stays at 1 when
    // its delay changes.
    process (p, constant (3072, 1.0f), 1024);

    p.setBypass (false);
    // Sends 820 samples: 100 for the product's delay, then 720 of the 1440 ramp steps, which
    // leaves the wet gain at 0.5. The product has then seen only 820 samples, so reading 2000 back
    // gives 2000 - 820 = 1180 samples of silence, the fade and the hold together.
    process (p, constant (100 + ramp / 2, 1.0f), 1024);
    p.latency = 2000;
    const auto output = process (p, constant (4000, 1.0f), 256);

    for (int t = 0; t < 4000; ++t)
    {
        // The product is silent from t = 0, so during the fade the mix is 1 minus the wet gain:
        // about 0.5 at first, then back to 1 at t = 119. The new ramp takes its first step at t =
        // 1180, just when the product's delay delivers signal again.
        float expected;
        if (t < fade)
            expected =
                1.0f
                - 0.5f * 0.5f * (1.0f + std::cos (juce::MathConstants<float>::pi * (float) (t + 1) / (float) fade));
        else if (t < fade + hold)
            expected = 1.0f;
        else
            expected = 1.0f + (float) juce::jmin (t - fade - hold + 1, ramp) / (float) ramp;
        ASSERT_NEAR (output.getSample (0, t), expected, 2.0e-4f) << t;
    }
    EXPECT_EQ (p.getLatencySamples(), 2000);
}

TEST (VarnelProcessorBlock, ALatencyChangeWhileBypassedCrossfadesTheDryDelayOver10ms)
{
    constexpr int fade = 480;
    StubProduct p;
    p.latency = 100;
    p.setBypass (true);
    prepare (p, 48000.0, 500);

    // On a rising line the value of an output sample tells its delay. One sample of error shifts
    // it by 0.00001, ten times the tolerance below.
    juce::AudioBuffer<float> ramp (numChannels, 6000);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < 6000; ++n)
            ramp.setSample (ch, n, (float) n * 1.0e-5f);

    juce::AudioBuffer<float> first (numChannels, 2000), second (numChannels, 4000);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        first.copyFrom (ch, 0, ramp, ch, 0, 2000);
        second.copyFrom (ch, 0, ramp, ch, 2000, 4000);
    }
    process (p, first, 500);
    p.latency = 300;
    const auto output = process (p, second, 500);

    // The bypassed block notices the new latency after its dry pass; the fade starts with the next block.
    constexpr int fadeStart = 500;
    for (int k = 0; k < 4000; ++k)
    {
        const int n = 2000 + k;
        // o is what the old delay of 100 gives and y what the new delay of 300 gives, both taken
        // at the same position n in the whole signal.
        const float o = ramp.getSample (0, n - 100), y = ramp.getSample (0, n - 300);
        float expected = k < fadeStart ? o : y;
        if (k >= fadeStart && k < fadeStart + fade)
        {
            // The inner term reduces to (k - 500) / 480, so the weight of the new delay is 0 at k
            // = 500 and 0.5 at k = 740; the sample after the fade, k = 980, is the new delay
            // alone.
            const float g = 0.5f
                            - 0.5f
                                  * std::cos (juce::MathConstants<float>::pi
                                              * (1.0f - (float) (fade - (k - fadeStart)) / (float) fade));
            expected = o + g * (y - o);
        }
        ASSERT_NEAR (output.getSample (0, k), expected, 1.0e-6f) << k;
    }
    EXPECT_EQ (p.dryLine().delay, 300);
}

TEST (VarnelProcessorBlock, ASecondLatencyChangeDuringABypassedCrossfadeStartsWhenTheFirstEnds)
{
    // Bypassed, latency 100; 300 from sample 1000, 500 from sample 1300 (while the first fade
    // runs). Each change is noticed at the end of its block, so the first fade covers samples
    // 1100 to 1579 and the second, queued behind it, 1580 to 2059.
    constexpr int fade = 480, block = 100, total = 2600;
    StubProduct p;
    p.latency = 100;
    p.setBypass (true);
    prepare (p, 48000.0, block);

    juce::AudioBuffer<float> ramp (numChannels, total);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < total; ++n)
            ramp.setSample (ch, n, (float) n * 1.0e-5f);

    struct Segment
    {
        int start, end, latency;
    };
    juce::AudioBuffer<float> output (numChannels, total);
    // Each segment is a whole number of blocks, so a new latency always takes effect at the start
    // of a block. The end of a segment is exclusive.
    for (const auto& segment : { Segment { 0, 1000, 100 }, Segment { 1000, 1300, 300 }, Segment { 1300, total, 500 } })
    {
        p.latency = segment.latency;
        const int n = segment.end - segment.start;
        juce::AudioBuffer<float> part (numChannels, n);
        for (int ch = 0; ch < numChannels; ++ch)
            part.copyFrom (ch, 0, ramp, ch, segment.start, n);
        const auto processed = process (p, part, block);
        for (int ch = 0; ch < numChannels; ++ch)
            output.copyFrom (ch, segment.start, processed, ch, 0, n);
    }

    // Positions before the signal began read as zero, like a delay line that has not yet filled.
    auto x = [&] (int n) { return n < 0 ? 0.0f : ramp.getSample (0, n); };
    auto crossfade = [&] (int n, int fadeStart, int from, int to)
    {
        const float o = x (n - from), y = x (n - to);
        const float g = 0.5f
                        - 0.5f
                              * std::cos (juce::MathConstants<float>::pi
                                          * (1.0f - (float) (fade - (n - fadeStart)) / (float) fade));
        return o + g * (y - o);
    };

    for (int n = 0; n < total; ++n)
    {
        // The latency set at sample 1300 is noticed at 1400, while the first fade still has until
        // 1580 to run. Starting the second fade early would bend the curve between those points.
        // From 2060 on only the delay of 500 is left.
        float expected = x (n - 500);
        if (n < 1100)
            expected = x (n - 100);
        else if (n < 1100 + fade)
            expected = crossfade (n, 1100, 100, 300);
        else if (n < 1100 + 2 * fade)
            expected = crossfade (n, 1100 + fade, 300, 500);
        ASSERT_NEAR (output.getSample (0, n), expected, 1.0e-6f) << n;
    }
    EXPECT_EQ (p.dryLine().delay, 500);
    // Nothing may remain queued once the second fade has taken over the waiting delay.
    EXPECT_EQ (p.dryLine().pendingDelay, -1);
}

TEST (VarnelProcessorBlock, AParameterChangeReportsTheLatencyOnlyBetweenPrepareAndRelease)
{
    // A product that moves a parameter inside its prepare while its settings briefly imply
    // another latency: the listener must leave the host latency to the prepare.
    struct PreparingProduct : StubProduct
    {
        void prepareDsp (double sampleRate, int blockSize) override
        {
            StubProduct::prepareDsp (sampleRate, blockSize);
            const int prepared = latency.load();
            latency = 777;
            // The change notifies listeners before it returns, while the latency still reads 777,
            // so a report made from there would hand that value to the host.
            setGain (3.0f);
            latency = prepared;
        }
    };

    PreparingProduct p;
    p.latency = 64;
    // Each gain in this test differs from the one before it (1, 2, 3, 1, 2), so a parameter change
    // really takes place every time.
    p.setGain (2.0f);
    EXPECT_EQ (p.getLatencySamples(), 0) << "before the first prepare";

    prepare (p, 48000.0, 256);
    EXPECT_EQ (p.getLatencySamples(), 64) << "while preparing";

    // A control that changes the latency reaches the host at once, before any block runs.
    p.latency = 128;
    p.setGain (1.0f);
    EXPECT_EQ (p.getLatencySamples(), 128);
    // The tail is the latency turned into seconds at the prepared sample rate.
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 128.0 / 48000.0);

    p.releaseResources();
    p.latency = 256;
    p.setGain (2.0f);
    // The host keeps the last reported value: after the release, the new 256 must not get through.
    EXPECT_EQ (p.getLatencySamples(), 128) << "after releaseResources";
}

TEST (VarnelProcessorBlock, AHugeLatencyIsClampedForTheDryDelayButReportedInFull)
{
    StubProduct p;
    p.latency = 100000;
    p.setBypass (true);
    // Before the first prepare the tail is zero, although a latency is already set.
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);

    prepare (p, 48000.0, 4096);
    EXPECT_EQ (p.dryLine().delay, 65536);
    EXPECT_EQ (p.getLatencySamples(), 100000);
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 100000.0 / 48000.0);

    // Long enough for an impulse at sample 0 to come out at 65536, the clamped dry delay. With the
    // full 100000 it would not appear in this buffer at all.
    juce::AudioBuffer<float> impulse (numChannels, 66000);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    const auto output = process (p, impulse, 4096);
    EXPECT_EQ (output.getSample (0, 65536), 1.0f);
    EXPECT_EQ (output.findMinMax (0, 0, 65536).getEnd(), 0.0f);
}

TEST (VarnelProcessorBlock, TheHostHearsOfALatencyChangeFromTheProductsProcessing)
{
    StubProduct p;
    p.latency = 64;
    prepare (p, 44100.0, 256);
    EXPECT_EQ (p.getLatencySamples(), 64);
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 64.0 / 44100.0);

    // Written directly, without any parameter change, so the listener plays no part and block
    // processing alone has to notice the new value.
    p.latency = 512;
    process (p, noise (512), 256);
    EXPECT_EQ (p.reportedLatency(), 512);
    EXPECT_EQ (p.getLatencySamples(), 512);
}

TEST (VarnelProcessorBlock, TheDryDelayFollowsTheAppliedLatencyAndTheHostOnlyOneTheSettingsStillGive)
{
    // A product that applies new settings behind a fade: its applied latency lags its settings.
    struct LaggingProduct : StubProduct
    {
        int getAppliedDspLatencySamples() override { return applied; }
        int applied = 64;
    };

    LaggingProduct p;
    p.latency = 64;
    prepare (p, 44100.0, 256);
    ASSERT_EQ (p.getLatencySamples(), 64);

    struct Step
    {
        int settings, applied, expectDry, expectHost;
    };
    const Step steps[] = {
        { 128, 64, 64, 64 },    // settings moved, the product still runs at 64
        { 128, 128, 128, 128 }, // applied: the dry path and the host follow
        { 128, 256, 256, 128 }, // applied a latency the settings no longer give: the host isn't told
        { 256, 256, 256, 256 }, // the settings give it again
    };
    for (const auto& step : steps)
    {
        p.latency = step.settings;
        p.applied = step.applied;
        process (p, noise (256), 256);
        // The framework's own value follows the applied latency even in the third step, where it
        // holds 256 while the host still has 128.
        EXPECT_EQ (p.reportedLatency(), step.applied);
        EXPECT_EQ (p.dryLine().delay, step.expectDry);
        EXPECT_EQ (p.getLatencySamples(), step.expectHost) << step.settings << " " << step.applied;
    }
}

TEST (VarnelProcessorBlock, JustResetIsRaisedForTheFirstProcessedBlockAfterEachRestart)
{
    StubProduct p;
    prepare (p, 48000.0, 64);
    const auto block = noise (64);

    process (p, block, 64);
    EXPECT_TRUE (p.sawJustReset);
    process (p, block, 64);
    EXPECT_FALSE (p.sawJustReset);

    p.reset();
    process (p, block, 64);
    EXPECT_TRUE (p.sawJustReset);
    // One reset comes from the prepare, the other from the call above.
    EXPECT_EQ (p.resetCalls, 2);

    p.setBypass (true);
    // At 48 kHz the ramp takes 1440 samples, so 2048 are enough to reach the state in which the
    // product no longer runs.
    process (p, noise (2048), 64); // ramp out, then fully bypassed
    p.setBypass (false);
    process (p, block, 64);
    // Returning from full bypass counts as a restart too, although the test has not called reset()
    // again.
    EXPECT_TRUE (p.sawJustReset);
}

TEST (VarnelProcessorBlock, MonoIntoStereoCopiesTheInputAndKeepsTheSidechain)
{
    StubProduct p ({ true, true });
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (p.setBusesLayout (layout));
    prepare (p, 48000.0, 64);

    // JUCE's process buffer: channel 0 main in/out, 1 sidechain left and main out right, 2 sidechain right.
    juce::AudioBuffer<float> buffer (3, 64);
    const auto input = noise (64);
    buffer.copyFrom (0, 0, input, 0, 0, 64);
    // This channel brings in the left sidechain and takes out the right main output. The sidechain
    // has to be saved before the mono input is copied here, or the product would see the input
    // instead of 0.7.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.7f, 64);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (2), -0.3f, 64);

    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.lastSidechainSample, 0.7f);
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (0, i));
    }
}

TEST (VarnelProcessorBlock, LevelMatchBringsAProductTwiceAsLoudBackToTheInputLevel)
{
    StubProduct p;
    p.setGain (2.0f);
    p.levelMatchOn = true;
    prepare (p, 48000.0, 512);

    // Sends 120000 samples, 2.5 s, which leaves 2 s of approach after the first half second.
    process (p, noise (48000 * 5 / 2, 3, 0.3f), 512);
    // Target -6.02 dB from 0.5 s on, approached with a time constant of 1.5 s.
    const double expectedGain = 0.5 + 0.5 * std::exp (-2.0 / 1.5);
    EXPECT_NEAR (p.levelMatchGainDb.load(), 20.0 * std::log10 (expectedGain), 0.01);
}

TEST (VarnelProcessorBlock, MatchedBypassEngagesBypassAndLevelMatchAndASecondUseRestoresBoth)
{
    for (const bool matchWasOn : { false, true })
    {
        StubProduct p;
        p.levelMatchOn = matchWasOn;
        auto& bypass = *p.bypassParameter;

        EXPECT_TRUE (p.toggleMatchedBypass());
        EXPECT_TRUE (bypass.get());
        EXPECT_TRUE (p.levelMatchOn.load());

        EXPECT_FALSE (p.toggleMatchedBypass());
        EXPECT_FALSE (bypass.get());
        // The second use must bring back the earlier level match setting, not simply switch it
        // off, which is why the test runs with both starting values.
        EXPECT_EQ (p.levelMatchOn.load(), matchWasOn);
    }

    StubProduct p;
    // Starting from an empty history lets the checks below show that the toggle makes exactly one
    // undo step: a single undo takes bypass back and nothing is left to undo.
    p.undoManager.clearUndoHistory();
    p.toggleMatchedBypass();
    ASSERT_TRUE (p.undoManager.canUndo());
    p.undoManager.undo();
    EXPECT_FALSE (p.bypassParameter->get());
    EXPECT_FALSE (p.undoManager.canUndo());
}

TEST (VarnelProcessorBlock, NothingIsAllocatedOnTheAudioThreadWhileBlocksFitThePreparedSize)
{
    constexpr int maxBlock = 512, numBlocks = 4000;
    StubProduct p;
    TestPlayHead head;
    p.setPlayHead (&head);
    p.latency = 200;
    prepare (p, 48000.0, maxBlock);

    // Starts at -1 so that a thread which never stored its counts can't pass for one that
    // allocated nothing.
    long allocations = -1, deallocations = -1;
    bool finite = true;
    std::thread audio (
        [&]
        {
        std::mt19937 rng (99);
        std::uniform_int_distribution<int> blockSizes (0, maxBlock);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        juce::AudioBuffer<float> storage (numChannels, maxBlock);
        juce::MidiBuffer midi;
        auto& gain = p.gainParameter();
        auto& bypass = *p.bypassParameter;

        // Created after the buffers and the random generator, so that their setup is not counted.
        halvex::test::AllocationCounter counter;
        // The periods below are different primes, so the events meet in changing combinations
        // instead of repeating one pattern. At b = 0 they all happen together.
        for (int b = 0; b < numBlocks; ++b)
        {
            // Host automation arrives on the audio thread.
            const float g = 0.5f + 0.5f * (float) (b % 7) / 7.0f;
            automate (gain, gain.convertTo0to1 (g));
            if (b % 37 == 0)
            {
                const float v = bypass.get() ? 0.0f : 1.0f;
                automate (bypass, v);
            }
            if (b % 53 == 0)
                p.deltaOn = ! p.deltaOn.load();
            if (b % 29 == 0)
                p.levelMatchOn = ! p.levelMatchOn.load();
            // Steps through 0, 300, 600, 900 and 1200 and starts again, so some latencies are
            // longer than the largest block.
            if (b % 41 == 0)
                p.latency = (b / 41 % 5) * 300;
            if (b % 97 == 0)
                p.reset();
            // The multiples of 211 alternate between even and odd, so the clock jumps by 400 ms
            // and 60 ms in turn, a long pause and a short one.
            if (b % 211 == 0)
                p.clockMs += (b % 2 == 0) ? 400 : 60;

            // Ranges from an empty block up to the prepared size, and never beyond it.
            const int n = blockSizes (rng);
            // Refers to the memory of storage. With two channels JUCE keeps the pointer list
            // inside the object, so creating it costs no allocation.
            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), numChannels, n);
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    block.setSample (ch, i, sample (rng));

            p.processBlock (block, midi);
            head.samplePosition += n;

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    finite = finite && std::isfinite (block.getSample (ch, i));
        }
        // Read while the buffers are still alive, so that freeing them doesn't count.
        allocations = counter.allocations();
        deallocations = counter.deallocations();
    });
    audio.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (deallocations, 0);
    EXPECT_TRUE (finite);
    // Shows that the product and the bypass path both really ran; otherwise the zero counts would
    // prove little.
    EXPECT_GT (p.processCalls, 0);
    EXPECT_GT (p.bypassedCalls, 0);
}

TEST (AllocationCounter, CountsAllocationsOnItsOwnThreadOnly)
{
    halvex::test::AllocationCounter counter;
    auto owned = std::make_unique<int> (3);
    std::thread other ([] { auto elsewhere = std::make_unique<double> (1.0); });
    other.join();
    // Frees the integer on this thread, which provides the deallocation expected below.
    owned.reset();
    // The thread object itself may allocate on this thread; the other thread's allocation never counts.
    EXPECT_GE (counter.allocations(), 1);
    EXPECT_GE (counter.deallocations(), 1);

    halvex::test::AllocationCounter quiet;
    std::vector<int> reserved;
    reserved.reserve (8);
    const auto before = quiet.allocations();
    // Fits into the eight reserved places and so must not allocate.
    reserved.push_back (1);
    EXPECT_EQ (quiet.allocations(), before);
    // Goes beyond the reserved capacity, so the vector needs exactly one new block.
    reserved.resize (100);
    EXPECT_EQ (quiet.allocations(), before + 1);
}
