#pragma once

#include "framework/ui/tessel/SegmentSwitch.h"

namespace tarvo
{
/** The control plate's segment switch: the widget set's switch painted small, the selected
    segment as a raised pearl key in a glass well of the switch's finish. Clicks, keys and
    accessibility are the switch's. Message thread only. */
class CompactSegments : public varnel::tessel::SegmentSwitch
{
public:
    /** `labels` are the segments, fixed for the switch's life; `title` names it for accessibility. */
    CompactSegments (const juce::StringArray& labels, const juce::String& title);

    void paint (juce::Graphics& g) override;

private:
    const juce::StringArray segmentLabels;
};
} // namespace tarvo
