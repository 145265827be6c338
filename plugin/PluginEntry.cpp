#include "product/engine/TarvoProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new tarvo::TarvoProcessor(); }
