#pragma once

#include <juce_core/juce_core.h>

namespace varnel
{
/** Returns `text` with every space-separated word in display case (lower case, except acronyms
    and units). Every space of the input is kept, consecutive ones included. */
juce::String toDisplayCase (const juce::String& text);

/** Appends one word in display case: unchanged when it is an acronym (1 to 4 ASCII letters, all
    upper case) or one of the units dB, Hz, kHz, dBTP, LUFS, LU; lower-cased otherwise. */
void appendDisplayWord (juce::String& output, const juce::String& word);
} // namespace varnel
