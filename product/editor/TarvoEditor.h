#pragma once

#include "framework/ui/VarnelEditor.h"

namespace tarvo
{
class TarvoProcessor;

/** The limiter's editor window, on the framework's editor shell. Message thread only. */
class TarvoEditor : public varnel::VarnelEditor
{
public:
    /** The limiter's accent colours (the black glass skin shows its own). */
    static varnel::Accent accentColours();

    /** Called only by TarvoProcessor::createEditor. */
    explicit TarvoEditor (TarvoProcessor& processor);
    ~TarvoEditor() override;

    void layoutContent (juce::Rectangle<int> area) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvoEditor)
};
} // namespace tarvo
