#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace varnel
{
/** The floor of every level in dB: what silence reads, and what a meter publishes for "no value". */
inline constexpr float floorDb = -120.0f;

/** A linear gain or level in dB (20 log10), at least floorDb; 0, negatives and NaN give floorDb.
    Real-time safe. */
inline float gainToDb (float gain) noexcept { return juce::Decibels::gainToDecibels (gain, floorDb); }
} // namespace varnel
