#pragma once

#include "framework/ui/Animated.h"
#include "framework/ui/FrameStep.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace varnel
{
/** A labelled two-state chip, optionally bound to a boolean parameter, with an eased on/off look and
    an optional Alt-click hook. Painted from the current palette. Message thread only. */
class ToggleChip : public juce::Component
{
public:
    /** A chip with `label` (also its accessibility title). With a parameter it follows it through an
        attachment and opens fully in the parameter's state, without easing; without one it starts off.
        `undoManager` goes to the attachment; pass none when the processor records gestures itself. */
    ToggleChip (const juce::String& label, juce::RangedAudioParameter* parameter, juce::UndoManager* undoManager);
    ~ToggleChip() override;

    /** Shows a state owned elsewhere: sets `on` and the eased target, repaints. Runs no hook and
        writes no parameter. */
    void setOn (bool shouldBeOn);

    /** Draws `iconPath` (24-unit grid) before the label. Repaints. */
    void setIcon (juce::Path iconPath);

    /** True: the on state lights in the palette's red instead of the accent. Repaints. */
    void setAlert (bool shouldAlert);

    /** Flips the state: through the attachment as one complete gesture when bound, else directly;
        then `onToggle` with the new state. */
    void toggle();

    /** One display frame at `nowSeconds` (seconds on any steady clock): eases hover and on amounts
        and repaints while they move. Called by the vertical-blank callback; tests call it directly. */
    void advanceFrame (double nowSeconds);

    std::function<void (bool)> onToggle; ///< run with the new state after every toggle
    std::function<void()> onAltClick;    ///< when set, a click with Alt held runs it instead of toggling
    juce::String label;                  ///< the text shown (the title stays as constructed)
    std::unique_ptr<juce::ParameterAttachment> attachment; ///< binding to the optional parameter
    bool on = false;                                       ///< the state
    bool alert = false;                                    ///< on state in red
    bool showIcon = false;                                 ///< draw `icon` before the text
    juce::Path icon;                                       ///< 24-unit icon
    static constexpr float hoverTauMs = 80.0f;             ///< easing time constant of the hover amount
    static constexpr float onTauMs = 70.0f;                ///< easing time constant of the on amount
    Animated hoverAnim { 0.0f, 0.0f, hoverTauMs };         ///< hover amount 0..1
    Animated onAnim { 0.0f, 0.0f, onTauMs };               ///< on amount 0..1

    //==============================================================================
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void paintPill (juce::Graphics& g, juce::Colour tone);
    void paintKey (juce::Graphics& g, juce::Colour tone);

    FrameStep frameStep;
    FrameCallback frameCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleChip)
};
} // namespace varnel
