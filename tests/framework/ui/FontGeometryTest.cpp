// Every embedded face draws at the geometry its own font file defines, on every platform: a font
// height spans the file's hhea ascender to descender, and advances follow its hmtx table.
#include "framework/ui/FileGeometryTypeface.h"
#include "framework/ui/FontCache.h"
#include "framework/ui/FontFileMetrics.h"

#include <VarnelBinaryData.h>
#include <gtest/gtest.h>

namespace
{
using Face = varnel::FontCache::Face;

// Pairs a face of the cache with the bytes of its font file, so a test can compare what is drawn
// with what the file says. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits or underscores.
struct FaceFile
{
    Face face;
    const char* data;
    int size;
    const char* name;
};

const FaceFile faceFiles[] = {
    { Face::geistRegular, VarnelBinaryData::Geist_400Regular_ttf, VarnelBinaryData::Geist_400Regular_ttfSize,
      "GeistRegular" },
    { Face::geistExtraBold, VarnelBinaryData::Geist_800ExtraBold_ttf, VarnelBinaryData::Geist_800ExtraBold_ttfSize,
      "GeistExtraBold" },
    { Face::condensedMedium, VarnelBinaryData::RobotoCondensed_500Medium_ttf,
      VarnelBinaryData::RobotoCondensed_500Medium_ttfSize, "CondensedMedium" },
    { Face::condensedBold, VarnelBinaryData::RobotoCondensed_700Bold_ttf,
      VarnelBinaryData::RobotoCondensed_700Bold_ttfSize, "CondensedBold" },
    { Face::interRegular, VarnelBinaryData::Inter_400Regular_ttf, VarnelBinaryData::Inter_400Regular_ttfSize,
      "InterRegular" },
    { Face::interBold, VarnelBinaryData::Inter_700Bold_ttf, VarnelBinaryData::Inter_700Bold_ttfSize, "InterBold" },
    { Face::sedgwickAve, VarnelBinaryData::SedgwickAve_400Regular_ttf, VarnelBinaryData::SedgwickAve_400Regular_ttfSize,
      "SedgwickAve" },
    { Face::sedgwickAveDisplay, VarnelBinaryData::SedgwickAveDisplay_400Regular_ttf,
      VarnelBinaryData::SedgwickAveDisplay_400Regular_ttfSize, "SedgwickAveDisplay" },
};

class FontGeometry : public ::testing::TestWithParam<FaceFile>
{
protected:
    // All holders of this pointer share one cache, which lives as long as at least one of them
    // does.
    juce::SharedResourcePointer<varnel::FontCache> cache;
};
} // namespace

TEST_P (FontGeometry, HeightAscentAndAdvancesAreTheFontFilesOwn)
{
    const auto& file = GetParam();
    const auto metrics = varnel::FontFileMetrics::read (file.data, (size_t) file.size);
    ASSERT_TRUE (metrics.has_value());
    const auto typeface = cache->getTypeface (file.face);
    ASSERT_NE (typeface, nullptr);

    constexpr float height = 100.0f;
    const juce::String text ("Halvex Limiter 0123");
    const auto font = juce::Font (typeface).withHeight (height);

    // Adds up the advances in the file's own units, then converts them to pixels: the line height
    // in units corresponds to the font height. In a file with a line of 1249 units, an advance of
    // 500 is 500 * 100 / 1249 = 40.03 px.
    float fileWidth = 0.0f;
    for (auto c : text)
        fileWidth += (float) metrics->advanceOf (metrics->glyphFor ((std::uint32_t) c));
    fileWidth *= height / (float) metrics->lineHeight();

    // The tolerance is relative, 0.2 % of the width, because small errors add up over the whole
    // string.
    EXPECT_NEAR (font.getStringWidthFloat (text), fileWidth, 0.002f * fileWidth);
    EXPECT_NEAR (font.getAscent(), height * (float) metrics->ascender / (float) metrics->lineHeight(), 0.01f);

    // The outline of a capital H stands as tall as the file's own glyph box says (cap height).
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    // Wide limits that hold for different designs, but catch an outline drawn at another scale
    // than its advances, which the width check alone would miss.
    EXPECT_GT (outline.getBounds().getHeight(), 0.4f * height);
    EXPECT_LT (outline.getBounds().getHeight(), 1.0f * height);
}

