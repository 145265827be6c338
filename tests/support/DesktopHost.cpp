#include "tests/support/DesktopHost.h"

namespace halvex::test
{
void pumpMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

DesktopHost::DesktopHost (juce::Rectangle<int> screenBounds)
{
    setWantsKeyboardFocus (true);
    setOpaque (true);
    setBounds (screenBounds);
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);

    // The window must be mapped before X lets it take the focus.
    for (int attempt = 0; attempt < 40 && ! hasKeyboardFocus (true); ++attempt)
    {
        pumpMessages (25);
        toFront (true);
        grabKeyboardFocus();
    }
    pumpMessages (25);
}

DesktopHost::~DesktopHost() { removeFromDesktop(); }

bool DesktopHost::isReady() const
{
    return isOnDesktop() && getPeer() != nullptr && isShowing() && hasKeyboardFocus (true)
           && juce::Process::isForegroundProcess();
}

void DesktopHost::paint (juce::Graphics& g) { g.fillAll (juce::Colours::darkgrey); }
} // namespace halvex::test
