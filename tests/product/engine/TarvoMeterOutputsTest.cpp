// The limiter's meter outputs as the interface reads them, with audio going through the whole
// processor (framework block processing included).

#include "product/engine/TarvoProcessor.h"
#include "tests/support/SinePlayer.h"
#include "tests/support/StillClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

struct MeterOutputs : ::testing::Test
{
    MeterOutputs()
    {
        halvex::test::holdClockStill (processor);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void setPlain (const char* id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void playSine (double levelDb, double seconds) { sine.play (levelDb, seconds); }

    int drainPoints()
    {
        int drained = 0;
        tarvo::MeterPoint point;
        while (processor.meterFifo.pop (&point, 1) == 1)
            ++drained;
        return drained;
    }

    tarvo::TarvoProcessor processor;
    halvex::test::SinePlayer sine { processor, sampleRate, blockSize };
};
} // namespace

TEST_F (MeterOutputs, WhileBypassedNoPointsArriveAndTheReductionReadsZero)
{
    setPlain ("gain", 20.0f);
    playSine (-6.0f, 0.5);
    EXPECT_LT (processor.gainReductionDb.load(), -10.0f);

    setPlain ("bypass", 1.0f);
    playSine (-6.0f, 0.1); // the Bypass crossfade runs its 30 ms
    drainPoints();

    playSine (-6.0f, 0.5);
    EXPECT_EQ (drainPoints(), 0);
    EXPECT_EQ (processor.gainReductionDb.load(), 0.0f);

    setPlain ("bypass", 0.0f);
    playSine (-6.0f, 0.1);
    EXPECT_GT (drainPoints(), 0);
}

TEST_F (MeterOutputs, TheHoldIsTakenByExchangeAndOnlyDeepenedUntilThen)
{
    setPlain ("gain", 20.0f);
    playSine (-6.0f, 0.3);
    const auto held = processor.gainReductionHoldDb.exchange (0.0f);
    EXPECT_LT (held, -10.0f);
    EXPECT_EQ (processor.gainReductionHoldDb.load(), 0.0f);

    // While the reduction releases, a taken hold only collects the later, shallower readings.
    setPlain ("gain", 0.0f);
    playSine (-30.0f, 0.3);
    EXPECT_LT (processor.gainReductionHoldDb.exchange (0.0f), -10.0f);
    const auto readingAtTake = processor.gainReductionDb.load();
    playSine (-30.0f, 0.3);
    const auto hold = processor.gainReductionHoldDb.load();
    EXPECT_GE (hold, readingAtTake);
    EXPECT_LE (hold, processor.gainReductionDb.load());
}

TEST_F (MeterOutputs, LoudnessOfTheOutputAndItsRestartRequests)
{
    // -20 dBFS stereo 1 kHz stays well under the -1 dB ceiling: the output reads about -20 LUFS.
    playSine (-20.0f, 3.0);
    auto& meter = processor.loudnessMeter;
    EXPECT_NEAR (meter.integratedLufs.load(), -20.0f, 0.2f);
    EXPECT_NEAR (meter.shortTermLufs.load(), -20.0f, 0.2f);
    EXPECT_NEAR (meter.truePeakMaxDb.load(), -20.0f, 0.1f);

    // A true-peak restart clears only the peak; a full restart starts the measurement over.
    // The quieter tone plays first for longer than the latency, so the louder one has left the output.
    playSine (-40.0f, 0.1);
    meter.truePeakResetRequested.store (1);
    playSine (-40.0f, 0.02);
    EXPECT_NEAR (meter.truePeakMaxDb.load(), -40.0f, 0.2f);
    EXPECT_NEAR (meter.integratedLufs.load(), -20.0f, 0.2f);

    meter.resetRequested.store (1);
    playSine (-40.0f, 0.02);
    EXPECT_EQ (meter.momentaryLufs.load(), -120.0f);
    EXPECT_EQ (meter.integratedLufs.load(), -120.0f);
    EXPECT_EQ (meter.loudnessRangeLu.load(), 0.0f);
    EXPECT_EQ (processor.getLoudnessMeter(), static_cast<void*> (&meter));
}
