/*
 * Checks where a footer bar puts its items, how much room they leave for text, and which help text
 * it shows. The fixture builds an 820 px wide root with three items; the layout tests resize the
 * footer or hide items and read the bounds back. One help test calls the mouse handlers directly
 * with made-up events, in the order enter, move, exit. The last test uses a desktop window
 * instead, so the events reach the footer through the window's peer.
 */
#include "framework/ui/FooterBar.h"

#include "framework/ui/Help.h"
#include "framework/ui/Palette.h"
#include "tests/framework/ui/TestSkins.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

namespace
{
using halvex::test::mouseEventAt;

/** A root with the footer inside it and the shell's three items, added in the shell's order. */
struct FooterBarTest : ::testing::Test
{
    // The items are added before the footer gets its bounds, so the resize lays out all three. The
    // first one added ends up rightmost.
    FooterBarTest()
    {
        root.setSize (820, 600);
        root.addAndMakeVisible (footer);
        footer.addItem (&bypass, 96);
        footer.addItem (&delta, 84);
        footer.addItem (&match, 104);
        footer.setBounds (0, 568, 820, 32);
    }

    juce::Component root;
    // Built with a reference to root, so root has to be declared first; it is then also destroyed
    // after the footer.
    varnel::FooterBar footer { root };
    juce::Component bypass, delta, match;
};
} // namespace

TEST_F (FooterBarTest, LinesItsItemsUpFromTheRightInTheOrderAdded)
{
    // Worked from the right edge with 8 px margins and gaps: 820 - 8 - 96 = 716, 716 - 8 - 84 =
    // 624, 624 - 8 - 104 = 512. The text area runs from 14 to 12 px before the leftmost item: 500
    // - 14 = 486.
    EXPECT_EQ (bypass.getBounds(), juce::Rectangle<int> (716, 6, 96, 22));
    EXPECT_EQ (delta.getBounds(), juce::Rectangle<int> (624, 6, 84, 22));
    EXPECT_EQ (match.getBounds(), juce::Rectangle<int> (512, 6, 104, 22));
    EXPECT_EQ (footer.getTextArea(), juce::Rectangle<int> (14, 2, 486, 30));
}

TEST_F (FooterBarTest, NarrowsItemsWhenTheRowRunsOutOfRoom)
{
    // The first two items keep their widths. Match would need 104 px but has 96 - 8 = 88 left
    // before the 8 px left margin.
    footer.setSize (300, 32);
    EXPECT_EQ (bypass.getBounds(), juce::Rectangle<int> (196, 6, 96, 22));
    EXPECT_EQ (delta.getBounds(), juce::Rectangle<int> (104, 6, 84, 22));
    EXPECT_EQ (match.getBounds(), juce::Rectangle<int> (8, 6, 88, 22));
    EXPECT_EQ (footer.getTextArea().getWidth(), 0); // too narrow for any text

    // Bypass still fits at 150 - 8 - 96 = 46. Delta gets the 38 - 8 = 30 px that remain, and Match
    // gets nothing.
    footer.setSize (150, 32);
    EXPECT_EQ (bypass.getBounds(), juce::Rectangle<int> (46, 6, 96, 22));
    EXPECT_EQ (delta.getBounds(), juce::Rectangle<int> (8, 6, 30, 22));
    EXPECT_EQ (match.getWidth(), 0);
}

TEST_F (FooterBarTest, ItemHeightFollowsTheRowHeight)
{
    struct Case
    {
        int footerHeight, itemY, itemHeight;
    };
    // An item is centred below a 2 px strip at the top and is at most 22 px high, with at least 4
    // px above and below. At 40 that is 2 + (38 - 22) / 2 = 10; at 20 the height shrinks to 18 - 8
    // = 10.
    for (auto c : { Case { 32, 6, 22 }, Case { 40, 10, 22 }, Case { 20, 6, 10 } })
    {
        footer.setSize (820, c.footerHeight);
        EXPECT_EQ (bypass.getY(), c.itemY) << c.footerHeight;
        EXPECT_EQ (bypass.getHeight(), c.itemHeight) << c.footerHeight;
    }
}

TEST_F (FooterBarTest, TheTextAreaEndsBeforeTheLeftmostVisibleItem)
{
    // There is no resize after hiding, so the text area has to take visibility into account when
    // it is asked for.
    match.setVisible (false);
    EXPECT_EQ (footer.getTextArea(), juce::Rectangle<int> (14, 2, 598, 30)); // 12 px before Delta at 624

    delta.setVisible (false);
    bypass.setVisible (false);
    EXPECT_EQ (footer.getTextArea(), juce::Rectangle<int> (14, 2, 792, 30)); // 14 px before the right edge
}

