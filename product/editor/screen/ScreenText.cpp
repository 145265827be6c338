/*
 * Turns levels into display strings, with the hyphen swapped for the minus sign as the last step.
 */
#include "product/editor/screen/ScreenText.h"

#include <cmath>

namespace tarvo
{
namespace
{
    constexpr float shownAsZeroBelow = 0.05f;
} // namespace

juce::String withTrueMinus (const juce::String& text)
{
    return text.replace ("-", juce::String::charToString ((juce::juce_wchar) 0x2212));
}

juce::String oneDecimal (float value) { return juce::String (std::abs (value) < shownAsZeroBelow ? 0.0f : value, 1); }

juce::String formatLaneTick (float depthDb)
{
    const auto whole = depthDb == std::floor (depthDb);
    return withTrueMinus ("-" + (whole ? juce::String ((int) depthDb) : juce::String (depthDb, 1)));
}

juce::String formatLoudness (float lufs)
{
    // Returning early skips withTrueMinus, so the dash stays a hyphen. The test sees the unrounded
    // value: -69.96 passes and reads as −70.0.
    if (lufs <= loudnessFloorLufs)
        return "-";

    return withTrueMinus (oneDecimal (lufs));
}
} // namespace tarvo
