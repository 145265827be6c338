#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace halvex::test
{
/** Records the areas a component asks to repaint (component coordinates) instead of passing them on. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    /** Installs a recorder on `component` (which owns it) and returns it, emptied of the repaint
        that installing it causes. */
    static RepaintRecorder& install (juce::Component& component)
    {
        auto recorder = std::make_unique<RepaintRecorder> (component);
        auto& result = *recorder;
        component.setCachedComponentImage (recorder.release());
        result.areas.clear();
        return result;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back (component.getLocalBounds());
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}

    juce::Component& component;
    std::vector<juce::Rectangle<int>> areas;
};
} // namespace halvex::test
