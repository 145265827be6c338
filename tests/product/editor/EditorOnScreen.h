#pragma once

// The limiter's editor in a real top-level window on the test's X display, used with real X input
// (XTEST): the pointer, the buttons and the keys reach it through the X server and JUCE's own
// event handling, and what it shows is read back from the X screen (XGetImage), so faults of
// input, keyboard focus and repaint show as a user meets them. Every wait is for a condition.
#include "framework/ui/Knob.h"
#include "framework/ui/ToggleChip.h"
#include "product/editor/TarvoEditor.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/InterfaceDriver.h"
#include "tests/support/HostWindow.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/XInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace halvex::test
{
/** An open limiter editor in a host window at a fixed place of the screen. */
struct EditorOnScreen
{
    explicit EditorOnScreen (tarvo::TarvoProcessor& processor, float interfaceScale = 1.0f,
                             juce::Point<int> topLeft = { 40, 40 })
        : editor (dynamic_cast<tarvo::TarvoEditor*> (processor.createEditor())), origin (topLeft)
    {
        editor->setInterfaceScale (interfaceScale);
        window = std::make_unique<HostWindow> (*editor, origin);
        pumpMessagesUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; });
        settle();
        settleAnimations();
        waitUntilStill();
    }

    /** Runs the chips' and knobs' easing to its end with display frames at synthetic times, later
        than any real frame's (real frames then step by 0), so that no easing is left to change the
        window while a test looks at it. */
    void settleAnimations()
    {
        std::function<void (juce::Component&)> advance = [&] (juce::Component& c)
        {
            if (auto* chip = dynamic_cast<varnel::ToggleChip*> (&c))
                chip->advanceFrame (syntheticNow);
            if (auto* knob = dynamic_cast<varnel::Knob*> (&c))
                knob->advanceFrame (syntheticNow);
            for (auto* child : c.getChildren())
                advance (*child);
        };
        for (int frame = 0; frame < settleFrames; ++frame, syntheticNow += 1.0 / 60.0)
            advance (*editor);
    }

    /** Waits until the window shows the editor and stops changing (its first paints and easing
        done): two looks a few frames apart see the same pixels. */
    void waitUntilStill() const
    {
        auto last = grabVisible();
        EXPECT_TRUE (pumpMessagesUntil (
            [&]
            {
            pumpMessages (framesApartMs);
            auto now = grabVisible();
            const bool still = now == last && std::set<std::uint32_t> (now.begin(), now.end()).size() > 100;
            last = std::move (now);
            return still;
        }));
    }

    ~EditorOnScreen()
    {
        dismissMenus();
        window.reset();
        editor.reset();
        settle();
    }

    /** A point of the editor's content (base-size coordinates) on the screen. */
    juce::Point<int> onScreen (juce::Point<float> inContent) const
    {
        return origin + editor->getLocalPoint (&editor->content, inContent).toInt();
    }

    /** A point of the editor window on the screen. */
    juce::Point<int> onScreen (juce::Point<int> inEditor) const { return origin + inEditor; }

    /** Gives the window the keyboard focus, as a host does when the user clicks into its view. */
    void focusWindow() const
    {
        const auto p = origin + juce::Point<int> (1, 1);
        xinput::focusWindowAt (p.x, p.y);
        pumpMessagesUntil ([this] { return window->getPeer()->isFocused(); });
    }

    /** A real click at a point of the screen; returns once JUCE has taken the release. */
    void clickOnScreen (juce::Point<int> p) const
    {
        xinput::clickAt (p.x, p.y);
        waitForXEvents();
    }

    /** A real key press; returns once JUCE has taken it. */
    void tapKey (const std::string& keysymName) const
    {
        xinput::tapKey (keysymName);
        waitForXEvents();
    }

    /** Returns once JUCE has handled every X event sent so far and the messages its handlers
        posted. Two round trips to the server: it flushes every client's events before it reads
        the second request, so JUCE's connection holds them by then. JUCE's loop reads all X events
        in the pass that takes a message posted now, so the marker arriving says they were handled;
        a second marker lets what they posted run. */
    static void waitForXEvents()
    {
        xinput::sync();
        xinput::sync();
        settle();
        settle();
    }

    /** The screen's pixels over an area of the editor window (window coordinates). */
    juce::Image grab (juce::Rectangle<int> area) const
    {
        const auto pixels =
            xinput::grabScreen (origin.x + area.getX(), origin.y + area.getY(), area.getWidth(), area.getHeight());
        juce::Image image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
        if (pixels.size() == (size_t) (area.getWidth() * area.getHeight()))
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                    image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * area.getWidth() + x)]));
        return image;
    }

    /** The whole window as the screen shows it. */
    juce::Image grab() const { return grab (editor->getLocalBounds()); }

    /** Where a component of the editor lies in the window. */
    juce::Rectangle<int> boundsOf (juce::Component& c) const
    {
        return editor->getLocalArea (&c, c.getLocalBounds().toFloat()).getSmallestIntegerContainer();
    }

    /** The pixels of the part of the window that lies on the screen. */
    std::vector<std::uint32_t> grabVisible() const
    {
        const auto onScreen = window->getScreenBounds().getIntersection ({ 0, 0, screenWidth, screenHeight });
        return xinput::grabScreen (onScreen.getX(), onScreen.getY(), onScreen.getWidth(), onScreen.getHeight());
    }

    /** The test display's screen (tests/support/TestDisplay). */
    static constexpr int screenWidth = 1920;
    static constexpr int screenHeight = 1080;
    static constexpr int framesApartMs = 50;
    static constexpr int settleFrames = 120;

    double syntheticNow = 1.0e9;

    std::unique_ptr<tarvo::TarvoEditor> editor;
    juce::Point<int> origin;
    std::unique_ptr<HostWindow> window;
};

/** Skips a test that sends X input unless this process has a display of its own: synthetic input
    moves the display's one pointer. */
#define HALVEX_REQUIRE_PRIVATE_DISPLAY()                                             \
    if (! halvex::test::usesPrivateDisplay())                                        \
        GTEST_SKIP() << "needs the test's private display (run with DISPLAY unset)"; \
    ASSERT_TRUE (halvex::test::xinput::isAvailable()) << "the display offers no XTEST"
} // namespace halvex::test
