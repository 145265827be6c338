/*
 * Turns the engine's reductions into a steady readout: a deeper value is taken at once, a
 * shallower one waits out the hold and then falls, and the text is rebuilt only when its rounded
 * tenths differ.
 */
#include "product/editor/screen/GainReductionReadout.h"

#include "product/editor/screen/ScreenText.h"

#include <cmath>

namespace tarvo
{
namespace
{
    constexpr float holdSeconds = 1.5f;
    constexpr float fallDbPerSecond = 20.0f;
    constexpr float shownAsZeroBelow = 0.05f;
    constexpr float tenthsPerDb = 10.0f;
} // namespace

bool GainReductionReadout::update (float currentDb, float heldDb, double dt)
{
    const auto deepest = -juce::jmin (currentDb, heldDb);

    if (deepest >= shownDb)
    {
        shownDb = deepest;
        holdTimer = 0.0;
    }
    else
    {
        holdTimer += dt;
        // The timer keeps running during the fall, so each later frame falls further; the maximum
        // stops it at the present depth.
        if (holdTimer > holdSeconds)
            shownDb = juce::jmax (shownDb - fallDbPerSecond * (float) dt, deepest);
    }

    // Compare tenths, build the text only when they change.
    const auto tenths = shownDb < shownAsZeroBelow ? 0 : (int) std::floor (shownDb * tenthsPerDb + 0.5f);
    if (tenths == shownTenths)
        return false;

    shownTenths = tenths;
    // A depth of 3.26 dB rounds to 33 tenths and reads -3.3.
    text = tenths == 0 ? juce::String ("0.0") : withTrueMinus ("-" + juce::String (tenths / (double) tenthsPerDb, 1));
    return true;
}

void GainReductionReadout::reset()
{
    shownDb = 0.0f;
    holdTimer = 0.0;
    shownTenths = 0;
    text = "0.0";
}
} // namespace tarvo
