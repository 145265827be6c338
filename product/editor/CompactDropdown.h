#pragma once

#include "framework/ui/tessel/GlassDropdown.h"

namespace tarvo
{
/** The control plate's dropdown: the widget set's glass dropdown painted small, its text in
    capitals at `textSize` beside a chevron, in a glass well of the dropdown's finish. Hover, the
    menu, keys and accessibility are the dropdown's. Message thread only. */
class CompactDropdown : public varnel::tessel::GlassDropdown
{
public:
    /** Height of the text before the small sizes are raised (see tessel::drawValueText). */
    float textSize = defaultTextSize;

    void paint (juce::Graphics& g) override;

    static constexpr float defaultTextSize = 11.0f;
};
} // namespace tarvo
