#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace varnel
{
/** The accessibility handler of the toolkit's push controls (icon button, toggle chip): one action,
    press, that runs `press`; the current state is what `state` returns when it is set, else JUCE's
    default for the component. Title and description are the component's. Message thread; allocates. */
std::unique_ptr<juce::AccessibilityHandler> pressHandler (juce::Component& component, juce::AccessibilityRole role,
                                                          std::function<void()> press,
                                                          std::function<juce::AccessibleState()> state);
} // namespace varnel
