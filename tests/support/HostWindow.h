#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex::test
{
/** A host's top-level window around a plug-in view or editor, at a fixed place on the screen (no
    window manager moves it) and at the view's size; the window keeps its own size afterwards. The
    test keeps owning the view: the window lets go of it when it closes. */
class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::Component& view, juce::Point<int> topLeft = { 50, 50 });
    ~HostWindow() override;
};
} // namespace halvex::test
