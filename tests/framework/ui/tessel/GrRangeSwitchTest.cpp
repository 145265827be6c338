/*
 * Exercises the range switch through its two hooks: getRange supplies the current value in dB and
 * setRange receives a new one. HostedRange ties both hooks to one shared float and counts the
 * writes, so a test can send a key or run a menu item and then read back what reached the host. A
 * bare switch, with no hooks set, covers the fallback to 12 dB. Stepping, menu contents,
 * accessibility values and painting are checked by direct calls; opening a menu is checked in the
 * desktop fixture at the end, which must leave no menu open between openers.
 */
#include "framework/ui/Help.h"
#include "framework/ui/tessel/GrRangeSwitch.h"
#include "tests/framework/ui/InterfaceDriver.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using halvex::test::menuItems;
using varnel::tessel::GrRangeSwitch;

/** A switch whose range lives in `range`, as the meter screen keeps it. */
struct HostedRange
{
    // Held by pointer so that a test can destroy the switch early and still look at the range and
    // the write count.
    std::unique_ptr<GrRangeSwitch> widget = std::make_unique<GrRangeSwitch>();
    std::shared_ptr<float> range = std::make_shared<float> (12.0f);
    std::shared_ptr<int> writes = std::make_shared<int> (0);

    explicit HostedRange (float start)
    {
        *range = start;
        widget->setSize (38, 22);
        // The hooks capture copies of the shared pointers, not this struct, so the float and the
        // counter live as long as anything still holds a hook.
        widget->getRange = [r = range] { return *r; };
        widget->setRange = [r = range, w = writes] (float dB)
        {
            *r = dB;
            // Counts calls, not changes: writing the value already there would still show up.
            ++*w;
        };
    }
};

TEST (GrRangeSwitch, ShowsTheNearestRangeAndTwelveWithoutAHook)
{
    GrRangeSwitch bare;
    EXPECT_EQ (bare.currentIndex(), 1);

    struct Case
    {
        float range;
        int index;
    };
    // A value halfway between two ranges goes to the lower one: 9 is 3 from both 6 and 12 and
    // gives index 0, and 18 and 36 behave alike. Values beyond either end take the end range, so
    // -5 gives 0 and 500 gives 3.
    const Case cases[] = { { 6.0f, 0 },  { 12.0f, 1 }, { 24.0f, 2 }, { 48.0f, 3 }, { 30.0f, 2 }, { 9.0f, 0 },
                           { 18.0f, 1 }, { 36.0f, 2 }, { 0.0f, 0 },  { -5.0f, 0 }, { 500.0f, 3 } };
    for (const auto& c : cases)
        EXPECT_EQ (HostedRange (c.range).widget->currentIndex(), c.index) << c.range;
}

