/*
 * Passes a press callback to JUCE's accessibility handler as its one action, and lets an optional
 * state callback answer the state queries.
 */
#include "framework/ui/tessel/PressHandler.h"

namespace varnel::tessel
{
PressHandler::PressHandler (juce::Component& component, juce::AccessibilityRole role, std::function<void()> press,
                            std::function<juce::AccessibleState()> state,
                            std::unique_ptr<juce::AccessibilityValueInterface> value)
    : juce::AccessibilityHandler (component, role,
                                  juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                          std::move (press)),
                                  juce::AccessibilityHandler::Interfaces { std::move (value) }),
      stateCallback (std::move (state))
{}

juce::AccessibleState PressHandler::getCurrentState() const
{
    // The callback's state is returned as it is, not merged with the base class's, so a callback
    // has to report focus itself.
    return stateCallback ? stateCallback() : juce::AccessibilityHandler::getCurrentState();
}
} // namespace varnel::tessel