TEST_F (FooterBarTest, DrawsNoTextInAnAreaNarrowerThanNinetyPixels)
{
    halvex::test::ScopedPalette palette;
    halvex::test::useSkin (varnel::Skin::studio);

    // Returns the width of the text area and the number of its pixels that differ from the
    // background. The background is sampled near the top of the area's left edge, so that spot has
    // to be free of text.
    auto textPixelsIn = [this] (int footerWidth)
    {
        footer.setSize (footerWidth, 32);
        const auto area = footer.getTextArea();
        const auto image = footer.createComponentSnapshot (footer.getLocalBounds(), true, 1.0f);
        const auto background = image.getPixelAt (area.getX(), 3);
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y) != background;
        return std::make_pair (area.getWidth(), count);
    };

    // The three items and their gaps take 308 px: at 414 the leftmost starts at 106, and 106 - 12
    // - 14 = 80. Each further pixel of footer width adds one to the text area.
    EXPECT_EQ (textPixelsIn (414), std::make_pair (80, 0));
    EXPECT_EQ (textPixelsIn (423), std::make_pair (89, 0));
    const auto [width, pixels] = textPixelsIn (424);
    EXPECT_EQ (width, 90);
    EXPECT_GT (pixels, 0) << "from 90 px the hint is drawn";
}

TEST_F (FooterBarTest, ShowsTheHelpOfTheHoveredComponentOrOfItsNearestAncestor)
{
    juce::Component panel, knob, plain;
    root.addAndMakeVisible (panel);
    root.addAndMakeVisible (plain);
    panel.addAndMakeVisible (knob);
    varnel::setHelp (panel, "Panel: everything about the panel");

    // The knob has no help of its own yet, so the text comes from its parent panel.
    footer.mouseEnter (mouseEventAt (knob, { 1.0f, 1.0f }));
    EXPECT_EQ (footer.getHelpText(), "Panel: everything about the panel");

    varnel::setHelp (knob, "Gain: input gain");
    footer.mouseMove (mouseEventAt (knob, { 2.0f, 1.0f })); // a changed text shows at the next move
    EXPECT_EQ (footer.getHelpText(), "Gain: input gain");

    // Moving to another component: the first one's exit, then the second one's enter.
    footer.mouseExit (mouseEventAt (knob, { 2.0f, 1.0f }));
    // Neither this component nor the root above it has help, so the search ends empty and the
    // earlier text must not linger.
    footer.mouseEnter (mouseEventAt (plain, { 1.0f, 1.0f }));
    EXPECT_EQ (footer.getHelpText(), "");

    footer.mouseEnter (mouseEventAt (bypass, { 1.0f, 1.0f }));
    EXPECT_EQ (footer.getHelpText(), "");
    varnel::setHelp (bypass, "Bypass: effect off");
    footer.mouseMove (mouseEventAt (bypass, { 1.0f, 1.0f }));
    EXPECT_EQ (footer.getHelpText(), "Bypass: effect off");

    // The component still has its help text; leaving it is enough to clear the footer.
    footer.mouseExit (mouseEventAt (bypass, { 1.0f, 1.0f }));
    EXPECT_EQ (footer.getHelpText(), "");
}

TEST (FooterBar, FollowsTheMouseOverEveryComponentInsideItsRootInARealWindow)
{
    juce::Component window;
    juce::Component panel, knob, outside;
    // The footer's root is the panel, not the window. That makes `outside`, a sibling of the
    // panel, a component the footer must not follow.
    varnel::FooterBar footer (panel);
    window.setBounds (120, 120, 400, 200);
    window.addAndMakeVisible (panel);
    window.addAndMakeVisible (outside);
    panel.setBounds (0, 0, 400, 150);
    outside.setBounds (0, 150, 400, 50);
    panel.addAndMakeVisible (knob);
    panel.addAndMakeVisible (footer);
    knob.setBounds (10, 10, 50, 50);
    footer.setBounds (0, 118, 400, 32);
    varnel::setHelp (knob, "Knob: a help text");
    varnel::setHelp (outside, "Outside: not followed");

    window.addToDesktop (0);
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    halvex::test::sendToPeer (*peer, { 30.0f, 30.0f });
    EXPECT_EQ (footer.getHelpText(), "Knob: a help text");

    // This point is right of the knob and above the footer at 118, so it hits the bare panel.
    halvex::test::sendToPeer (*peer, { 200.0f, 100.0f }); // the panel itself has no help
    EXPECT_EQ (footer.getHelpText(), "");

    // Goes back to the knob so that a text is showing before the mouse leaves the root; otherwise
    // the next check would pass without an exit.
    halvex::test::sendToPeer (*peer, { 30.0f, 40.0f });
    EXPECT_EQ (footer.getHelpText(), "Knob: a help text");

    halvex::test::sendToPeer (*peer, { 30.0f, 180.0f }); // outside the root: only the exit arrives
    EXPECT_EQ (footer.getHelpText(), "");

    window.removeFromDesktop();
}
