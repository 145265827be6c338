#include "framework/ui/Palette.h"
#include "product/editor/TarvoEditor.h"
#include "product/engine/TarvoProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new tarvo::TarvoProcessor(); }

namespace tarvo
{
// Here, where both the engine and the editor are visible: the engine's layer never sees the editor.
juce::AudioProcessorEditor* TarvoProcessor::createEditor()
{
    // The limiter always shows the black glass skin: set on every call, before the editor reads it.
    varnel::skinOverride() = { varnel::Skin::blackGlass, true };
    return new TarvoEditor (*this);
}
} // namespace tarvo
