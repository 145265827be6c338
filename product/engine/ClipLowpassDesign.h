#pragma once

namespace tarvo
{
/** Pole Q values of an 8th-order Butterworth low-pass, 1 / (2 sin((2k - 1) pi / 16)) for k = 4, 3, 2, 1,
    rounded to eight decimals: one per biquad section of the clip low-pass. */
inline constexpr double clipLowpassSectionQ[] = { 0.50979558, 0.60134489, 0.89997622, 2.56291545 };

/** Cutoff of the clip low-pass in Hz: the audio band's edge, higher where the host rate leaves room. */
inline constexpr double clipLowpassCutoffHz = 20000.0;
inline constexpr double clipLowpassHighRateCutoffHz = 23500.0;
/** Host rates above this use the higher cutoff. */
inline constexpr double clipLowpassHighRateThreshold = 50000.0;
} // namespace tarvo
