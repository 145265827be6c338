#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace varnel
{
/** The strip across the bottom of every editor: a row of fixed-width items at the right (laid out
    right to left in the order they were added) and, at the left, the help text of whatever the mouse
    is over inside `root`, or a reminder of the knob gestures. Message thread only. */
class FooterBar : public juce::Component
{
public:
    /** An item of the row; the footer does not own the component. */
    struct Item
    {
        juce::Component* component = nullptr;
        int width = 0; ///< in px; narrowed when the row runs out of room
    };

    /** The hint shown while the mouse is over nothing with help. */
    static constexpr const char* hint = "Knobs: drag, Shift = fine, double-click = type value, Ctrl-click = reset";
    /** The hint when the long one does not fit. */
    static constexpr const char* shortHint = "Shift = fine, double-click = type, Ctrl-click = reset";

    /** Follows the mouse over `root` and everything inside it; `root` must outlive the footer. */
    explicit FooterBar (juce::Component& root);
    ~FooterBar() override;

    /** Appends `component` to the row (left of the items already there), shows it as a child of the
        footer and lays the row out again. The caller keeps the component alive while the footer exists. */
    void addItem (juce::Component* component, int width);

    /** The area the help text is drawn in, in local coordinates; narrower than 90 px means no text. */
    juce::Rectangle<int> getTextArea() const;

    /** The help text shown now; empty while the hint is shown. */
    const juce::String& getHelpText() const noexcept { return helpText; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Component& root;
    std::vector<Item> items;
    juce::String helpText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterBar)
};
} // namespace varnel
