#pragma once

#include <juce_graphics/juce_graphics.h>

/** The maker's product family: what kind of product a short name stands for, its glyph and the
    maker's mark. Message thread only; each call allocates. */
namespace varnel
{
/** The kind of product for a short name ("Tarvo" gives "Limiter"); exact, case-sensitive keys.
    A name that is not in the catalogue is returned unchanged. */
juce::String familyCatalogue (const juce::String& shortName);

/** The product's glyph on the 24-unit icon grid, looked up by the lower-cased short name; the
    maker's mark for a product without a glyph of its own. */
juce::Path productGlyph (const juce::String& shortName);

/** The maker's mark on the 24-unit icon grid: a ring around a letter F. */
juce::Path makerMark();
} // namespace varnel
