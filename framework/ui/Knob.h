#pragma once

#include "framework/ui/Animated.h"
#include "framework/ui/FrameStep.h"
#include "framework/ui/Palette.h"
#include "framework/ui/WheelMappings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace varnel
{
/** The framework's rotary control for one host parameter.

    Every change goes through a juce::ParameterAttachment as a host gesture: a drag is one
    gesture, and so is each click reset, key, wheel event, menu choice or typed value. The
    processor's gesture listener turns each gesture into one undo transaction, which is why the
    attachment is given no undo manager of its own (JUCE's would open a transaction per gesture
    and split gestures that overlap).

    Input: drag (3 px threshold, Shift for a tenth of the speed, pointer hidden while dragging),
    wheel (through `wheelMapping`, fractions of a notch carried over), keys, double-click or
    Return for an inline text entry, the context menu, Ctrl- or Alt-click to reset, and an
    accessibility value interface. Display values ease from the display's frame callback.

    Message thread only; parameter changes from other threads arrive through the attachment.
*/
class Knob : public juce::Component
{
public:
    /** Where the value arc starts. */
    enum class Style : std::int32_t
    {
        fromMinimum = 0, ///< the arc grows from the minimum
        fromCentre = 1   ///< the arc grows either way from the centre
    };

    /** Watches mouse presses anywhere on the desktop while the text entry is open, so that a
        press elsewhere can close it. Unregisters itself when destroyed. */
    class OutsideClickWatcher : public juce::MouseListener
    {
    public:
        OutsideClickWatcher() = default;
        ~OutsideClickWatcher() override;

        void mouseDown (const juce::MouseEvent& event) override;

        std::function<void (const juce::MouseEvent&)> onOutsideClick; ///< called for every press
        bool registered = false;                                      ///< a global mouse listener of juce::Desktop

        JUCE_DECLARE_NON_COPYABLE (OutsideClickWatcher)
    };

    /** The value as accessibility clients see and set it: normalised 0-1, text as the knob shows it. */
    class ValueInterface : public juce::AccessibilityValueInterface
    {
    public:
        explicit ValueInterface (Knob& knob);

        bool isReadOnly() const override { return false; }
        double getCurrentValue() const override;
        juce::String getCurrentValueAsString() const override;
        void setValue (double newValue) override;
        /** Reads the text as the text entry does: text with no number changes nothing, infinities
            go to the range's ends. */
        void setValueAsString (const juce::String& newValue) override;
        AccessibleValueRange getRange() const override;

    private:
        Knob* knob;
    };

    /** Binds the knob to `parameter`, which must outlive it. `undoManager` is the processor's;
        the knob does not pass it to its attachment, since the processor's gesture listener makes
        one undo transaction of each gesture. Shows the parameter's value at once, with no easing. */
    Knob (juce::RangedAudioParameter& parameter, juce::UndoManager* undoManager, const juce::String& label,
          Style style);
    ~Knob() override;

    //==============================================================================
    /** Runs after each value the knob itself writes, inside that write's gesture. */
    std::function<void()> onChange;
    /** Maps a proposed normalised value to the one written; `current` is the parameter's
        normalised value. Empty: written as proposed. */
    std::function<float (float proposed, float current)> valueFilter;
    /** Text shown instead of the parameter's text when it returns a non-empty string. */
    std::function<juce::String()> textOverride;

    /** The parameter; not owned. */
    juce::RangedAudioParameter& parameter;

private:
    juce::ParameterAttachment attachment;
    juce::String label;

public:
    /** Where the value arc starts. */
    Style style;
    /** When set, the light and dark painters use it instead of the palette's accent. */
    std::optional<Accent> ownAccent;
    /** The value well (text under or inside the knob) is drawn. */
    bool showValueWell = true;
    /** In the black glass skin a bare knob is only its value well. */
    bool bare = false;
    /** Light skin only: 0, 1, 2 cap the dial at 100, 70, 52 px. */
    std::int32_t sizeClass = 1;

private:
    float normalisedValue = 0.0f;
    Animated valueAnim { 0.0f, 0.0f, valueTauMs };
    Animated hoverAnim { 0.0f, 0.0f, hoverTauMs };
    Animated dragAnim { 0.0f, 0.0f, dragTauMs };
    FrameStep frameStep;
    FrameCallback frameCallback;
    bool armed = false;
    bool dragging = false;
    juce::Point<int> dragAnchor;
    bool fineDrag = false;
    float anchorValue = 0.0f;
    juce::Rectangle<float> dialBounds;
    juce::Rectangle<int> labelBounds;
    juce::Rectangle<int> wellBounds;
    std::unique_ptr<juce::TextEditor> textEntry;
    OutsideClickWatcher watcher;

public:
    /** The reset target in plain units; empty: the parameter's default. */
    std::function<float()> resetValue;
    /** Normalised wheel step used when `wheelMapping` is empty (x0.125 with Shift). */
    float defaultWheelStep = 0.04f;
    /** The wheel step in plain units; set from wheel::defaultFor at construction. */
    wheel::Mapping wheelMapping;

private:
    float wheelRemainder = 0.0f;

public:
    //==============================================================================
    /** The single write path: clamps `v` (normalised) to 0-1, applies `valueFilter`, writes it,
        then runs `onChange`. As part of the open gesture, or else as one complete gesture. A
        NaN writes nothing. */
    void setNormalisedValue (float v, bool partOfGesture);

    /** Writes the reset target (resetValue, else the parameter's default) as one gesture. */
    void resetToDefault();

    /** The text the knob shows: textOverride's when non-empty, else the parameter's. */
    juce::String valueText() const;

    /** Reads typed or pasted text and writes it as one gesture. Returns false, writing nothing,
        for an empty text, a disabled knob, or text in which a float parameter finds no number.
        Text naming an infinity goes to the range's end of its sign. */
    bool applyText (const juce::String& text);

    /** Builds the context menu: Reset, Enter value..., a separator, Copy value, Paste value. Each
        item's action holds a safe pointer and does nothing once the knob is gone. */
    juce::PopupMenu createMenu();
    /** Shows the context menu at the knob. */
    void showMenu();
    /** Opens the inline text entry over the value well (enabled knob, no entry open). */
    void showTextEntry();
    /** Closes the text entry at once, discarding its text. */
    void closeTextEntry();

    /** Advances the eased values to the display frame at `nowSeconds` and repaints while they
        move. The frame callback calls it; tests call it with synthetic times. */
    void advanceFrame (double nowSeconds);

    //==============================================================================
    /** The parameter's normalised value as last reported by the attachment. */
    float getNormalisedValue() const noexcept { return normalisedValue; }
    /** The caption. */
    const juce::String& getLabel() const noexcept { return label; }
    /** True while a drag gesture is open. */
    bool isDragging() const noexcept { return dragging; }
    /** The open text entry, or null. */
    juce::TextEditor* getTextEntry() const noexcept { return textEntry.get(); }
    /** The eased value shown (normalised), hover amount and drag amount. */
    const Animated& getValueAnimation() const noexcept { return valueAnim; }
    const Animated& getHoverAnimation() const noexcept { return hoverAnim; }
    const Animated& getDragAnimation() const noexcept { return dragAnim; }
    /** The watcher that closes the text entry on a press elsewhere (tests deliver presses to it). */
    OutsideClickWatcher& getOutsideClickWatcher() noexcept { return watcher; }
    /** The layout's parts, in local coordinates. */
    juce::Rectangle<float> getDialBounds() const noexcept { return dialBounds; }
    juce::Rectangle<int> getLabelBounds() const noexcept { return labelBounds; }
    juce::Rectangle<int> getWellBounds() const noexcept { return wellBounds; }

    /** True when the system clipboard holds text that Paste value would read: shorter than 24
        characters after trimming, with at least one digit. */
    static bool clipboardHasNumber();

    //==============================================================================
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    //==============================================================================
    static constexpr float valueTauMs = 45.0f;
    static constexpr float hoverTauMs = 80.0f;
    static constexpr float dragTauMs = 60.0f;
    /** Pointer travel before a press becomes a drag, in whole pixels. */
    static constexpr int dragThreshold = 3;
    /** Upward travel that sweeps the whole range, in pixels; sideways counts a quarter as much. */
    static constexpr float pixelsPerRange = 220.0f;
    static constexpr float sidewaysShare = 0.25f;
    /** Speed factor of a drag with Shift held. */
    static constexpr float fineDragFactor = 0.1f;
    /** Wheel delta of one notch of a standard wheel: one notch is one step. */
    static constexpr float wheelNotchDelta = wheel::notchDelta;
    /** Default-step factor of a wheel step with Shift held, when there is no mapping. */
    static constexpr float fineWheelFactor = 0.125f;
    /** At most this many mapping questions per wheel step, for steps finer than the interval. */
    static constexpr int maxWheelQuestions = 64;
    /** Keys: Page Up/Down step, arrow step and arrow step with Shift (normalised). */
    static constexpr float pageStep = 0.1f;
    static constexpr float keyStep = 0.02f;
    static constexpr float fineKeyStep = 0.005f;
    /** The text entry is at most this wide and exactly this high, in pixels. */
    static constexpr int textEntryMaxWidth = 84;
    static constexpr int textEntryHeight = 20;
    /** Clipboard text this long (after trimming) or longer is not offered for pasting. */
    static constexpr int pasteMaxLength = 24;

private:
    void parameterChanged (float plainValue);
    void beginDrag (const juce::MouseEvent& event);
    void dragStep (const juce::MouseEvent& event);
    float stepByWheel (float from, int direction, bool fine) const;
    std::optional<float> readText (const juce::String& text) const;
    void scheduleCloseTextEntry (juce::TextEditor* editor);

    // Painting (KnobDrawing.cpp).
    void paintLight (juce::Graphics& g, float angle);
    void paintDark (juce::Graphics& g, float angle);
    void paintLabelAndValue (juce::Graphics& g, float labelSize, float valueSize);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace varnel
