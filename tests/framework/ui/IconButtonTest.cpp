/*
 * Exercises an icon button by calling its mouse and key handlers, by invoking its accessibility
 * action, and by scanning snapshots of what it paints. The fixture's callback counts clicks, so a
 * test sees whether input got through by comparing that count. Two blocking states are covered,
 * unavailable and disabled; the first is also checked in the drawing, against colours of the
 * current palette.
 */
#include "framework/ui/IconButton.h"

#include "framework/ui/Help.h"
#include "framework/ui/Icons.h"
#include "framework/ui/Palette.h"
#include "tests/framework/ui/TestSkins.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

namespace
{
using halvex::test::clickThroughHandlers;

struct IconButtonTest : ::testing::Test
{
    IconButtonTest()
    {
        button.setSize (28, 28);
        button.onClick = [this] { ++clicks; };
    }

    // Declared before the button, so it is constructed first and destroyed last.
    halvex::test::ScopedPalette palette;
    varnel::IconButton button { varnel::saveIcon(), "Save: store the current settings as a user preset" };
    int clicks = 0;
};

/** The most opaque pixel's colour and the alpha at a point, from a snapshot of the button. */
struct Rendering
{
    juce::Colour strongest;
    juce::uint8 alphaAt (juce::Point<int> p) const { return image.getPixelAt (p.x, p.y).getAlpha(); }
    juce::Image image;
};

bool sameColour (juce::Colour a, juce::Colour b)
{
    // Each colour channel may differ by 3, so red 100 matches 103 but not 104; alpha is not
    // compared.
    constexpr int tolerance = 3; // unpremultiplying an almost opaque pixel
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

Rendering render (juce::Component& c)
{
    Rendering r;
    // At scale 1.0 an image pixel matches a component pixel, so alphaAt takes points in the
    // component's own coordinates.
    r.image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    // The strict comparison keeps the first of equally opaque pixels in row order; on a fully
    // transparent image the colour stays at its transparent default.
    for (int y = 0; y < r.image.getHeight(); ++y)
        for (int x = 0; x < r.image.getWidth(); ++x)
            if (r.image.getPixelAt (x, y).getAlpha() > r.strongest.getAlpha())
                r.strongest = r.image.getPixelAt (x, y);
    return r;
}
} // namespace

TEST_F (IconButtonTest, TakesItsTitleFromTheHelpTextUpToTheFirstColon)
{
    EXPECT_EQ (button.getTitle(), "Save");
    EXPECT_EQ (varnel::findHelp (&button), "Save: store the current settings as a user preset");
    EXPECT_EQ (button.getDescription(), "Save: store the current settings as a user preset");

    // Without a colon the whole text is the title.
    varnel::IconButton undo (varnel::undoIcon(), "Undo");
    EXPECT_EQ (undo.getTitle(), "Undo");
    EXPECT_TRUE (undo.getWantsKeyboardFocus());
    EXPECT_FALSE (undo.getMouseClickGrabsKeyboardFocus());
}

TEST_F (IconButtonTest, ClicksOnlyWhenReleasedInsideItsBounds)
{
    struct Case
    {
        juce::Point<float> release;
        int expectedClicks;
    };
    // The press is at the centre, so only the release point decides. On the 28 by 28 button a
    // coordinate counts as inside from 0 up to but not including 28: 27.9 clicks, 28.0 does not.
    const Case cases[] = {
        { { 14.0f, 14.0f }, 1 }, // the middle
        { { 0.0f, 0.0f }, 1 },   // the top-left corner is inside
        { { 14.0f, 27.0f }, 1 }, // the last pixel row
        { { 27.9f, 14.0f }, 1 }, // just inside the right edge
        { { 14.0f, 28.0f }, 0 }, // the bottom edge is outside
        { { 28.0f, 14.0f }, 0 }, // the right edge is outside
        { { -1.0f, 14.0f }, 0 }, // dragged off to the left
        { { 14.0f, -0.5f }, 0 }, // dragged off the top
    };

    for (const auto& c : cases)
    {
        clicks = 0;
        clickThroughHandlers (button, { 14.0f, 14.0f }, c.release);
        EXPECT_EQ (clicks, c.expectedClicks) << c.release.toString();
        EXPECT_FALSE (button.pressed);
    }
}

TEST_F (IconButtonTest, ReturnClicksAndIsConsumedEvenWhenUnavailable)
{
    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (clicks, 1);

    // Returning false leaves the key for JUCE to offer to the parent components.
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (clicks, 1);

    button.setAvailable (false);
    // Still true, so the key goes no further, while the count stays at 1.
    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (clicks, 1);
}

TEST_F (IconButtonTest, AnUnavailableButtonIgnoresClicksReturnAndAccessibilityPresses)
{
    button.setAvailable (false);

    clickThroughHandlers (button, { 14.0f, 14.0f }, { 14.0f, 14.0f });
    button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    button.addToDesktop (0); // JUCE hands out handlers only for components in a window
    auto* handler = button.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    // The press action stays registered, so invoke reports true; the click count alone shows that
    // nothing happened.
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (clicks, 0);

    // The handler fetched while unavailable is used again, so setAvailable must leave it alive.
    button.setAvailable (true);
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (clicks, 1);
}

TEST_F (IconButtonTest, IsAnAccessibleButtonWithTheTitleAndOnlyAPressAction)
{
    button.addToDesktop (0);
    auto* handler = button.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ (handler->getTitle(), "Save");
    EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::press));
    EXPECT_FALSE (handler->getActions().contains (juce::AccessibilityActionType::toggle));
}

TEST_F (IconButtonTest, ADisabledButtonNeitherHoversNorClicks)
{
    // No release follows, so the button is still hovered and pressed when it gets disabled.
    button.mouseEnter (halvex::test::mouseEventAt (button, { 5.0f, 5.0f }));
    button.mouseDown (halvex::test::mouseEventAt (button, { 5.0f, 5.0f }));
    EXPECT_TRUE (button.hover);
    EXPECT_TRUE (button.pressed);

    button.setEnabled (false);
    EXPECT_FALSE (button.hover);
    EXPECT_FALSE (button.pressed);

    clickThroughHandlers (button, { 14.0f, 14.0f }, { 14.0f, 14.0f });
    // The handler is called directly, so the button itself has to refuse the hover.
    button.mouseEnter (halvex::test::mouseEventAt (button, { 5.0f, 5.0f }));
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.hover);
}

TEST_F (IconButtonTest, UnavailableDrawsTheFaintIconWithoutAHoverBackground)
{
    halvex::test::useSkin (varnel::Skin::studio);
    const auto& p = varnel::currentPalette();
    const juce::Point<int> besideTheIcon { 3, 14 }; // inside the face, left of the icon's area

    button.hover = true;
    auto hovered = render (button);
    EXPECT_GT (hovered.alphaAt (besideTheIcon), 0) << "an available button shows its hover background";

    button.setAvailable (false);
    auto unavailable = render (button);
    EXPECT_EQ (unavailable.alphaAt (besideTheIcon), 0);
    EXPECT_TRUE (sameColour (unavailable.strongest, p.textFaint)) << unavailable.strongest.toDisplayString (true);

    // Hover goes off first, or its background would be among the pixels that render searches for
    // the strongest one.
    button.hover = false;
    button.setAvailable (true);
    const auto idle = render (button).strongest;
    EXPECT_TRUE (sameColour (idle, p.textDim)) << idle.toDisplayString (true);
}
