#pragma once

namespace tarvo
{
/** The 8th-order Butterworth low-pass after the soft clipper (four biquads, double precision), for
    two channels at the oversampled rate. It removes what the clipper's bend adds above the audio
    band: cutoff 20 kHz, or 23.5 kHz at host rates above 50 kHz.

    Starts as a pass-through; design() sets the sections and clears the state. design() and all
    processing are real-time safe and allocation free. Audio thread.
*/
class ClipLowpass
{
public:
    static constexpr int numSections = 4;
    static constexpr int maxChannels = 2;

    /** Designs the sections for the rate hostRate x factor (cutoff by the host rate) and clears the
        state. Meant for host rates of at least 40 kHz; where the cutoff is not below the Nyquist
        rate (40 kHz at 1x) the sections pass the signal through. */
    void design (double hostRate, int factor) noexcept;

    /** Filters both channels in place, n samples each; `right` may be null for one channel. */
    void process (float* left, float* right, int n) noexcept;

    /** Filters one sample of one channel with that channel's state (the one-channel path). */
    float processSample (int channel, float x) noexcept;

    /** Zeroes the state; keeps the design. */
    void reset() noexcept;

    /** The cascade's group delay at 0 Hz in oversampled samples, for the cutoff of hostRate at
        oversampledRate (0 where design() passes the signal through). */
    static double groupDelay (double hostRate, double oversampledRate) noexcept;

    /** One biquad, a0 normalised to 1. */
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    /** Transposed direct form II state of one section and channel. */
    struct SectionState
    {
        double z1 = 0.0, z2 = 0.0;
    };

    Section sections[numSections];
    SectionState state[numSections][maxChannels];
};
} // namespace tarvo
