#include "framework/processor/ABCompare.h"

namespace varnel
{
ABCompare::ABCompare (juce::AudioProcessorValueTreeState& parametersToUse)
    : parameters (&parametersToUse)
{
}
} // namespace varnel
