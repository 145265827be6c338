#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace tarvo
{
/** The output stage's level restore, clamp under the ceiling and dither: triangular (TPDF) dither
    for a 24-bit or 16-bit target, and at 16 bits below 50 kHz optional quantisation through a
    nine-tap psychoacoustic error-feedback filter.

    Per sample y = ceiling x sample x fade; then
      - no dither:    clamp(y, -c, c);
      - plain TPDF:   clamp(y, -(c - lsb), c - lsb) + (r1 - r2) lsb, not quantised;
      - noise shaped: y clamped to c - 8 lsb, the shaped error subtracted, TPDF added, rounded to
                      the 16-bit grid and clamped to the largest 16-bit code not above c.
    The output never exceeds the ceiling gain c in magnitude.

    State: one juce::Random (reseeded by reset(), so playback from a reset dithers identically) and
    per channel a 16-entry ring of quantisation errors. Audio thread only; process() is real-time
    safe (no allocation, lock or wait).
*/
class Dither
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int errorRingSize = 16;
    static constexpr int reseedValue = 111649253;
    static constexpr double noiseShapingMaxRateHz = 50000.0; ///< noise shaping only below this rate

    /** The Dither choice indices. */
    enum Mode
    {
        off = 0,
        bits24 = 1,
        bits16 = 2
    };

    /** Error filter taps applied to the last nine errors, newest first. */
    static constexpr std::array<double, 9> shapingFilter { 2.412,  -3.370, 3.937,  -4.174, 3.353,
                                                           -2.205, 1.281,  -0.569, 0.0847 };

    /** Dither source with JUCE's default seeding until the first reset(). */
    Dither() = default;

    /** Reseeds the dither source with reseedValue and clears the error rings and their indices.
        Called by the engine's reset (not by prepare). */
    void reset() noexcept;

    /** True when the settings quantise with noise shaping: 16 bits, Noise Shaping on (its value at
        least 0.5) and a sample rate below 50 kHz. 16 bits at higher rates use plain TPDF. */
    static bool usesNoiseShaping (int ditherIndex, float noiseShapingValue, double sampleRate) noexcept;

    /** Word length of a dither index: 24, 16, or 0 for none. */
    static int bitsOf (int ditherIndex) noexcept;

    /** Restores level, clamps and dithers one channel (0 or 1) of a chunk.
        @param input           the ceiling-normalised samples after the catch stage
        @param ceilingGain     per-sample linear ceiling gain c (delayed to match the audio)
        @param fadeGain        per-sample latency-change fade gain
        @param output          n samples out (may alias input)
        @param ditherIndex     rounded Dither choice: 1 24-bit, 2 16-bit, anything else off
        @param noiseShapingValue the Noise Shaping parameter value (on from 0.5)
        @param sampleRate      host rate in Hz (noise shaping only below 50 kHz)
    */
    void process (int channel, const float* input, const float* ceilingGain, const float* fadeGain, float* output,
                  int n, int ditherIndex, float noiseShapingValue, double sampleRate) noexcept;

private:
    juce::Random random;
    std::array<std::array<double, errorRingSize>, maxChannels> shapingError {};
    std::array<int, maxChannels> shapingIndex {};
};
} // namespace tarvo
