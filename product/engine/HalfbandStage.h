#pragma once

#include "product/engine/Float4.h"

#include <vector>

namespace tarvo
{
/** Broadcast packing of a half-band FIR (4K + 3 taps, centre tap at 2K + 1, odd taps otherwise 0):
    packed[j] holds tap 2j in all four lanes for j = 0..K, centre the centre tap. Allocates. */
void packBroadcast (const std::vector<float>& coefficients, std::vector<Float4>& packed, Float4& centre);

/** One factor-2 step of the oversampler between a rate r and 2r, for up to two channels: a
    half-band interpolator (zero-stuffing, gain 2) and a half-band decimator (gain 1), both
    polyphase and linear phase.

    Glossary: K = halfTaps, the filter has 4K + 3 taps; h = the designer's coefficients; the
    histories keep the last 2K + 1 (and, for the decimator's odd phase, K + 1) inputs between calls.

    design() and prepare() allocate; interpolate(), decimate() and reset() are real-time safe for
    blocks up to the prepared capacity. A default-constructed stage is empty.
*/
class HalfbandStage
{
public:
    static constexpr int maxChannels = 2;

    HalfbandStage() = default;
    HalfbandStage (const HalfbandStage& other);
    HalfbandStage& operator= (const HalfbandStage& other);
    HalfbandStage (HalfbandStage&&) noexcept = default;
    HalfbandStage& operator= (HalfbandStage&&) noexcept = default;

    /** Designs both filters with juce::dsp::FilterDesign (equiripple half-band, -90 dB): transition
        widths 0.1 (up) and 0.12 (down), halved for stage 0, which sits next to the audio band. */
    void design (int stageIndex);

    /** Sizes the buffers for up to `capacity` (at least 1) lower-rate samples per call and zeroes them. */
    void prepare (int capacity);

    /** Zeroes the histories and outputs. */
    void reset() noexcept;

    /** Upsamples n lower-rate samples of `input` into 2n samples of this channel's `output`. */
    void interpolate (int channel, const float* input, int n) noexcept;

    /** Decimates the first 2n samples of this channel's `output` into n samples at `destination`. */
    void decimate (int channel, float* destination, int n) noexcept;

    /** Capacity in lower-rate samples (0 when not prepared). */
    int getCapacity() const noexcept { return (int) output[0].size() / 2; }

    int orderUp = 0;
    int orderDown = 0;
    int halfTapsUp = 0;
    int halfTapsDown = 0;
    std::vector<float> coefficientsUp;
    std::vector<float> coefficientsDown;
    std::vector<Float4> packedUp;
    std::vector<Float4> packedDown;
    Float4 centreUp = Float4::expand (0.0f);
    Float4 centreDown = Float4::expand (0.0f);

    std::vector<float> upHistory[maxChannels];
    std::vector<float> downEven[maxChannels];
    std::vector<float> downOdd[maxChannels];
    /** The upper-rate signal: written by interpolate(), read by decimate(), processed in place in between. */
    std::vector<float> output[maxChannels];
    /** output[c].data() for each channel, as the channel list of an audio block. */
    float* outputPointers[maxChannels] = { nullptr, nullptr };

private:
    void pointAtOwnOutput() noexcept;
    int interpolateSixteen (const float* history, float* out, int n) noexcept;
    int decimateSixteen (const float* even, const float* odd, float* destination, int n) noexcept;
};
} // namespace tarvo
