#pragma once

#include <juce_core/juce_core.h>

namespace tarvo
{
/** The gain-reduction readout's value: the deepest reduction seen, held for 1.5 s, then falling
    by 20 dB per second towards the present reduction; its text changes at most every tenth of a
    dB ("0.0" below 0.05 dB, else "-x.y" with the true minus).

    Host-free: the screen hands it the engine's reductions and the frame step, so tests drive it
    with synthetic times. Message thread only; builds a text only when the tenths change. */
class GainReductionReadout
{
public:
    /** One frame `dt` seconds long: `currentDb` and `heldDb` are the engine's present and held
        reductions (0 or negative). Returns whether the text changed. */
    bool update (float currentDb, float heldDb, double dt);

    /** Clears the hold: shows 0.0 again. */
    void reset();

    /** The shown reduction in dB (0 or positive: the depth). */
    float getShownDb() const noexcept { return shownDb; }
    const juce::String& getText() const noexcept { return text; }

private:
    float shownDb = 0.0f;
    double holdTimer = 0.0;
    int shownTenths = 0; ///< shownDb in tenths of a dB as last written into text
    juce::String text { "0.0" };
};
} // namespace tarvo
