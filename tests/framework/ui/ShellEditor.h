#pragma once

#include "framework/ui/VarnelEditor.h"
#include "product/editor/TarvoEditor.h"

namespace halvex::test
{
/** The editor shell at the limiter's base size and accent, with a product part that only records
    where it was laid out and how often. */
struct ShellEditor : varnel::VarnelEditor
{
    explicit ShellEditor (varnel::VarnelProcessor& p)
        : varnel::VarnelEditor (p, "Tarvo", tarvo::TarvoEditor::accentColours(), 820, 600)
    {
        finishSetup();
    }

    void layoutContent (juce::Rectangle<int> area) override
    {
        contentArea = area;
        ++layouts;
    }

    juce::Rectangle<int> contentArea;
    int layouts = 0;
};
} // namespace halvex::test
