#include "framework/ui/HeaderBar.h"

namespace varnel
{
HeaderBar::HeaderBar (VarnelProcessor& processorToShow, const juce::String& shortName)
    : processor (processorToShow), productName (shortName)
{}
} // namespace varnel
