/*
 * Checks a ring-buffer delay whose changes are crossfaded. Most tests feed a ramp in which each
 * sample's value is its own index, so the output directly shows which delay was read, even in the
 * middle of a fade. The remaining tests look at the state itself: the clamped delay, the fade
 * counter, the one remembered request and what clear() keeps. The helpers follow the order the
 * line needs for each sample: write the channels, read, then advance.
 */
#include "framework/processor/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int ringLength = 1024;

varnel::DelayLine makeLine (int numChannels = 2)
{
    varnel::DelayLine line;
    line.setSize (numChannels, ringLength);
    return line;
}

// Feeds the sample index itself (per channel offset by 10000) and returns what channel 0 reads:
// with a ramp input, a read at delay d gives n - d, so the effective delay is visible in every sample.
std::vector<float> runRamp (varnel::DelayLine& line, int startIndex, int numSamples, int channel = 0)
{
    std::vector<float> out;
    // Successive calls on one line must continue the index, or the ramp would jump and a read
    // would no longer equal n - d.
    for (int n = startIndex; n < startIndex + numSamples; ++n)
    {
        // The channels share one write position, so each is written before advance(), even though
        // only one is read.
        for (int ch = 0; ch < line.buffer.getNumChannels(); ++ch)
            line.write (ch, (float) (n + 10000 * ch));
        out.push_back (line.read (channel));
        line.advance();
    }
    return out;
}

// The weight of the new delay. With the whole fade remaining it is 0, halfway it is 0.5, and with
// 1 of 16 samples remaining it is about 0.99; the full 1 comes only after the fade.
float raisedCosine (int fadeRemaining, int fadeLength)
{
    return 0.5f
           - 0.5f * std::cos (juce::MathConstants<float>::pi * (1.0f - (float) fadeRemaining / (float) fadeLength));
}
} // namespace

TEST (DelayLine, AnImpulseArrivesExactlyTheDelayLateOnEveryChannel)
{
    // Includes both limits: 0 reads the sample just written, and 1023 is the longest delay a ring
    // of 1024 can hold.
    for (const int d : { 0, 1, 100, ringLength - 1 })
    {
        auto line = makeLine (3);
        line.setDelay (d, 0);
        std::vector<std::vector<float>> out (3);
        // Two ring lengths make the write position wrap, so an impulse that was not overwritten
        // would appear a second time. Starting the impulse at n == ch gives each channel its own
        // arrival time and exposes a mix-up between channels.
        for (int n = 0; n < 2 * ringLength; ++n)
        {
            for (int ch = 0; ch < 3; ++ch)
                line.write (ch, n == ch ? 1.0f : 0.0f);
            for (int ch = 0; ch < 3; ++ch)
                out[(size_t) ch].push_back (line.read (ch));
            line.advance();
        }

        for (int ch = 0; ch < 3; ++ch)
            for (int n = 0; n < 2 * ringLength; ++n)
                EXPECT_EQ (out[(size_t) ch][(size_t) n], n == d + ch ? 1.0f : 0.0f)
                    << "delay " << d << " ch " << ch << " n " << n;
    }
}

TEST (DelayLine, RequestsAreClampedToTheRing)
{
    auto line = makeLine();
    line.setDelay (ringLength + 50, 0);
    EXPECT_EQ (line.delay, ringLength - 1);
    line.setDelay (-7, 0);
    EXPECT_EQ (line.delay, 0);
}

TEST (DelayLine, ADelayChangeIsARaisedCosineCrossfadeOverTheFadeLength)
{
    constexpr int oldDelay = 10, newDelay = 40, fade = 16;
    auto line = makeLine();
    line.setDelay (oldDelay, 0);
    // Gives the ring enough past samples that both delays read real ramp values when the fade
    // starts at n = 200.
    runRamp (line, 0, 200);

    line.setDelay (newDelay, fade);
    EXPECT_EQ (line.delay, newDelay);
    EXPECT_EQ (line.previousDelay, oldDelay);

    const auto out = runRamp (line, 200, fade + 10, 0);
    for (int i = 0; i < fade; ++i)
    {
        const int n = 200 + i;
        const float o = (float) (n - oldDelay), y = (float) (n - newDelay);
        // Halfway, at i = 8 and n = 208, the old delay reads 198 and the new one 168, so the
        // expected output is 183.
        EXPECT_NEAR (out[(size_t) i], o + raisedCosine (fade - i, fade) * (y - o), 1e-3f) << i;
    }
    EXPECT_EQ (out[0], 200.0f - oldDelay); // starts exactly on the old delay
    for (int i = fade; i < fade + 10; ++i)
        EXPECT_EQ (out[(size_t) i], (float) (200 + i - newDelay));
    EXPECT_FALSE (line.isFading());
}

