/*
 * Compares the platform's rendering of an embedded font with the geometry in the font file and
 * wraps the typeface in a rescaling one where the two differ. The wrapper holds on to the platform
 * typeface and fetches glyphs from it on demand, multiplying outline and advance by one scale
 * fixed at construction. When the file cannot be read or the scale cannot be measured, the caller
 * gets the platform's typeface unchanged.
 */
#include "framework/ui/FileGeometryTypeface.h"

#include <cmath>

namespace varnel
{
namespace
{
    // Letters every embedded face has, tried in order to measure the platform's scale.
    constexpr juce::juce_wchar referenceCharacters[] = { 'H', 'n', 'o', '0' };

    // Below this the platform follows the file (float rounding only) and its typeface is kept.
    constexpr float sameGeometryTolerance = 1.0e-3f;
} // namespace

float FileGeometryTypeface::measureScale (juce::Typeface& platformTypeface, const FontFileMetrics& metrics)
{
    // A character is passed over when the file or the platform gives it no positive advance; the
    // first one both can measure decides the scale.
    for (const auto c : referenceCharacters)
    {
        const auto advance = metrics.advanceOf (metrics.glyphFor ((std::uint32_t) c));
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        platformTypeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        if (advance <= 0 || offsets.size() < 2 || offsets[1] <= 0.0f)
            continue;

        // Platform advances are fractions of the font height, so they are multiplied up to font
        // units: 1400 / (0.28 * 2000) gives 2.5.
        return (float) advance / (offsets[1] * (float) metrics.lineHeight());
    }
    return 0.0f;
}

juce::Typeface::Ptr FileGeometryTypeface::forEmbeddedFont (juce::Typeface::Ptr platformTypeface, const void* fontData,
                                                           std::size_t fontDataSize)
{
    if (platformTypeface == nullptr)
        return platformTypeface;

    const auto metrics = FontFileMetrics::read (fontData, fontDataSize);
    if (! metrics.has_value())
        return platformTypeface;

    const auto scale = measureScale (*platformTypeface, *metrics);
    if (scale <= 0.0f || std::abs (scale - 1.0f) < sameGeometryTolerance)
        return platformTypeface;

    return new FileGeometryTypeface (platformTypeface, *metrics, scale);
}

FileGeometryTypeface::FileGeometryTypeface (juce::Typeface::Ptr platformTypeface, const FontFileMetrics& metrics,
                                            float geometryScale)
    : platform (std::move (platformTypeface)), scale (geometryScale)
{
    // Named as the file names itself (as Linux reports it), not as the platform does (Windows: the
    // full name and no style).
    const auto family = juce::String::fromUTF8 (metrics.familyName.c_str());
    const auto style = juce::String::fromUTF8 (metrics.styleName.c_str());
    // The ascent is a fraction of the line height: 1500 over 2000 gives 0.75.
    setCharacteristics (family.isNotEmpty() ? family : platform->getName(),
                        family.isNotEmpty() ? style : platform->getStyle(),
                        (float) metrics.ascender / (float) metrics.lineHeight(), 0);
}

bool FileGeometryTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    platform->getGlyphPositions (juce::String::charToString (character), glyphs, offsets);
    // The second offset is where the first glyph ends, which is its advance.
    if (glyphs.isEmpty() || glyphs[0] < 0 || offsets.size() < 2)
        return false;

    juce::Path outline;
    platform->getOutlineForGlyph (glyphs[0], outline);
    // Outline and advance need the same factor, or letters would overlap or drift apart.
    outline.applyTransform (juce::AffineTransform::scale (scale));
    addGlyph (character, outline, offsets[1] * scale);
    return true;
}
} // namespace varnel
