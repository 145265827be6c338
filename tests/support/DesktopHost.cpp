#include "tests/support/DesktopHost.h"

namespace halvex::test
{
DesktopHost::DesktopHost (juce::Rectangle<int> screenBounds)
{
    setWantsKeyboardFocus (true);
    setOpaque (true);
    setBounds (screenBounds);
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);

    // X gives the focus only to a mapped window, which on a loaded machine may take a while:
    // ask again until it arrives.
    pumpMessagesUntil (
        [this]
        {
        if (isReady())
            return true;
        toFront (true);
        grabKeyboardFocus();
        return false;
    });
}

DesktopHost::~DesktopHost() { removeFromDesktop(); }

bool DesktopHost::isReady() const
{
    return isOnDesktop() && getPeer() != nullptr && isShowing() && hasKeyboardFocus (true)
           && juce::Process::isForegroundProcess();
}

void DesktopHost::paint (juce::Graphics& g) { g.fillAll (juce::Colours::darkgrey); }
} // namespace halvex::test
