#pragma once

#include <array>

namespace tarvo
{
/** Taps per phase and phases of the true-peak interpolators. */
inline constexpr int sinc8xPhases = 8;
inline constexpr int sinc8xTapsPerPhase = 64;
inline constexpr int sinc4xPhases = 4;
inline constexpr int sinc4xTapsPerPhase = 16;

/** The 8x windowed-sinc interpolator: a 512-point sinc at eighths with a Kaiser window (beta 8),
    split into 8 phases of 64 taps, each phase divided by its own sum (unit gain at 0 Hz).
    Laid out tap by tap: entry 8m + p is tap m of phase p. Designed in double precision.
    Allocates nothing; callable from any thread. */
std::array<float, sinc8xPhases * sinc8xTapsPerPhase> designSinc8x();

/** The 4x windowed-sinc interpolator: a 64-point sinc at quarters with a Kaiser window (beta 8),
    split into 4 phases of 16 taps, each phase divided by its own sum (unit gain at 0 Hz).
    Laid out tap by tap: entry 4q + p is tap q of phase p; phase 0 is a unit impulse at tap 8
    and phase p interpolates p/4 of the way from the sample at tap 8 to the one at tap 7.
    Designed in double precision. Allocates nothing; callable from any thread. */
std::array<float, sinc4xPhases * sinc4xTapsPerPhase> designSinc4x();

/** The coefficient tables of the true-peak detector, built once per process (see get()). */
struct TruePeakTables
{
    /** g8: tap m of phase p at 8m + p (designSinc8x). */
    alignas (16) std::array<float, sinc8xPhases * sinc8xTapsPerPhase> sinc8x {};
    /** g4: tap q of phase p at 4q + p (designSinc4x). */
    alignas (16) std::array<float, sinc4xPhases * sinc4xTapsPerPhase> sinc4x {};
    /** The published BS.1770 4x filter rearranged tap by tap: coefficient r of phase p at 4r + p. */
    alignas (16) std::array<float, 48> bs1770 {};
    /** 1.001 x the largest sum of absolute coefficients over all sixteen phases: no interpolated
        value can exceed the window's peak times this. */
    double gainBound = 0.0;

    /** The process-wide tables, built on first use under a function-local static's guard (thread-safe);
        read-only afterwards. The first call allocates nothing but computes for a few microseconds. */
    static const TruePeakTables& get();
};
} // namespace tarvo
