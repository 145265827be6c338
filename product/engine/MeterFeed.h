#pragma once

#include "product/engine/MeterFifo.h"
#include "product/engine/Oversampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace tarvo
{
/** Condenses finished chunks into meter points, about 120 per second, for the meter screen's
    history, and publishes the chunk's deepest gain reduction with its held minimum.

    Per host sample the input and output peaks pass through peak followers with a 70 ms decay;
    every `decimation` samples (sample rate / 120, at least 1) one point with the interval's
    highest held peaks (dB), its deepest reduction and its highest short-term loudness goes into
    the FIFO; a full FIFO drops the point but the interval still starts over.

    The output is measured on the input's basis: with True Peak on, the engine's input level is
    the peak of its oversampled signal, so the output goes through an oversampler of the same
    factor and design and is read the same way (largestPerHostSample). A signal that passes the
    limiter unchanged then reads the same on both, and the screen's cut band lights only where
    the limiter lowered the peak. With True Peak off both are sample peaks.

    Audio thread only (prepare() while the host is not processing). push() and
    publishGainReduction() are real-time safe: no allocation, lock or wait.
*/
class MeterFeed
{
public:
    static constexpr double pointsPerSecond = 120.0;
    static constexpr double peakDecaySeconds = 0.07;

    /** Samples per point and the peak followers' decay for a host rate; sizes the output's
        oversampler and peaks for chunks of up to maxBlock samples (allocates); clears the
        counters, maxima and held peaks (short-term maximum -120). */
    void prepare (double sampleRate, int maxBlock);

    /** Feeds one finished chunk.
        @param chunk          the output after dither
        @param numChannels    output channels to look at (at most the chunk's)
        @param inputPeak      per-sample absolute input level after Gain (linear), chunk length
        @param reductionDb    per-sample total gain reduction in dB (0 or negative), chunk length
        @param shortTermLufs  the loudness meter's short-term value read at the start of the chunk
        @param truePeakIndex  the engine's oversampling factor index (0 off, 1 to 4 for 2x to 16x),
                              which its input level was measured at
        @param fifo           where finished points go
    */
    void push (const juce::AudioBuffer<float>& chunk, int numChannels, const float* inputPeak, const float* reductionDb,
               float shortTermLufs, int truePeakIndex, MeterFifo& fifo) noexcept;

    /** Publishes a chunk's deepest reduction (dB, 0 or negative): stores it in `value` (relaxed)
        and lowers `hold` to it by a compare-and-swap minimum. The reader takes the hold with an
        exchange against 0. */
    static void publishGainReduction (float deepestDb, std::atomic<float>& value, std::atomic<float>& hold) noexcept;

    int decimation = 400; ///< samples per point
    int counter = 0;
    float inputMax = 0.0f;     ///< linear, since the last point
    float outputMax = 0.0f;    ///< linear, since the last point
    float reductionMin = 0.0f; ///< dB, deepest since the last point
    float shortTermMax = MeterPoint::silenceDb;
    float heldInput = 0.0f; ///< linear peak followers
    float heldOutput = 0.0f;
    float peakDecay = 0.999f; ///< per-sample decay factor of the followers

private:
    /** Fills outputPeak with the chunk's peaks on the input's basis. */
    void measureOutputPeaks (const juce::AudioBuffer<float>& chunk, int numChannels, int truePeakIndex) noexcept;

    Oversampler outputOversampler; ///< upsamples the output only; the audio never passes it
    std::vector<float> outputPeak; ///< per host sample of the chunk (linear)
};
} // namespace tarvo
