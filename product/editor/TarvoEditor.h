#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarvo
{
class TarvoProcessor;

/** The limiter's editor window. */
class TarvoEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int baseWidth = 820;
    static constexpr int baseHeight = 600;

    explicit TarvoEditor (TarvoProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvoEditor)
};
} // namespace tarvo
