#pragma once

#include "framework/ui/tessel/Finish.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varnel::tessel
{
/** The widget set's dropdown: a plain component that knows nothing about parameters. What it shows
    and does comes through the hooks below (a ChoiceAttachment fills them from a choice parameter).
    A click or Return opens the menu without taking the keyboard focus; the arrow keys step through
    the choices and stop at the ends. Products paint it in a subclass; the base paints a plain glass
    well with the text and a chevron. Message thread only. */
class GlassDropdown : public juce::Component
{
public:
    GlassDropdown();

    std::function<juce::String()> getText;            ///< the text shown
    std::function<void (juce::Path&)> getIcon;        ///< optional icon path on a 24 x 24 grid
    std::function<void (juce::PopupMenu&)> buildMenu; ///< fills the popup menu; its items carry their actions
    std::function<Finish()> getFinish;                ///< the finish a painter uses; Purple when empty
    std::function<int()> getIndex;                    ///< the current index
    std::function<int()> getCount;                    ///< the number of choices
    std::function<void (int)> onSelect;               ///< chooses an index

    /** Opens the menu that `buildMenu` fills, asynchronously, under the dropdown and at least as
        wide. Nothing while disabled or without `buildMenu`. */
    void showMenu();

    /** The mouse is over the dropdown. */
    bool isHovered() const noexcept { return hover; }

    /** The finish from the hook, Purple without one. */
    Finish finish() const { return getFinish ? getFinish() : Finish::purple; }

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
    bool stepBy (int step);

    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassDropdown)
};
} // namespace varnel::tessel
