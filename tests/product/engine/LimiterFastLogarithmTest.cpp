// The faster logarithm of the release depth and the reduction readout: how far it is from the
// library's, and what it changes in the limiter's output and meter points.

#include "product/engine/GainEnvelope.h"
#include "tests/product/engine/EngineProbe.h"
#include "tests/product/engine/LimiterHarness.h"
#include "tests/product/engine/LimiterSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>

using namespace halvex::test;

TEST (GainEnvelope, FastDecibelsIsWithin2e5DbOfTheLibrarysLogarithm)
{
    auto largest = 0.0;
    // Every 101st float from the smallest normal one up to 1, and the edges.
    for (std::uint32_t bits = 0x00800000u; bits <= 0x3f800000u; bits += 101)
    {
        float gain;
        std::memcpy (&gain, &bits, sizeof (gain));
        const auto library = std::max (-120.0f, 20.0f * std::log10 (gain));
        largest = std::max (largest, (double) std::abs (tarvo::GainEnvelope::fastDecibels (gain) - library));
    }
    EXPECT_LE (largest, 2e-5);
    EXPECT_EQ (tarvo::GainEnvelope::fastDecibels (1.0f), 0.0f);
    EXPECT_EQ (tarvo::GainEnvelope::fastDecibels (0.0f), -120.0f);
    EXPECT_EQ (tarvo::GainEnvelope::fastDecibels (1.0e-7f), -120.0f);
}

class LimiterFastLogarithm : public ::testing::TestWithParam<std::tuple<double, int, int, Kind>>
{};

// The depth only stretches the release time (by up to 1 + 3k from 9 dB); a few units in the last
// place of it move the release coefficient by at most one unit now and then. The gain reduction
// stays within 1e-4 dB of the engine with the library's logarithm, and no output sample moves by
// more than 1e-4 dB of full scale (the downsampler mixes neighbouring gains, so a sample near a zero
// crossing may move by more than its own share).
TEST_P (LimiterFastLogarithm, GainAndOutputStayWithin1e4DbOfTheLibrarysLogarithm)
{
    const auto [rate, truePeak, style, kind] = GetParam();
    const auto input = synthesise (kind, rate, (int) (rate * 0.25), 5);

    Signal outputs[2];
    std::vector<float> reductions[2];
    for (int exact = 0; exact < 2; ++exact)
    {
        Engine engine (rate, 512, truePeak);
        auto& p = engine.processor;
        tarvo::EngineProbe (p).useReferenceArithmetic (exact == 1);
        setPlain (p, "style", (float) style);
        setPlain (p, "gain", 12.0f);
        p.prepareToPlay (rate, 512);
        outputs[exact] = process (p, input, 512);

        tarvo::MeterPoint point;
        while (p.meterFifo.pop (&point, 1) == 1)
            reductions[exact].push_back (point.gainReductionDb);
    }

    const auto fullScaleShare = std::pow (10.0f, 1.0e-4f / 20.0f) - 1.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < input[0].size(); ++i)
            ASSERT_NEAR (outputs[0][(size_t) ch][i], outputs[1][(size_t) ch][i], fullScaleShare) << i;

    ASSERT_EQ (reductions[0].size(), reductions[1].size());
    for (size_t k = 0; k < reductions[0].size(); ++k)
        ASSERT_NEAR (reductions[0][k], reductions[1][k], 1.0e-4f) << "meter point " << k;
}

INSTANTIATE_TEST_SUITE_P (EveryStyleAndTruePeakSetting, LimiterFastLogarithm,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0), ::testing::Range (0, 5),
                                              ::testing::Range (0, 4), ::testing::Values (Kind::music, Kind::noise)));
