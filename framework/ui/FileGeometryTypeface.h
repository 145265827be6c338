#pragma once

#include "framework/ui/FontFileMetrics.h"

#include <juce_graphics/juce_graphics.h>

namespace varnel
{
/** An embedded face drawn at the geometry its font file defines, whatever the platform's font code
    makes of it: a font height of 1 spans the file's hhea ascender to descender, as JUCE's Linux
    code draws every face.

    JUCE 7.0.5 on Windows (GDI) scales glyphs by the OS/2 win ascent plus descent instead. For
    most faces the two differ by a few per cent (Inter by 15 %), for the brand faces by a factor of
    2.5, so the header's word mark drew at 40 % of its size. This typeface takes each glyph's
    outline and advance from the platform's typeface and rescales them by the measured ratio.

    Message thread only (glyphs are added on first use, like any JUCE custom typeface). */
class FileGeometryTypeface : public juce::CustomTypeface
{
public:
    /** The platform's typeface when it already draws the file's geometry (Linux), else one of
        these around it. Null stays null. */
    static juce::Typeface::Ptr forEmbeddedFont (juce::Typeface::Ptr platformTypeface, const void* fontData,
                                                std::size_t fontDataSize);

    /** How much larger the file's geometry is than the platform's at the same height: the
        reference glyph's advance in font units over the platform's advance times the line height.
        1 when the platform already follows the file; 0 when it cannot be measured. */
    static float measureScale (juce::Typeface& platformTypeface, const FontFileMetrics& metrics);

    FileGeometryTypeface (juce::Typeface::Ptr platformTypeface, const FontFileMetrics& metrics, float scale);

    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    juce::Typeface::Ptr platform;
    float scale;
};
} // namespace varnel
