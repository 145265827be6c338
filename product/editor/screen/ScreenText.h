#pragma once

#include <juce_core/juce_core.h>

/** Number texts of the meter screen. The screen writes negative numbers with the true minus sign
    (U+2212); only "-inf" and the missing-value dash keep the hyphen. Message thread only (they
    allocate). */
namespace tarvo
{
/** Loudness at or below this shows as a missing value. */
inline constexpr float loudnessFloorLufs = -70.0f;

/** The text with every "-" replaced by the minus sign U+2212. */
juce::String withTrueMinus (const juce::String& text);

/** A value with one decimal, magnitudes under 0.05 shown as 0 (so never "-0.0"); hyphen minus. */
juce::String oneDecimal (float value);

/** A tick label of the gain-reduction lane: the depth with a true minus, whole numbers without
    decimals ("−6"), others with one ("−1.5"). */
juce::String formatLaneTick (float depthDb);

/** A loudness readout: "-" at or below -70 LUFS, else one decimal with the true minus sign. */
juce::String formatLoudness (float lufs);
} // namespace tarvo
