#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varnel
{
/** A square button that shows one 24-unit icon and runs a callback when clicked, on Return or on
    an accessibility press. Painted from the current palette. Message thread only. */
class IconButton : public juce::Component
{
public:
    /** Stores the icon and sets the help text (and the accessibility description); the title is the
        help text up to its first ":" ("Save: store ..." gives "Save"). */
    IconButton (juce::Path icon, juce::String help);

    /** Available buttons take clicks; unavailable ones grey their icon and ignore clicks, Return and
        presses. Repaints. */
    void setAvailable (bool isAvailable);

    /** Runs `onClick` when it is set and the button is available and enabled; what a click, Return
        and an accessibility press do. */
    void click();

    std::function<void()> onClick; ///< run on a completed click, Return or an accessibility press
    juce::Path icon;               ///< drawn on the 24-unit grid
    bool hover = false;            ///< the mouse is over the (enabled) button
    bool pressed = false;          ///< a mouse button is down on the (enabled) button
    bool active = false;           ///< latched look with an accent tint
    bool available = true;         ///< false: greyed icon, clicks ignored
    bool inverse = false;          ///< white-on-dark look in the light skin

    //==============================================================================
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
} // namespace varnel
