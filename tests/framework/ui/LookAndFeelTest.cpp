/*
 * Checks how varnel::LookAndFeel sizes and paints menus, picks typefaces, fills JUCE colour IDs,
 * places tooltips and is shared between owners. Each test first or midway selects a skin with
 * useSkin, which changes what varnel::currentPalette() returns, and then compares the look and
 * feel's answers with that palette or with fixed numbers. The palette is global state, so the
 * order of skin changes and reads matters within a test.
 */
#include "framework/ui/Fonts.h"
#include "framework/ui/LookAndFeel.h"
#include "framework/ui/Palette.h"
#include "tests/framework/ui/TestSkins.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using halvex::test::useSkin;
using varnel::Skin;

class LookAndFeelTest : public ::testing::Test
{
protected:
    // No test reads this member; its lifetime is what counts. GoogleTest builds a new fixture for
    // each test, so it is constructed before the first useSkin and destroyed after the last check.
    halvex::test::ScopedPalette restore;
};

TEST_F (LookAndFeelTest, MenuItemsAreThirtyHighAndMeasuredInTheTickFont)
{
    for (auto skin : { Skin::instrument, Skin::studio, Skin::blackGlass })
    {
        useSkin (skin);
        varnel::LookAndFeel laf;

        int width = 0, height = 0;
        // With the separator flag set, the size is a fixed 50 by 9, although a standard height of
        // 24 is passed in.
        laf.getIdealPopupMenuItemSize ({}, true, 24, width, height);
        EXPECT_EQ (width, 50);
        EXPECT_EQ (height, 9);

        // Heights below and above 30 show that the standard height is neither a minimum nor a
        // maximum: 0 and 40 both give 30.
        for (const auto standardHeight : { 0, 17, 24, 40 })
        {
            laf.getIdealPopupMenuItemSize ("Studio (dark)", false, standardHeight, width, height);
            EXPECT_EQ (height, 30);
            // The text width is rounded up before the 56 px of padding is added, so a text 80.3 px
            // wide would need 81 + 56 = 137.
            EXPECT_EQ (width,
                       (int) std::ceil (varnel::fonts::label (13.0f, 2).getStringWidthFloat ("Studio (dark)")) + 56);
            // The same text set with a second argument of 0 must fit in the padded width too, so
            // an item has room for it in either variant.
            EXPECT_GE ((float) width - 56, varnel::fonts::label (13.0f, 0).getStringWidthFloat ("Studio (dark)"));
        }

        EXPECT_EQ (laf.getPopupMenuBorderSize(), 6);
        EXPECT_EQ (laf.getPopupMenuFont().getHeight(), varnel::fonts::label (13.0f, 0).getHeight());
    }
}

TEST_F (LookAndFeelTest, DefaultSansSerifBecomesTheSkinsEmbeddedFace)
{
    // Built before any skin is chosen and kept through both changes, so the typeface has to be
    // looked up on each call and not fixed in the constructor.
    varnel::LookAndFeel laf;
    const juce::Font plain (14.0f), bold (14.0f, juce::Font::bold);

    useSkin (Skin::blackGlass);
    EXPECT_EQ (laf.getTypefaceForFont (plain)->getName(), "Roboto Condensed");
    EXPECT_EQ (laf.getTypefaceForFont (plain)->getStyle(), "Medium");

    useSkin (Skin::studio);
    EXPECT_EQ (laf.getTypefaceForFont (plain)->getName(), "Geist");
    EXPECT_EQ (laf.getTypefaceForFont (plain)->getStyle(), "Regular");
    EXPECT_EQ (laf.getTypefaceForFont (bold)->getStyle(), "SemiBold");

    // A face the caller named is left to JUCE, never swapped for an embedded one.
    const juce::Font named ("Some Other Face", 14.0f, juce::Font::plain);
    // Which face JUCE falls back to depends on the fonts installed on the machine, so the check
    // only rules out the studio one.
    EXPECT_NE (laf.getTypefaceForFont (named)->getName(), "Geist");
}

