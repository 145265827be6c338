/*
 * Checks two lookups by a product's short name, its kind and its glyph, and their fallbacks for an
 * unknown name: the name itself for the kind, the maker's mark for the glyph.
 */
#include "framework/ui/ProductFamily.h"

#include <gtest/gtest.h>

TEST (ProductFamily, TheCatalogueNamesTheLimiterAndReturnsUnknownNamesUnchanged)
{
    struct Case
    {
        const char* shortName;
        const char* kind;
    };
    // The kind lookup is case-sensitive, so "tarvo" comes back unchanged, while the glyph lookup
    // below ignores case.
    const Case cases[] = { { "Tarvo", "Limiter" }, { "tarvo", "tarvo" }, { "Zed", "Zed" }, { "", "" } };
    for (const auto& c : cases)
        EXPECT_EQ (varnel::familyCatalogue (c.shortName), c.kind) << c.shortName;
}

TEST (ProductFamily, TheLimiterHasItsOwnGlyphOnTheIconGridAndOtherNamesGetTheMakersMark)
{
    const auto glyph = varnel::productGlyph ("Tarvo");
    EXPECT_TRUE (glyph == varnel::productGlyph ("TARVO")) << "looked up by the lower-cased name";
    EXPECT_FALSE (glyph == varnel::makerMark());
    EXPECT_TRUE (varnel::productGlyph ("Zed") == varnel::makerMark());

    const juce::Rectangle<float> grid (0.0f, 0.0f, 24.0f, 24.0f);
    EXPECT_TRUE (grid.contains (glyph.getBounds()));
    EXPECT_TRUE (grid.contains (varnel::makerMark().getBounds()));
    // The ceiling line runs above every peak of the waveform.
    EXPECT_FLOAT_EQ (glyph.getBounds().getY(), 4.0f);
}
