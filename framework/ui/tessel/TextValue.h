#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varnel::tessel
{
/** A read-only accessibility value whose text comes from a callback (empty without one): the
    current choice of a dropdown or switch. Message thread only. */
class TextValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit TextValue (std::function<juce::String()> text) : textCallback (std::move (text)) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return textCallback ? textCallback() : juce::String(); }
    void setValueAsString (const juce::String&) override {}

private:
    std::function<juce::String()> textCallback;
};
} // namespace varnel::tessel