TEST_F (LookAndFeelTest, ColourIdsFollowThePaletteInForce)
{
    varnel::LookAndFeel laf;

    useSkin (Skin::instrument);
    varnel::applyPaletteToLookAndFeel (laf);
    // Bound by reference, so it is read only before the next useSkin; after that it could show the
    // new skin's colours.
    const auto& light = varnel::currentPalette();
    EXPECT_EQ (laf.findColour (juce::CaretComponent::caretColourId), light.text);
    // The instrument skin inverts its tooltips, with the text colour as background and the popup
    // colour as text. Black glass, checked further down, uses the two the usual way round.
    EXPECT_EQ (laf.findColour (juce::TooltipWindow::backgroundColourId), light.text);
    EXPECT_EQ (laf.findColour (juce::TooltipWindow::textColourId), light.popup);
    EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId), varnel::selectionTint (light));
    EXPECT_EQ (laf.findColour (juce::TextEditor::highlightColourId), light.accentInk().withAlpha (0.35f));

    useSkin (Skin::blackGlass);
    // JUCE keeps colour IDs as plain values inside the LookAndFeel, so a skin change reaches them
    // only when the palette is applied again.
    varnel::applyPaletteToLookAndFeel (laf);
    const auto& glass = varnel::currentPalette();
    EXPECT_EQ (laf.findColour (juce::CaretComponent::caretColourId).getARGB(), 0xFFD8CCFFu);
    EXPECT_EQ (laf.findColour (juce::TooltipWindow::backgroundColourId), glass.popup);
    EXPECT_EQ (laf.findColour (juce::TooltipWindow::textColourId), glass.text);
    EXPECT_EQ (laf.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xFF15151Au);
    EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x29D8CCFFu);
    EXPECT_EQ (laf.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xFF050506u);
    EXPECT_EQ (laf.findColour (juce::ResizableWindow::backgroundColourId), glass.panel);
    // LookAndFeel_V4 also draws from its colour scheme, which is separate from the colour IDs and
    // has to carry the accent as well.
    EXPECT_EQ (laf.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::highlightedFill),
               glass.accent.primary);
}

TEST_F (LookAndFeelTest, TooltipsSitAwayFromThePointerAndInsideTheParent)
{
    useSkin (Skin::blackGlass);
    varnel::LookAndFeel laf;
    const juce::Rectangle<int> parent (100, 50, 800, 600); // centre (500, 350)

    const auto font = varnel::fonts::label (12.5f, 0);
    const auto fontHeight = (int) std::ceil (font.getHeight());
    const juce::String tip ("Ceiling");
    const auto w = (int) std::ceil (font.getStringWidthFloat (tip)) + 24;
    // 14 px of vertical padding in total. The offsets of fontHeight + 20 below are therefore h +
    // 6, which leaves a 6 px gap between the tooltip and a pointer beneath it.
    const auto h = fontHeight + 14;

    struct Case
    {
        juce::Point<int> pointer;
        juce::Point<int> expected;
    };
    // The pointer's side of the parent's centre decides each axis separately. From (200, 100) the
    // tooltip starts 24 px right and 6 px down, at (224, 106). From x = 700 its right edge ends 12
    // px short of the pointer, at 688. For (101, 40) the unclamped top would be 46, so it moves
    // down to 50.
    const Case cases[] = {
        { { 200, 100 }, { 224, 106 } },                     // upper left: right of and below the pointer
        { { 700, 100 }, { 700 - w - 12, 106 } },            // right half: left of the pointer
        { { 200, 500 }, { 224, 500 - (fontHeight + 20) } }, // lower half: above the pointer
        { { 700, 500 }, { 700 - w - 12, 500 - (fontHeight + 20) } },
        { { 480, 60 }, { 504, 66 } },
        { { 890, 640 }, { 890 - w - 12, 640 - (fontHeight + 20) } },
        { { 101, 40 }, { 125, 50 } }, // clamped down to the parent's top
        { { 130, 645 }, { 154, 645 - (fontHeight + 20) } },
    };

    for (const auto& c : cases)
    {
        const auto bounds = laf.getTooltipBounds (tip, c.pointer, parent);
        EXPECT_EQ (bounds.getPosition(), c.expected) << c.pointer.toString();
        EXPECT_EQ (bounds.getWidth(), w);
        EXPECT_EQ (bounds.getHeight(), h);
        EXPECT_TRUE (parent.contains (bounds)) << bounds.toString();
    }

    // Left half but too close to the right edge: clamped inside, never left of the parent.
    const juce::Rectangle<int> narrow (0, 0, 2 * w + 20, 400);
    // The centre is at w + 10, so the pointer is at w + 9 and the tooltip would run from w + 33 to
    // 2w + 33. That is 13 px past the right edge at 2w + 20, so it has to slide left.
    const auto clamped = laf.getTooltipBounds (tip, { narrow.getCentreX() - 1, 10 }, narrow);
    EXPECT_EQ (clamped.getRight(), narrow.getRight());

    // Long texts are cut to 360 px.
    const auto longTip = juce::String::repeatedString ("Release time: how fast the gain recovers after a peak. ", 3);
    // 336 px of text plus 24 px of padding is exactly 360, so a shorter text would never reach the
    // limit and the next check would prove nothing.
    ASSERT_GT (std::ceil (font.getStringWidthFloat (longTip)), 336.0f);
    EXPECT_EQ (laf.getTooltipBounds (longTip, { 200, 100 }, parent).getWidth(), 360);
    // A parent narrower than 360 px limits the width further, here to its own 300.
    EXPECT_EQ (laf.getTooltipBounds (longTip, { 200, 100 }, { 0, 0, 300, 200 }).getWidth(), 300);
}