TEST (DelayLine, ARequestDuringAFadeStartsAsANewFadeWhenItEnds)
{
    constexpr int fade = 8;
    auto line = makeLine();
    runRamp (line, 0, 100);
    line.setDelay (20, fade);
    // Uses up 3 of the 8 fade samples, so the next request arrives in the middle of the fade.
    runRamp (line, 100, 3);
    line.setDelay (50, 99); // only remembered; the running fade's length is reused
    EXPECT_EQ (line.delay, 20);
    EXPECT_EQ (line.pendingDelay, 50);

    // The remaining 5 samples finish the first fade, and the remembered request must start at that
    // point without another setDelay() call.
    runRamp (line, 103, fade - 3);
    EXPECT_EQ (line.previousDelay, 20);
    EXPECT_EQ (line.delay, 50);
    EXPECT_EQ (line.fadeRemaining, fade);
    // -1 marks that no request is waiting; 0 could not, because it is a valid delay.
    EXPECT_EQ (line.pendingDelay, -1);

    const auto out = runRamp (line, 100 + fade, fade + 1);
    // The second fade starts fully on the delay of 20, so n = 108 reads 88. Eight samples later n
    // = 116 reads 66, fully on the delay of 50.
    EXPECT_EQ (out[0], (float) (100 + fade - 20));
    EXPECT_EQ (out[(size_t) fade], (float) (100 + 2 * fade - 50));
}

TEST (DelayLine, AskingForTheCurrentDelayDuringAFadeCancelsThePendingOne)
{
    auto line = makeLine();
    line.setDelay (20, 8);
    line.setDelay (50, 8);
    EXPECT_EQ (line.pendingDelay, 50);
    // The running fade already leads to 20, so the request for 50 is dropped. If it stayed, a new
    // fade would begin after the 8 samples below and isFading() would be true.
    line.setDelay (20, 8);
    EXPECT_EQ (line.pendingDelay, -1);
    runRamp (line, 0, 8);
    EXPECT_FALSE (line.isFading());
    EXPECT_EQ (line.delay, 20);
}

TEST (DelayLine, AZeroFadeJumpsAtOnce)
{
    auto line = makeLine();
    runRamp (line, 0, 100);
    line.setDelay (30, 0);
    EXPECT_FALSE (line.isFading());
    EXPECT_EQ (runRamp (line, 100, 1)[0], 70.0f);
}

TEST (DelayLine, ClearSilencesTheRingsKeepsTheDelayAndDropsFades)
{
    auto line = makeLine();
    line.setDelay (5, 0);
    // Starts at 1 so that every written sample is nonzero and the zero check at the end has
    // something to detect.
    runRamp (line, 1, 300);
    line.setDelay (9, 4);
    line.setDelay (12, 4);
    EXPECT_FALSE (line.buffer.hasBeenCleared()); // writes drop the flag

    line.clear();
    EXPECT_TRUE (line.buffer.hasBeenCleared());
    // 9 is the target of the interrupted fade: clear() neither goes back to 5 nor moves on to the
    // waiting 12.
    EXPECT_EQ (line.delay, 9);
    EXPECT_EQ (line.writeIndex, 0);
    EXPECT_FALSE (line.isFading());
    EXPECT_EQ (line.pendingDelay, -1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < ringLength; ++i)
            ASSERT_EQ (line.buffer.getSample (ch, i), 0.0f);
}

TEST (DelayLine, StartsAsAnEmptyLineOfLengthOne)
{
    varnel::DelayLine line;
    EXPECT_EQ (line.length, 1);
    EXPECT_EQ (line.buffer.getNumChannels(), 0);
    EXPECT_EQ (line.delay, 0);
    EXPECT_EQ (line.pendingDelay, -1);
    EXPECT_FALSE (line.isFading());
}
