/*
 * Maps a product's short name to its kind and builds the outlines of its glyph and of the maker's
 * mark. The paths share one icon grid, and makerMark doubles as the fallback for a name without
 * its own glyph, so productGlyph has a path to return for any name.
 */
#include "framework/ui/ProductFamily.h"

#include "framework/ui/Icons.h"

#include <map>

namespace varnel
{
namespace
{
    constexpr float markCentre = 12.0f;
    constexpr float markRadius = 9.5f;

    const std::map<juce::String, juce::String>& catalogue()
    {
        static const std::map<juce::String, juce::String> kinds { { "Tarvo", "Limiter" } };
        return kinds;
    }

    // A ceiling line over a waveform whose peaks stop just below it.
    juce::Path limiterGlyph()
    {
        juce::Path path;
        addPolyline (path, { { 2.5f, 4.0f }, { 21.5f, 4.0f } });
        addPolyline (path, { { 3.0f, 15.0f },
                             { 5.5f, 9.0f },
                             { 8.0f, 18.0f },
                             { 10.5f, 6.8f },
                             { 13.0f, 19.0f },
                             { 15.5f, 6.8f },
                             { 18.0f, 15.5f },
                             { 21.0f, 10.0f } });
        return path;
    }
} // namespace

juce::String familyCatalogue (const juce::String& shortName)
{
    const auto& kinds = catalogue();
    const auto found = kinds.find (shortName);
    return found != kinds.end() ? found->second : shortName;
}

juce::Path productGlyph (const juce::String& shortName)
{
    // Case is ignored here but not in familyCatalogue: "TARVO" gets the limiter glyph, while its
    // kind comes back unchanged as "TARVO".
    if (shortName.toLowerCase() == "tarvo")
        return limiterGlyph();

    return makerMark();
}

juce::Path makerMark()
{
    juce::Path path;
    // Centre 12 and radius 9.5 make the ring span 2.5 to 21.5, a margin of 2.5 units on the
    // 24-unit grid.
    path.addCentredArc (markCentre, markCentre, markRadius, markRadius, 0.0f, 0.0f, juce::MathConstants<float>::twoPi,
                        true);
    addPolyline (path, { { 9.5f, 17.0f }, { 9.5f, 7.5f }, { 15.5f, 7.5f } });
    addPolyline (path, { { 9.5f, 12.0f }, { 14.0f, 12.0f } });
    return path;
}
} // namespace varnel