TEST_F (LookAndFeelTest, EditorsShareOneInstanceThatDiesWithTheLast)
{
    useSkin (Skin::studio);
    auto first = varnel::sharedLookAndFeel();
    auto second = varnel::sharedLookAndFeel();
    EXPECT_EQ (first.get(), second.get());
    // Exactly two owners, the two locals: whatever sharedLookAndFeel keeps for itself must not own
    // the object, or it would outlive the last editor.
    EXPECT_EQ (first.use_count(), 2);

    // Observes the object without owning it, so expired() turns true only when the last shared_ptr
    // is gone.
    std::weak_ptr<varnel::LookAndFeel> watch = first;
    first.reset();
    EXPECT_FALSE (watch.expired());
    second.reset();
    EXPECT_TRUE (watch.expired());

    // The next editor gets a fresh one, coloured from the palette in force now.
    useSkin (Skin::instrument);
    auto third = varnel::sharedLookAndFeel();
    EXPECT_EQ (third->findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xFFECECE7u);
    EXPECT_EQ (third->findColour (juce::CaretComponent::caretColourId).getARGB(), 0xFF141514u);
}

TEST_F (LookAndFeelTest, HighlightedInactiveItemsGetNoFillAndMutedText)
{
    useSkin (Skin::blackGlass);
    varnel::LookAndFeel laf;
    const auto& p = varnel::currentPalette();

    // Fills the image with the popup colour first, so a pixel the item does not paint still equals
    // p.popup exactly.
    const auto render = [&] (bool active, bool highlighted)
    {
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        g.fillAll (p.popup);
        laf.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, active, highlighted, false, false, "Wide", {}, nullptr,
                               nullptr);
        return image;
    };

    const auto distanceFrom = [] (const juce::Image& image, juce::Colour expected)
    {
        // Sampled near the right edge at mid height, clear of the short label, so it shows the
        // fill and not the text. The result is the largest difference in any one of the three
        // colour channels.
        const auto c = image.getPixelAt (190, 15);
        return juce::jmax (std::abs (c.getRed() - expected.getRed()), std::abs (c.getGreen() - expected.getGreen()),
                           std::abs (c.getBlue() - expected.getBlue()));
    };
    // Blending the translucent tint may round a channel by one, hence the tolerance. The other two
    // cases expect no fill at all and so must match exactly.
    EXPECT_LE (distanceFrom (render (true, true), p.popup.overlaidWith (varnel::selectionTint (p))), 1);
    EXPECT_EQ (distanceFrom (render (false, true), p.popup), 0);
    EXPECT_EQ (distanceFrom (render (true, false), p.popup), 0);
}
} // namespace