TEST (GrRangeSwitch, ArrowKeysStepAndWrapAround)
{
    struct Case
    {
        float from;
        int key;
        float expected;
    };
    // Down and left go one index lower, up and right one higher, modulo the four ranges. From 30
    // the nearest index is 2 (24 dB), so right writes index 3, 48 dB.
    const Case cases[] = {
        { 6.0f, juce::KeyPress::downKey, 48.0f },   { 6.0f, juce::KeyPress::leftKey, 48.0f },
        { 48.0f, juce::KeyPress::upKey, 6.0f },     { 48.0f, juce::KeyPress::rightKey, 6.0f },
        { 12.0f, juce::KeyPress::upKey, 24.0f },    { 12.0f, juce::KeyPress::downKey, 6.0f },
        { 30.0f, juce::KeyPress::rightKey, 48.0f }, // steps from the nearest, 24
    };

    for (const auto& c : cases)
    {
        HostedRange hosted (c.from);
        EXPECT_TRUE (hosted.widget->keyPressed (juce::KeyPress (c.key))) << c.from;
        EXPECT_EQ (*hosted.range, c.expected) << c.from << " " << c.key;
        EXPECT_EQ (*hosted.writes, 1);
    }

    HostedRange hosted (12.0f);
    // Keys the switch has no use for must return false, so that JUCE can offer them elsewhere; Tab
    // has to stay free for moving the focus.
    EXPECT_FALSE (hosted.widget->keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (hosted.widget->keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_EQ (*hosted.writes, 0);

    // Without a setRange hook a step writes nothing and does no harm.
    GrRangeSwitch bare;
    // The key still counts as handled although there is nowhere to write.
    EXPECT_TRUE (bare.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (bare.currentIndex(), 1);
}

TEST (GrRangeSwitch, MenuOffersTheFourRangesWithTheCurrentTicked)
{
    struct Case
    {
        float range;
        int ticked;
    };
    const Case cases[] = { { 12.0f, 1 }, { 30.0f, 2 }, { 6.0f, 0 }, { 48.0f, 3 } };

    for (const auto& c : cases)
    {
        HostedRange hosted (c.range);
        const auto items = menuItems (hosted.widget->createMenu());
        ASSERT_EQ (items.size(), 5u);
        EXPECT_TRUE (items[0].isSectionHeader);
        EXPECT_EQ (items[0].text, "GR range");

        const char* texts[] = { "6 dB", "12 dB", "24 dB", "48 dB" };
        for (int i = 0; i < 4; ++i)
        {
            // The section header takes slot 0, so range index i sits at item i + 1.
            const auto& item = items[(size_t) i + 1];
            EXPECT_EQ (item.text, texts[i]);
            EXPECT_TRUE (item.isEnabled);
            EXPECT_EQ (item.isTicked, i == c.ticked) << c.range << " " << texts[i];
        }
    }

    GrRangeSwitch bare;
    EXPECT_TRUE (menuItems (bare.createMenu())[2].isTicked);
}

TEST (GrRangeSwitch, MenuItemsWriteTheirRangeOnlyWhileTheSwitchExists)
{
    HostedRange hosted (12.0f);
    // The items are taken while the switch is alive and kept past its deletion, as an open menu
    // could outlast its owner.
    const auto items = menuItems (hosted.widget->createMenu());

    items[4].action();
    EXPECT_EQ (*hosted.range, 48.0f);
    EXPECT_EQ (*hosted.writes, 1);

    juce::Component::SafePointer<GrRangeSwitch> watch (hosted.widget.get());
    hosted.widget.reset();
    // Proves the switch is really gone before the next action runs. Item 1 would write 6 dB, so a
    // range still at 48 and a count still at 1 show that it did nothing.
    ASSERT_EQ (watch, nullptr);
    items[1].action();
    EXPECT_EQ (*hosted.range, 48.0f);
    EXPECT_EQ (*hosted.writes, 1);

    // A switch that lost its hook ignores its items too.
    GrRangeSwitch bare;
    menuItems (bare.createMenu())[1].action();
    EXPECT_EQ (bare.currentIndex(), 1);
}

TEST (GrRangeSwitch, CarriesItsTitleAndHelp)
{
    GrRangeSwitch widget;
    EXPECT_EQ (widget.getTitle(), "Gain reduction range");
    EXPECT_EQ (varnel::findHelp (&widget),
               "GR range: how many dB the gain reduction lane shows. Click to choose 6 / 12 / 24 / 48 dB");
    EXPECT_EQ (widget.getDescription(), varnel::findHelp (&widget));
    // The switch can be reached with the keyboard, but a click must not take the focus from
    // whatever has it.
    EXPECT_TRUE (widget.getWantsKeyboardFocus());
    EXPECT_FALSE (widget.getMouseClickGrabsKeyboardFocus());
}

TEST (GrRangeSwitch, AccessibilityIsAComboBoxReadingTheRange)
{
    GrRangeSwitch bare;
    const auto handler = bare.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "12 dB");
    EXPECT_TRUE (handler->getValueInterface()->isReadOnly());

    HostedRange hosted (30.0f);
    EXPECT_EQ (hosted.widget->createAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(), "24 dB");
}

TEST (GrRangeSwitch, PaintsTheRangeAtTheLeftTheTriangleAtTheRightAndBrightensOnHover)
{
    HostedRange hosted (48.0f);
    auto& widget = *hosted.widget;
    constexpr float scale = 4.0f;
    // Takes a new snapshot at each call, so a reading reflects the hover state at that moment.
    // Coordinates are in component units: (29.5, 11) reads device pixel (118, 44).
    const auto paintAndRead = [&] (float x, float y)
    {
        const auto image = widget.createComponentSnapshot (widget.getLocalBounds(), true, scale);
        return image.getPixelAt ((int) (x * scale), (int) (y * scale));
    };

    // The triangle's centre (right - 8, mid) is filled in pearl; the gap beside the number is not.
    const auto right = 38.0f - 0.5f, mid = 11.0f;
    EXPECT_GT (paintAndRead (right - 8.0f, mid).getBrightness(), 0.5f);
    EXPECT_LT (paintAndRead (right - 15.0f, mid).getBrightness(), 0.2f);

    // Some of the number's strokes lie in the left 28 px.
    const auto image = widget.createComponentSnapshot (widget.getLocalBounds(), true, scale);
    int bright = 0;
    // The scan ends before device column 112, short of the triangle's centre at column 118.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < (int) (28.0f * scale); ++x)
            bright += image.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT (bright, 50);

    // Samples the middle of the top edge. Alpha is compared because the snapshot has no backdrop,
    // so a stronger outline shows as higher opacity.
    const auto outline = [&] { return paintAndRead (19.0f, 0.5f).getAlpha(); };
    const auto resting = outline();
    widget.mouseEnter (halvex::test::mouseEventAt (widget, { 5.0f, 5.0f }));
    EXPECT_TRUE (widget.isHovered());
    EXPECT_GT (outline(), resting);
    widget.mouseExit (halvex::test::mouseEventAt (widget, { 5.0f, 5.0f }));
    EXPECT_FALSE (widget.isHovered());
    EXPECT_EQ (outline(), resting);
}

class GrRangeSwitchOnDesktop : public ::testing::Test
{
protected:
    // Declared before the switch, so it is destroyed after it and the switch can still detach from
    // a living parent.
    halvex::test::DesktopHost host;
    HostedRange hosted { 24.0f };

    GrRangeSwitchOnDesktop()
    {
        host.addAndMakeVisible (*hosted.widget);
        hosted.widget->setTopLeftPosition (3, 40);
    }

    // Runs before the members are destroyed, so a menu left by a failed test closes while its
    // switch still exists.
    ~GrRangeSwitchOnDesktop() override { halvex::test::dismissMenus(); }
};

TEST_F (GrRangeSwitchOnDesktop, ReturnSpaceClickAndTheAccessibilityPressOpenTheMenu)
{
    auto& widget = *hosted.widget;
    const std::function<void()> openers[] = {
        [&] { EXPECT_TRUE (widget.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))); },
        [&] { EXPECT_TRUE (widget.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey))); },
        [&] {
        widget.mouseDown (
            halvex::test::mouseEventAt (widget, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier));
        },
        [&] { widget.getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press); },
    };

    for (const auto& open : openers)
    {
        // Starting from zero ties the one menu counted below to this opener and not to a leftover.
        ASSERT_EQ (halvex::test::openMenuCount(), 0);
        open();
        EXPECT_EQ (halvex::test::openMenuCount(), 1);
        halvex::test::dismissMenus();
    }

    // Opening and dismissing a menu without a choice must not write a range.
    EXPECT_EQ (*hosted.writes, 0);
}
} // namespace
