#include "product/engine/SoftClipper.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
// The knee-mode constants in single precision: N = 10^0.1, knee 0.7 N, scale N - knee.
const float SoftClipper::curveLimitFloat = std::pow (10.0f, 0.1f);
const float SoftClipper::kneeFloat = 0.7f * SoftClipper::curveLimitFloat;
const float SoftClipper::scaleFloat = SoftClipper::curveLimitFloat - SoftClipper::kneeFloat;

namespace
{
    constexpr double ln2 = 0.6931471805599453;
    constexpr double piSquaredOver24 = 0.4112335167120566;

    // Bernoulli-series coefficients B_2k / (2k+1)! of the dilogarithm in t = -ln(1 - w), for t^3 ... t^15.
    constexpr double dilogCoefficients[] = { 0.027777777777777776,   -0.0002777777777777778, 4.72411186696901e-06,
                                             -9.185773074661964e-08, 1.8978869988971e-09,    -4.06476164514422e-11,
                                             8.92169102045645e-13 };

    // Near-equal inputs (closer than this relative to max(|x|, 1)) take the midpoint forms.
    constexpr double illConditionedTolerance = 0.001;
    // cosh overflows far above this; the slope term is -1 to double precision long before.
    constexpr double maxCoshArgument = 30.0;

    double tolerance (double x) noexcept { return illConditionedTolerance * std::max (std::abs (x), 1.0); }

    // Li2(w) for w = E / (1 + E), 0 < E <= 1, from t = -ln(1 - w) = ln(1 + E).
    double dilogarithm (double t) noexcept
    {
        const auto t2 = t * t;
        double power = t * t2;
        double sum = t - t2 / 4.0;

        for (auto coefficient : dilogCoefficients)
        {
            sum += coefficient * power;
            power *= t2;
        }

        return sum;
    }

    // r'(m): 0 inside the knee, sech^2 - 1 outside.
    double residualSlope (double m) noexcept
    {
        const auto g = std::abs (m) - SoftClipper::knee;
        if (g <= 0.0)
            return 0.0;

        const auto c = std::cosh (std::min (g / SoftClipper::scale, maxCoshArgument));
        return 1.0 / (c * c) - 1.0;
    }
} // namespace

double clipResidual (double v) noexcept
{
    const auto a = std::abs (v) - SoftClipper::knee;
    if (a <= 0.0)
        return 0.0;

    const auto clipped = SoftClipper::knee + SoftClipper::scale * std::tanh (a / SoftClipper::scale);
    return std::copysign (clipped, v) - v;
}

double clipResidualAd1 (double v) noexcept
{
    const auto a = std::abs (v) - SoftClipper::knee;
    if (a <= 0.0)
        return 0.0;

    // s^2 ln cosh(u) - a^2 / 2, with ln cosh(u) = u + ln(1 + e^-2u) - ln 2 so that it cannot overflow.
    const auto u = a / SoftClipper::scale;
    return SoftClipper::scaleSquared * (u + std::log1p (std::exp (-2.0 * u)) - ln2) - a * a / 2.0;
}

double clipResidualAd2 (double v) noexcept
{
    const auto a = std::abs (v) - SoftClipper::knee;
    if (a <= 0.0)
        return 0.0;

    // s^3 times the integral of ln cosh from 0 to u, by Landen's identity for the dilogarithm.
    const auto u = a / SoftClipper::scale;
    const auto e = std::exp (-2.0 * u);
    const auto t = std::log1p (e);
    const auto integral = u * u / 2.0 - u * ln2 + piSquaredOver24 + (-t * t / 2.0 - dilogarithm (t)) / 2.0;
    const auto magnitude = SoftClipper::scaleCubed * integral - a * a * a / 6.0;
    return v < 0.0 ? -magnitude : magnitude;
}

double adaaFirstDifference (double x0, double f0, double xp, double fp) noexcept
{
    const auto d = x0 - xp;

    if (std::abs (d) >= tolerance (x0))
        return (f0 - fp) / d;

    const auto m = (x0 + xp) / 2.0;
    return clipResidualAd1 (m) + d * d * residualSlope (m) / 24.0;
}

float SoftClipper::processAdaa (int channel, float input) noexcept
{
    auto& state = channels[channel];
    const auto x = (double) input;
    const auto f = clipResidualAd2 (x);
    const auto d1 = adaaFirstDifference (x, f, state.x1, state.lastAd2);
    double y;

    if (std::abs (x - state.x2) < tolerance (x))
    {
        const auto xb = (x + state.x2) / 2.0;
        const auto delta = xb - state.x1;

        if (std::abs (delta) < tolerance (xb))
            y = clipResidual ((x + state.x1 + state.x2) / 3.0);
        else
            y = (2.0 / delta)
                * (clipResidualAd1 (xb) - adaaFirstDifference (xb, clipResidualAd2 (xb), state.x1, state.lastAd2));
    }
    else
    {
        y = 2.0 * (d1 - state.lastDifference) / (x - state.x2);
    }

    state.lastDifference = d1;
    state.x2 = state.x1;
    state.x1 = x;
    state.lastAd2 = f;

    // The residual is band-limited; the signal itself passes one sample late.
    const auto output = (float) y + state.previousInput;
    state.previousInput = input;
    return output;
}

void SoftClipper::reset (float x) noexcept
{
    const auto value = (double) x;

    for (auto& state : channels)
    {
        state.x1 = state.x2 = value;
        state.lastDifference = clipResidualAd1 (value);
        state.lastAd2 = clipResidualAd2 (value);
    }
}

void SoftClipper::clear() noexcept
{
    for (auto& state : channels)
        state = ChannelState {};
}

void SoftClipper::clearPreviousInputs() noexcept
{
    for (auto& state : channels)
        state.previousInput = 0.0f;
}
} // namespace tarvo
