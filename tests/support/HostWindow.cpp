/*
 * Puts a view in an undecorated desktop window sized from it, so the view needs its size
 * beforehand.
 */
#include "tests/support/HostWindow.h"

namespace halvex::test
{
HostWindow::HostWindow (juce::Component& view, juce::Point<int> topLeft)
{
    setBounds (topLeft.x, topLeft.y, view.getWidth(), view.getHeight());
    addAndMakeVisible (view);
    addToDesktop (0);
    setVisible (true);
}

HostWindow::~HostWindow()
{
    removeAllChildren();
    removeFromDesktop();
}
} // namespace halvex::test
