#include "product/editor/TarvoEditor.h"

#include "product/engine/TarvoProcessor.h"

namespace tarvo
{
namespace
{
    constexpr int designWidth = 820;
    constexpr int designHeight = 600;
} // namespace

varnel::Accent TarvoEditor::accentColours()
{
    return { juce::Colour (0xFFFF5C5C), juce::Colour (0xFFD61F69), juce::Colour (0xFFE8423F),
             juce::Colour (0xFFE2A8B0) };
}

TarvoEditor::TarvoEditor (TarvoProcessor& processorToEdit)
    : varnel::VarnelEditor (processorToEdit, "Tarvo", accentColours(), designWidth, designHeight)
{
    finishSetup();
}

TarvoEditor::~TarvoEditor() = default;

void TarvoEditor::layoutContent (juce::Rectangle<int>) {}

// Defined here so the engine never includes the editor.
juce::AudioProcessorEditor* TarvoProcessor::createEditor()
{
    // The limiter always shows the black glass skin: set on every call, before the editor reads it.
    varnel::skinOverride() = { varnel::Skin::blackGlass, true };
    return new TarvoEditor (*this);
}
} // namespace tarvo