INSTANTIATE_TEST_SUITE_P (EmbeddedFaces, FontGeometry, ::testing::ValuesIn (faceFiles),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (FontFileMetrics, ReadsTheBrandFacesLineNamesAndLetters)
{
    const auto metrics =
        varnel::FontFileMetrics::read (VarnelBinaryData::SedgwickAveDisplay_400Regular_ttf,
                                       (size_t) VarnelBinaryData::SedgwickAveDisplay_400Regular_ttfSize);
    ASSERT_TRUE (metrics.has_value());
    // The descender is negative because it lies below the baseline, so the line is 937 + 312 =
    // 1249 units. The typeface test below relies on this sum.
    EXPECT_EQ (metrics->ascender, 937);
    EXPECT_EQ (metrics->descender, -312);
    EXPECT_GT (metrics->glyphFor ('H'), 0);
    EXPECT_NE (metrics->glyphFor ('H'), metrics->glyphFor ('a'));
    EXPECT_GT (metrics->advanceOf (metrics->glyphFor ('H')), 0);
    EXPECT_EQ (metrics->glyphFor (0xE000), -1); // private use: not in the face
    EXPECT_EQ (metrics->familyName, "Sedgwick Ave Display");
    EXPECT_EQ (metrics->styleName, "Regular");

    const auto condensed = varnel::FontFileMetrics::read (VarnelBinaryData::RobotoCondensed_500Medium_ttf,
                                                          (size_t) VarnelBinaryData::RobotoCondensed_500Medium_ttfSize);
    ASSERT_TRUE (condensed.has_value());
    EXPECT_EQ (condensed->familyName, "Roboto Condensed"); // the typographic family, without the weight
    EXPECT_EQ (condensed->styleName, "Medium");

    // Neither input is a complete font. The second begins like one, but 40 bytes hold only the
    // 12-byte header, one 16-byte table record and part of the next, so reading must stop at the
    // given size and return nothing.
    EXPECT_FALSE (varnel::FontFileMetrics::read ("not a font", 10).has_value());
    EXPECT_FALSE (varnel::FontFileMetrics::read (VarnelBinaryData::SedgwickAveDisplay_400Regular_ttf, 40).has_value());
}

// Windows' font code measures these faces by their OS/2 win metrics, 2.5 times the line the file
// defines: without correction the header's word mark drew at 40 % of its size.
TEST (FileGeometryTypeface, ABrandFaceMeasuredByItsWinMetricsIsScaledBackToItsLine)
{
    // The holder owns the typeface by reference count. The raw pointer is kept only to reach the
    // CustomTypeface methods and must not be deleted.
    auto* winMeasured = new juce::CustomTypeface();
    juce::Typeface::Ptr holder (winMeasured);
    const auto metrics =
        varnel::FontFileMetrics::read (VarnelBinaryData::SedgwickAveDisplay_400Regular_ttf,
                                       (size_t) VarnelBinaryData::SedgwickAveDisplay_400Regular_ttfSize);
    ASSERT_TRUE (metrics.has_value());
    // The win ascent and descent add up to 3106 units, against 1249 in the file's own line. The
    // scale to be found is therefore 3106 / 1249 = 2.487.
    constexpr float winLine = 2555.0f + 551.0f;
    juce::Path box;
    // Typeface outlines are in units of the font height with y pointing down, so this box stands
    // on the baseline and reaches half the height up.
    box.addRectangle (0.0f, -0.5f, 0.3f, 0.5f);
    winMeasured->setCharacteristics ("Sedgwick", "Regular", 2555.0f / winLine, 0);
    // Dividing by the win line makes each advance about 0.402 of its proper size, just as when the
    // face is measured by the wrong line. Only these four characters have glyphs here.
    for (auto c : { 'H', 'n', 'o', '0' })
        winMeasured->addGlyph (c, box, (float) metrics->advanceOf (metrics->glyphFor ((std::uint32_t) c)) / winLine);

    EXPECT_NEAR (varnel::FileGeometryTypeface::measureScale (*winMeasured, *metrics), winLine / 1249.0f, 1.0e-3f);

    // Given the scale as a number, so the checks below don't depend on what measureScale returns.
    juce::Typeface::Ptr corrected = new varnel::FileGeometryTypeface (holder, *metrics, winLine / 1249.0f);
    const auto font = juce::Font (corrected).withHeight (31.0f);
    EXPECT_NEAR (font.getStringWidthFloat ("H"), 31.0f * (float) metrics->advanceOf (metrics->glyphFor ('H')) / 1249.0f,
                 0.01f);
    // The ascent has to come from the file, 31 * 937 / 1249 = 23.26. Scaling the win ascent of
    // 2555 / 3106 would give a different baseline.
    EXPECT_NEAR (font.getAscent(), 31.0f * 937.0f / 1249.0f, 0.01f);
    juce::Path outline;
    // A CustomTypeface uses the character code as its glyph number, so 'H' can be passed directly.
    // The box 0.3 wide must come back as 0.3 * 2.487 = 0.746: outlines are scaled like the
    // advances.
    corrected->getOutlineForGlyph ('H', outline);
    EXPECT_NEAR (outline.getBounds().getWidth(), 0.3f * winLine / 1249.0f, 1.0e-4f);
}
