#include "framework/processor/KWeightingFilter.h"

#include <cmath>

namespace varnel
{
namespace
{
    // Analogue prototype of the BS.1770 pre-filter (a high shelf) and RLB high-pass, as fitted to
    // the 48 kHz coefficients that the recommendation tabulates.
    constexpr double shelfFrequencyHz = 1681.974450955533;
    constexpr double shelfGainDb = 3.999843853973347;
    constexpr double shelfBandwidthExponent = 0.4996667741545416;
    constexpr double shelfQ = 0.7071752369554196;
    constexpr double highPassFrequencyHz = 38.13547087602444;
    constexpr double highPassQ = 0.5003270373238773;
} // namespace

void designKWeighting (KWeightingFilter& filter, double sampleRate) noexcept
{
    jassert (sampleRate > 0.0);

    {
        const auto k = std::tan (juce::MathConstants<double>::pi * shelfFrequencyHz / sampleRate);
        const auto vh = std::pow (10.0, shelfGainDb / 20.0);
        const auto vb = std::pow (vh, shelfBandwidthExponent);
        const auto a0 = 1.0 + k / shelfQ + k * k;

        auto& c = filter.stage1;
        c.b0 = (vh + vb * k / shelfQ + k * k) / a0;
        c.b1 = 2.0 * (k * k - vh) / a0;
        c.b2 = (vh - vb * k / shelfQ + k * k) / a0;
        c.a1 = 2.0 * (k * k - 1.0) / a0;
        c.a2 = (1.0 - k / shelfQ + k * k) / a0;
    }

    {
        const auto k = std::tan (juce::MathConstants<double>::pi * highPassFrequencyHz / sampleRate);
        const auto a0 = 1.0 + k / highPassQ + k * k;

        // The numerator stays 1, -2, 1 (not divided by a0), as BS.1770 tabulates it; the
        // passband gain is then a little above 1, which the -0.691 dB loudness offset absorbs.
        auto& c = filter.stage2;
        c.b0 = 1.0;
        c.b1 = -2.0;
        c.b2 = 1.0;
        c.a1 = 2.0 * (k * k - 1.0) / a0;
        c.a2 = (1.0 - k / highPassQ + k * k) / a0;
    }

    filter.reset();
}
} // namespace varnel
