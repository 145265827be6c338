// The plate's compact dropdown painting, read back through a recording context.
#include "framework/ui/Fonts.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/ChoiceAttachment.h"
#include "product/editor/CompactDropdown.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/RecordingContext.h"
#include "tests/framework/ui/InterfaceDriver.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

namespace
{
// A dropdown bound to the processor's oversampling parameter is painted into a recording context,
// and the tests look up the drawn glyphs and shapes by their exact colour. Because opacity is part
// of that colour, a lookup checks the drawing and its alpha together. The fixture applies the skin
// and fixes the size at 46 by 24, on which the expected coordinates depend. Each test first sets
// the parameter or the mouse state, then calls record() and inspects what it returns.
const juce::Colour pearl { 0xFFEEEEF1 };
const juce::Colour pearlBright { 0xFFF4F4F7 };

struct CompactDropdownTest : ::testing::Test
{
    // Declared first, so it is constructed before the constructor body applies the skin and
    // destroyed after the other members.
    halvex::test::ScopedPalette restore;
    tarvo::TarvoProcessor processor;
    tarvo::CompactDropdown dropdown;
    // Holds references to the dropdown and the processor's parameter, so it must stay declared
    // after both: members are destroyed in reverse order.
    varnel::tessel::ChoiceAttachment attachment { dropdown, *processor.oversampling, nullptr, {} };

    CompactDropdownTest()
    {
        varnel::Accent accent {};
        varnel::applySkin (varnel::Skin::blackGlass, accent);
        dropdown.textSize = 11.5f;
        dropdown.setSize (46, 24);
    }

    std::unique_ptr<halvex::test::RecordingContext> record()
    {
        // One image serves every call and is not cleared between them; the assertions read the
        // context's recorded calls, not these pixels.
        static juce::Image image (juce::Image::ARGB, 100, 40, true);
        auto context = std::make_unique<halvex::test::RecordingContext> (image);
        juce::Graphics g (*context);
        dropdown.paint (g);
        return context;
    }
};
} // namespace

TEST_F (CompactDropdownTest, ShowsTheChoiceInCapitalsLeftAlignedAtItsTextSize)
{
    // The host-facing setter takes a value from 0 to 1, so choice 4 is normalised first. The
    // attachment carries it to the dropdown, which should then read 16X.
    processor.oversampling->setValueNotifyingHost (processor.oversampling->convertTo0to1 (4.0f));
    const auto recording = record();

    const auto text = recording->glyphsOf (pearlBright.withAlpha (0.95f));
    juce::Array<int> expected;
    juce::Array<float> offsets;
    const auto font = varnel::fonts::condensed (12.5f, 3, true);
    font.getGlyphPositions ("16X", expected, offsets);
    // A fatal check, because the loop below indexes both lists and front() needs at least one
    // glyph.
    ASSERT_EQ ((int) text.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (text[(size_t) i]->glyph, expected[i]);

    // 11.5 is raised to 12.5; the text starts at the content's left edge, 1 + 5.6 px in.
    EXPECT_FLOAT_EQ (text.front()->font.getHeight(), 12.5f * 1.355f);
    // 6.6 px lands on the whole pixel 7.
    EXPECT_FLOAT_EQ (text.front()->origin.x, 7.0f);
}

TEST_F (CompactDropdownTest, TheChevronSitsAtTheRightEndOfTheContent)
{
    const auto recording = record();
    const auto chevron = recording->shapesOf (pearl.withAlpha (0.8f * 0.95f));
    ASSERT_EQ (chevron.size(), 1u);

    // Content: 6.6 to 6.6 + 32.8; the 8 px square ends there, centred on the height.
    const auto bounds = chevron.front()->path.getBounds();
    // The content ends at 39.4, so the centre of the 8 px square is expected at 35.4.
    EXPECT_NEAR (bounds.getCentreX(), 6.6f + 32.8f - 4.0f, 0.05f);
    EXPECT_NEAR (bounds.getCentreY(), 12.0f, 0.6f);
    // A 12-unit-wide path on a 24-unit grid in 8 px, with its round-capped stroke.
    EXPECT_NEAR (bounds.getWidth(), 4.0f + 1.6f, 0.3f);
}

TEST_F (CompactDropdownTest, HoverBrightensAndDisablingDimsTheText)
{
    struct Case
    {
        bool hover, enabled;
        float alpha;
    };

    // The last case is hovered and disabled at once: the disabled 0.4 must win over the hover's
    // 1.0. One dropdown runs through all cases, so each sets both states afresh.
    for (const auto& c : { Case { false, true, 0.95f }, Case { true, true, 1.0f }, Case { true, false, 0.4f } })
    {
        dropdown.setEnabled (c.enabled);
        if (c.hover)
            dropdown.mouseEnter (halvex::test::mouseEventAt (dropdown, { 10.0f, 10.0f }));
        else
            dropdown.mouseExit (halvex::test::mouseEventAt (dropdown, { 10.0f, 10.0f }));

        const auto recording = record();
        EXPECT_FALSE (recording->glyphsOf (pearlBright.withAlpha (c.alpha)).empty()) << c.alpha;
        // The chevron keeps 0.8 of the text's alpha in each state: 0.76, 0.8 and 0.32.
        EXPECT_EQ (recording->shapesOf (pearl.withAlpha (0.8f * c.alpha)).size(), 1u) << c.alpha;
    }
}
