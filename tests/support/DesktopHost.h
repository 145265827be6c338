#pragma once

#include "tests/support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex::test
{
/** A real top-level window on the X display (Xvfb in tests) that holds the keyboard focus, so the
    process counts as the active application. Popup menus need that: without a focused window JUCE
    dismisses them at once as if the user had switched applications. */
class DesktopHost : public juce::Component
{
public:
    explicit DesktopHost (juce::Rectangle<int> screenBounds = { 100, 100, 400, 300 });
    ~DesktopHost() override;

    /** True once the window is on the desktop with a native peer and has the keyboard focus. */
    bool isReady() const;

    void paint (juce::Graphics& g) override;
};
} // namespace halvex::test
