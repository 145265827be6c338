// Faults met by using the limiter's editor as a user does: in a real window on the X display,
// driven with real X input (XTEST), and judged by what the X screen shows or what the editor did.
#include "tests/product/editor/EditorOnScreen.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScopedPalette.h"
#include "tests/support/UserFolders.h"

#include <functional>
#include <map>
#include <set>

namespace
{
using namespace halvex::test;

struct TarvoEditorXInput : ::testing::Test
{
    // Empty user folders before the processor scans them, and again afterwards.
    struct Clean
    {
        Clean() { clearUserFolders(); }
        ~Clean() { clearUserFolders(); }
    } clean;
    ScopedPalette palette;
    tarvo::TarvoProcessor processor;
};

/** Every component of the editor that takes the keyboard focus, depth first. */
std::vector<juce::Component*> focusableControls (juce::Component& root)
{
    std::vector<juce::Component*> found;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (! child->isVisible())
                continue;
            if (child->getWantsKeyboardFocus())
                found.push_back (child);
            collect (*child);
        }
    };
    collect (root);
    return found;
}

/** Whether `now` shows a focus outline that `resting` lacks: a few pixels far from what they were.
    (A control repainted alone may differ from the full paint by a few levels along its edges.) */
bool showsOutline (const juce::Image& now, const juce::Image& resting)
{
    constexpr int farLevels = 48;
    constexpr int outlinePixels = 8;
    int far = 0;
    for (int y = 0; y < now.getHeight() && y < resting.getHeight(); ++y)
        for (int x = 0; x < now.getWidth() && x < resting.getWidth(); ++x)
        {
            const auto a = now.getPixelAt (x, y), b = resting.getPixelAt (x, y);
            if (std::abs (a.getRed() - b.getRed()) > farLevels || std::abs (a.getGreen() - b.getGreen()) > farLevels
                || std::abs (a.getBlue() - b.getBlue()) > farLevels)
                ++far;
        }
    return far >= outlinePixels;
}
} // namespace

TEST_F (TarvoEditorXInput, TabMovesTheOneFocusOutlineFromControlToControlWithoutARepaintFromElsewhere)
{
    HALVEX_REQUIRE_PRIVATE_DISPLAY();
    EditorOnScreen view (processor);
    view.focusWindow();

    // How each control looks without the focus, as the screen shows it.
    const auto controls = focusableControls (*view.editor);
    ASSERT_GE (controls.size(), 20u);
    std::map<juce::Component*, juce::Image> resting;
    for (auto* c : controls)
        resting[c] = view.grab (view.boundsOf (*c));

    const auto showsOnlyOutlineOf = [&] (juce::Component* focused)
    {
        for (auto* c : controls)
            if (showsOutline (view.grab (view.boundsOf (*c)), resting[c]) != (c == focused))
                return false;
        return true;
    };

    // The keyboard starts on the Link knob; from there Tab (a real key press) walks every control
    // once around, and after each press the window must show the outline on the newly focused
    // control and on no other, by the window's own repaints alone.
    auto& plate = view.editor->getPlate();
    plate.getLinkKnob().grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return showsOnlyOutlineOf (&plate.getLinkKnob()); }));

    const auto plateArea = view.editor->getLocalArea (&plate, plate.getPanel());
    std::vector<juce::Image> steps { view.grab (plateArea) };

    std::set<juce::Component*> visited;
    for (size_t step = 0; step < controls.size(); ++step)
    {
        view.tapKey ("Tab");
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr);
        visited.insert (focused);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return showsOnlyOutlineOf (focused); }))
            << "after Tab onto " << focused->getTitle();
        if (steps.size() < 5)
            steps.push_back (view.grab (plateArea));
    }
    EXPECT_EQ (visited.size(), controls.size());

    juce::Image picture (juce::Image::RGB, plateArea.getWidth(), plateArea.getHeight() * (int) steps.size(), true);
    {
        juce::Graphics g (picture);
        for (size_t i = 0; i < steps.size(); ++i)
            g.drawImageAt (steps[i], 0, (int) i * plateArea.getHeight());
    }
    EXPECT_TRUE (writePicture (picture, "focus-moving-over-the-plate"));
}
