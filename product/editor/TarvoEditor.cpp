#include "product/editor/TarvoEditor.h"

#include "product/engine/TarvoProcessor.h"

namespace tarvo
{
TarvoEditor::TarvoEditor (TarvoProcessor& processorToEdit) : juce::AudioProcessorEditor (processorToEdit)
{
    setSize (baseWidth, baseHeight);
}

void TarvoEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff050506)); }

// Defined here so the engine never includes the editor.
juce::AudioProcessorEditor* TarvoProcessor::createEditor() { return new TarvoEditor (*this); }
} // namespace tarvo
