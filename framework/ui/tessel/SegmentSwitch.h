#pragma once

#include "framework/ui/tessel/Finish.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varnel::tessel
{
/** A row of labelled segments, one of them selected; a single label makes an on/off switch (index
    -1 off, 0 on) and the labels "OFF" and "ON" make a switch that any click toggles. Driven by
    hooks: the owner follows its parameters with setIndexWithoutNotification and reacts to the
    user in onChange. Products paint it in a subclass; the base paints plain segments in a glass
    well. Message thread only. */
class SegmentSwitch : public juce::Component
{
public:
    /** `labels` are fixed for the switch's life. Starts at index 0, or -1 (off) with one label. */
    SegmentSwitch (const juce::StringArray& labels, const juce::String& title);

    std::function<void (int)> onChange; ///< run with the index by setSelectedIndex
    std::function<Finish()> getFinish;  ///< the finish a painter uses; Purple when empty

    /** The user's choice: clamped to the segments ([-1, 0] with one label); stored and repainted
        when it differs, then onChange runs with the index, also when the clamp left it unchanged.
        Nothing when `index` is the current index or the switch is disabled. */
    void setSelectedIndex (int index);

    /** Shows `index` (clamped as above) without running onChange; works while disabled. */
    void setIndexWithoutNotification (int index);

    int getSelectedIndex() const noexcept { return selected; }
    const juce::StringArray& getLabels() const noexcept { return labels; }

    /** The finish from the hook, Purple without one. */
    Finish finish() const { return getFinish ? getFinish() : Finish::purple; }

    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    /** Repaint, so the focus outline comes and goes with the focus. */
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    int clampIndex (int index) const noexcept;
    bool isOffOnPair() const;
    void toggle();
    void selectNextCyclic();

    const juce::StringArray labels;
    int selected;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentSwitch)
};
} // namespace varnel::tessel
