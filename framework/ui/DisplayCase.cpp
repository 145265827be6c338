/*
 * Rewrites text word by word, copying acronyms and known units as they are and lower-casing the
 * rest. A single pass gathers characters until a space, then hands the word on and starts afresh.
 */
#include "framework/ui/DisplayCase.h"

namespace varnel
{
namespace
{
    constexpr int maximumAcronymLetters = 4;

    bool isAsciiLetter (juce::juce_wchar c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    // Only ASCII letters are counted, so "A/B" passes as two capitals, while "123" has no letters
    // and fails.
    bool isAcronym (const juce::String& word)
    {
        juce::String letters;
        for (auto p = word.getCharPointer(); ! p.isEmpty(); ++p)
            if (isAsciiLetter (*p))
                letters += *p;

        return letters.isNotEmpty() && letters == letters.toUpperCase() && letters.length() <= maximumAcronymLetters;
    }

    bool isUnit (const juce::String& word)
    {
        static const char* const units[] = { "dB", "Hz", "kHz", "dBTP", "LUFS", "LU" };
        for (auto* unit : units)
            if (word == unit)
                return true;

        return false;
    }
} // namespace

void appendDisplayWord (juce::String& output, const juce::String& word)
{
    if (isAcronym (word) || isUnit (word))
        output += word;
    else
        output += word.toLowerCase();
}

juce::String toDisplayCase (const juce::String& text)
{
    juce::String output, word;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == ' ')
        {
            appendDisplayWord (output, word);
            output += ' ';
            word.clear();
        }
        else
        {
            word += c;
        }
    }

    // The last word has no space after it to trigger the append; an empty one adds nothing.
    appendDisplayWord (output, word);
    return output;
}
} // namespace varnel
