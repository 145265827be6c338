#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace varnel::tessel
{
/** The accessibility handler of the widget set: a role, one press action and, optionally, a state
    of its own and a value interface. Title, description and help come from the component. Created
    lazily by JUCE; message thread only. */
class PressHandler : public juce::AccessibilityHandler
{
public:
    /** `press` runs on the press action; `state`, when set, replaces the base class's state;
        `value` may be null. */
    PressHandler (juce::Component& component, juce::AccessibilityRole role, std::function<void()> press,
                  std::function<juce::AccessibleState()> state = {},
                  std::unique_ptr<juce::AccessibilityValueInterface> value = {});

    juce::AccessibleState getCurrentState() const override;

private:
    std::function<juce::AccessibleState()> stateCallback;
};
} // namespace varnel::tessel
