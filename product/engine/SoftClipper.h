#pragma once

#include <cmath>

namespace tarvo
{
/** The clip curve's residual r(v) = c(v) - v: 0 up to the knee, odd. c(v) is straight up to the knee
    0.7 N and then bends as a hyperbolic tangent towards N = 10^(1/10) (+2 dB over full scale). */
double clipResidual (double v) noexcept;

/** R1, the antiderivative of the residual that is 0 at the knee (even). */
double clipResidualAd1 (double v) noexcept;

/** R2, the antiderivative of R1 that is 0 at the knee (odd). */
double clipResidualAd2 (double v) noexcept;

/** D1, the divided difference (F0 - Fp) / (x0 - xp) of R2 (F0 = R2(x0), Fp = R2(xp)), by a
    midpoint expansion when x0 and xp are within 0.001 x max(|x0|, 1) of each other. */
double adaaFirstDifference (double x0, double f0, double xp, double fp) noexcept;

/** The soft clipper of the Loud style, for two channels, with 1.0 as full scale.

    processKnee() applies the curve directly (single precision, no state): used at 4x and above.
    processAdaa() applies it with second-order antiderivative anti-aliasing in double precision,
    one sample late: used at 1x and 2x.

    Glossary (per channel): previousInput = the last input as given (the unclipped reference of the
    next output), x1 and x2 = the last two inputs, lastDifference = D1 of the last two inputs,
    lastAd2 = R2(x1).

    Everything here is real-time safe and allocation free. Audio thread.
*/
class SoftClipper
{
public:
    static constexpr int maxChannels = 2;

    /** The curve limit, 10^(1/10), and knee and scale in double precision for the ADAA mode. */
    static constexpr double knee = 0.881247788255917;
    static constexpr double scale = 0.3776776235382502;
    static constexpr double scaleSquared = 0.14264038732150022;
    static constexpr double scaleCubed = 0.05387208250415976;

    /** The curve in single precision: unchanged up to the knee, then the tanh bend. No delay. */
    static float processKnee (float x) noexcept
    {
        const auto magnitude = std::abs (x);
        if (magnitude <= kneeFloat)
            return x;

        const auto clipped = kneeFloat + scaleFloat * std::tanh ((magnitude - kneeFloat) / scaleFloat);
        return std::copysign (clipped, x);
    }

    /** N, the knee 0.7 N and the scale N - knee in single precision, for processKnee. */
    static const float curveLimitFloat;
    static const float kneeFloat;
    static const float scaleFloat;

    /** The ADAA-clipped value of the channel's previous input (one sample of delay); updates the channel. */
    float processAdaa (int channel, float x) noexcept;

    /** Sets both channels' ADAA state as if the input had been x for ever; previousInput stays. */
    void reset (float x) noexcept;

    /** Zeroes all state of both channels, previousInput included. */
    void clear() noexcept;

    /** Zeroes both channels' previousInput only. */
    void clearPreviousInputs() noexcept;

    struct ChannelState
    {
        float previousInput = 0.0f;
        double x1 = 0.0;
        double x2 = 0.0;
        double lastDifference = 0.0;
        double lastAd2 = 0.0;
    };

    ChannelState channels[maxChannels];
};
} // namespace tarvo
