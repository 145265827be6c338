/*
 * Checks, mostly from a table of inputs and expected results, how labels are lower-cased for
 * display word by word while acronyms and units keep their capitals.
 */
#include "framework/ui/DisplayCase.h"

#include <gtest/gtest.h>

namespace
{
struct DisplayCaseCase
{
    const char* input;
    const char* expected;
};

TEST (DisplayCase, LowerCasesWordsButKeepsAcronymsUnitsAndEverySpace)
{
    // Short words in capitals such as "LUFS" stay, while "LOOKAHEAD" is lower-cased. Units match
    // by exact spelling: "dB" is kept as a unit, but "Db" is an ordinary word and becomes "db".
    const DisplayCaseCase cases[] = {
        { "Gain Reduction", "gain reduction" },
        { "LUFS Target", "LUFS target" },
        { "A/B", "A/B" },
        { "LOOKAHEAD", "lookahead" },
        { "ATTACK", "attack" }, // five letters is no acronym
        { "TP", "TP" },
        { "24-bit", "24-bit" },
        { "kHz", "kHz" },
        { "dB", "dB" },
        { "dBTP", "dBTP" },
        { "LU", "LU" },
        { "Hz", "Hz" },
        { "DB", "DB" }, // upper-case letters: an acronym, not the unit
        { "Db", "db" },
        { "KHZ", "KHZ" },
        { "-12", "-12" },             // no letters: not an acronym, lower-casing changes nothing
        { "Gain  Out", "gain  out" }, // two spaces stay two spaces
        { " Lead", " lead" },
        { "Trail ", "trail " },
        { "", "" },
        { "Ceiling -1.0 dB", "ceiling -1.0 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (varnel::toDisplayCase (juce::String::fromUTF8 (c.input)), juce::String::fromUTF8 (c.expected))
            << "input \"" << c.input << "\"";
}

TEST (DisplayCase, AppendDisplayWordAppendsOneWordToWhatIsThere)
{
    // The function adds no separator: the space after "x" is already there, and the two appended
    // words run together.
    juce::String out ("x ");
    varnel::appendDisplayWord (out, "Release");
    varnel::appendDisplayWord (out, "ISP");
    EXPECT_EQ (out, "x releaseISP");
}
} // namespace
