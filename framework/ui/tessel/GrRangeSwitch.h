#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace varnel::tessel
{
/** Picks the span of a gain-reduction display: 6, 12, 24 or 48 dB. Holds no value of its own: the
    display that hosts it owns the range and supplies the hooks. A click, Return or Space opens a
    menu of the four ranges; the arrow keys step through them and wrap around. Message thread only. */
class GrRangeSwitch : public juce::Component
{
public:
    /** The ranges offered, in dB. */
    static constexpr std::array<float, 4> ranges { 6.0f, 12.0f, 24.0f, 48.0f };
    /** The range assumed without a getRange hook, in dB. */
    static constexpr float rangeWithoutHook = 12.0f;

    GrRangeSwitch();

    std::function<float()> getRange;      ///< the current range in dB
    std::function<void (float)> setRange; ///< stores a new range in dB

    /** The index of the range nearest to getRange() (12 without the hook); ties go to the smaller. */
    int currentIndex() const;

    /** Moves by `direction` (-1 or +1) through the ranges, wrapping around, and writes the range. */
    void step (int direction);

    /** The menu: a "GR range" header and the four ranges as "6 dB" ... "48 dB", the current one
        ticked. Its items act only while this switch exists. */
    juce::PopupMenu createMenu();

    /** Opens createMenu() asynchronously under the switch. */
    void showMenu();

    /** The mouse is over the switch. */
    bool isHovered() const noexcept { return hover; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress& key) override;
    /** Repaint, so the focus outline comes and goes with the focus. */
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    static juce::String rangeText (float range);

    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrRangeSwitch)
};
} // namespace varnel::tessel
