// The plate's compact segment switch painting, read back through a recording context.
#include "framework/ui/Palette.h"
#include "product/editor/CompactSegments.h"
#include "tests/framework/ui/RecordingContext.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

namespace
{
// Each of the four segments is selected in turn, the switch is painted into a recording context,
// and the raised key and the labels are found by fill and colour. The key's position, size and
// gradient are compared with a layout worked out from the 75 by 20 size set in the fixture, so
// changing that size means changing the expected numbers too. Selection goes straight to the
// component, with no processor or parameter involved.
const juce::Colour selectedLabel { 0xFF1C1C20 };
const juce::Colour restingLabel { 0xFFC8C8D0 };

struct CompactSegmentsTest : ::testing::Test
{
    // Comes before the segments so that it outlives them, and exists before the constructor body
    // changes the skin.
    halvex::test::ScopedPalette restore;
    tarvo::CompactSegments segments { { "OFF", "24", "16", "NS" }, "Dither" };

    CompactSegmentsTest()
    {
        varnel::Accent accent {};
        varnel::applySkin (varnel::Skin::blackGlass, accent);
        segments.setSize (75, 20);
    }

    std::unique_ptr<halvex::test::RecordingContext> record()
    {
        static juce::Image image (juce::Image::ARGB, 100, 40, true);
        auto context = std::make_unique<halvex::test::RecordingContext> (image);
        // Only wraps the context by reference, so the context can be handed to the caller once
        // this local is gone.
        juce::Graphics g (*context);
        segments.paint (g);
        return context;
    }
};
} // namespace

TEST_F (CompactSegmentsTest, TheSelectedSegmentIsARaisedKeyWithADarkLabel)
{
    // Four segments of (75 - 2 - 4.8) / 4 px between 3.4 px insets.
    const auto width = (75.0f - 2.0f - 4.8f) / 4.0f;

    for (int selected = 0; selected < 4; ++selected)
    {
        segments.setIndexWithoutNotification (selected);
        const auto recording = record();

        // Points into the recording's own shapes, so it is valid only while this pass's recording
        // lives.
        const halvex::test::RecordingContext::Shape* key = nullptr;
        // The key is recognised by a gradient that starts in pure white; if several shapes
        // matched, the last one drawn would be taken.
        for (const auto& s : recording->shapes)
            if (s.fill.isGradient() && s.fill.gradient->getColour (0) == juce::Colours::white)
                key = &s;
        ASSERT_NE (key, nullptr);

        const auto bounds = key->path.getBounds();
        // Each segment is 68.2 / 4 = 17.05 px wide, so the key for index 2 starts at 3.4 + 34.1 =
        // 37.5.
        EXPECT_NEAR (bounds.getX(), 3.4f + (float) selected * width, 1.0e-3f);
        EXPECT_NEAR (bounds.getY(), 3.4f, 1.0e-3f);
        EXPECT_NEAR (bounds.getWidth(), width, 1.0e-3f);
        EXPECT_NEAR (bounds.getHeight(), 20.0f - 2.0f - 4.8f, 1.0e-3f);
        EXPECT_EQ (key->fill.gradient->getColour (key->fill.gradient->getNumColours() - 1), juce::Colour (0xFFB3B3BA));

        const auto dark = recording->glyphsOf (selectedLabel);
        ASSERT_FALSE (dark.empty());
        // Only glyph origins are compared, so this shows that the label's letters start within the
        // key, not that their full widths fit.
        EXPECT_GE (dark.front()->origin.x, bounds.getX());
        EXPECT_LE (dark.back()->origin.x, bounds.getRight());
        EXPECT_EQ (dark.front()->font.getHeight(), 10.0f * 1.355f);
        EXPECT_EQ (dark.front()->font.getExtraKerningFactor(), 0.0f);

        // The other three labels: eight letters in all, less the selected one's.
        const int letters[] = { 3, 2, 2, 2 };
        // The labels have 3 + 2 + 2 + 2 = 9 letters, so 6 resting glyphs remain when OFF is
        // selected and 7 otherwise.
        EXPECT_EQ ((int) recording->glyphsOf (restingLabel.withAlpha (0.8f)).size(), 9 - letters[selected]);
    }
}
