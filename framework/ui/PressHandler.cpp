/*
 * Hands the component, the role and both callbacks, which are moved, to tessel::PressHandler and
 * returns it as a plain JUCE handler, so callers never depend on the concrete type.
 */
#include "framework/ui/PressHandler.h"

#include "framework/ui/tessel/PressHandler.h"

namespace varnel
{
std::unique_ptr<juce::AccessibilityHandler> pressHandler (juce::Component& component, juce::AccessibilityRole role,
                                                          std::function<void()> press,
                                                          std::function<juce::AccessibleState()> state)
{
    return std::make_unique<tessel::PressHandler> (component, role, std::move (press), std::move (state));
}
} // namespace varnel
