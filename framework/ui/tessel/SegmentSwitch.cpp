/*
 * Turns clicks, keys and accessibility presses into a selected index and paints the segments from
 * it. User input goes through setSelectedIndex, which leaves clamping, storing and repainting to
 * setIndexWithoutNotification and then runs onChange. The number of labels decides the behaviour:
 * one label switches between -1 and 0, while with more the index is a position in the row.
 */
#include "framework/ui/tessel/SegmentSwitch.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/FocusOutline.h"
#include "framework/ui/tessel/GlassWell.h"
#include "framework/ui/tessel/PressHandler.h"
#include "framework/ui/tessel/TextValue.h"

#include <cmath>

namespace varnel::tessel
{
namespace
{
    // No segment has this index, so paint highlights nothing while a single-label switch is off.
    constexpr int off = -1;
    constexpr float wellInset = 1.0f;
    constexpr float segmentInset = 2.4f;
    constexpr float segmentCorner = 2.0f;
    constexpr float labelHeight = 10.0f;
    constexpr int labelWeight = 3;
    constexpr float labelAlpha = 0.8f;
    constexpr float disabledAlpha = 0.4f;
    constexpr float focusCorner = 3.5f;
    const juce::Colour selectedLabel { 0xFF1C1C20 };
    const juce::Colour restingLabel { 0xFFC8C8D0 };
} // namespace

SegmentSwitch::SegmentSwitch (const juce::StringArray& segmentLabels, const juce::String& title)
    : labels (segmentLabels), selected (segmentLabels.size() == 1 ? off : 0)
{
    setTitle (title);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    // A click changes the selection without taking the keyboard focus from another component; the
    // focus can still arrive by tabbing.
    setMouseClickGrabsKeyboardFocus (false);
}

int SegmentSwitch::clampIndex (int index) const noexcept
{
    if (labels.size() == 1)
        return juce::jlimit (off, 0, index);

    // The inner jmax keeps the upper limit at 0 for an empty list, as jlimit needs limits in
    // order. With three labels, 5 becomes 2 and -1 becomes 0.
    return juce::jlimit (0, juce::jmax (labels.size() - 1, 0), index);
}

bool SegmentSwitch::isOffOnPair() const { return labels == juce::StringArray ("OFF", "ON"); }

void SegmentSwitch::setSelectedIndex (int index)
{
    // The test uses the index before clamping. With index 2 of three selected, a request for 3
    // passes, is clamped back to 2, and onChange runs with 2.
    if (index == selected || ! isEnabled())
        return;

    setIndexWithoutNotification (index);

    if (onChange)
        onChange (selected);
}

void SegmentSwitch::setIndexWithoutNotification (int index)
{
    const auto clamped = clampIndex (index);
    if (clamped != selected)
    {
        selected = clamped;
        repaint();
    }
}

void SegmentSwitch::toggle()
{
    // The subtraction swaps 0 and 1, which suits a pair; callers come here with at most two
    // labels.
    if (labels.size() == 1)
        setSelectedIndex (selected == off ? 0 : off);
    else
        setSelectedIndex (1 - selected);
}

void SegmentSwitch::selectNextCyclic()
{
    // The check keeps the remainder from dividing by zero. From the last of three segments, (2 +
    // 1) % 3 wraps to 0.
    if (! labels.isEmpty())
        setSelectedIndex ((selected + 1) % labels.size());
}

void SegmentSwitch::mouseDown (const juce::MouseEvent& e)
{
    // With three labels on a width of 90, a click at x = 65 gives 2.17 and so index 2. The whole
    // width counts, so the inset outside the painted segments belongs to the end ones. Clamping
    // before the call means a click at the far edge of a selected last segment compares equal and
    // reports nothing.
    if (labels.size() == 1)
        toggle();
    else if (isOffOnPair())
        setSelectedIndex (selected == 1 ? 0 : 1);
    else if (getWidth() > 0)
        setSelectedIndex (clampIndex ((int) std::floor (e.position.x / (float) getWidth() * (float) labels.size())));
}

bool SegmentSwitch::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey && ! labels.isEmpty())
    {
        if (labels.size() == 1)
            toggle();
        else
            selectNextCyclic();
        return true;
    }

    // Arrows stop at the ends because the index is clamped, whereas Return wraps round. Keys not
    // handled here return false, so JUCE can offer them elsewhere.
    if (labels.size() > 1)
    {
        if (key == juce::KeyPress::leftKey)
        {
            setSelectedIndex (selected - 1);
            return true;
        }

        if (key == juce::KeyPress::rightKey)
        {
            setSelectedIndex (selected + 1);
            return true;
        }
    }

    return false;
}

void SegmentSwitch::focusGained (FocusChangeType) { repaint(); }

void SegmentSwitch::focusLost (FocusChangeType) { repaint(); }

void SegmentSwitch::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    drawGlassWell (g, bounds.reduced (wellInset), finish());

    // At least 1, so that the width below is not divided by zero when there are no labels.
    const auto count = juce::jmax (labels.size(), 1);
    // Both insets come off each side: a width of 100 with two labels leaves 93.2, or 46.6 per
    // segment, starting at x = 3.4.
    const auto segmentWidth =
        juce::jmax (0.0f, (bounds.getWidth() - 2.0f * (wellInset + segmentInset)) / (float) count);
    const auto segmentHeight = juce::jmax (0.0f, bounds.getHeight() - 2.0f * (wellInset + segmentInset));
    const auto left = bounds.getX() + wellInset + segmentInset;
    const auto top = bounds.getY() + wellInset + segmentInset;
    const auto alpha = isEnabled() ? 1.0f : disabledAlpha;

    g.setFont (fonts::control (labelHeight, labelWeight));

    for (int i = 0; i < labels.size(); ++i)
    {
        const juce::Rectangle<float> segment (left + (float) i * segmentWidth, top, segmentWidth, segmentHeight);
        const auto isSelected = i == selected;

        if (isSelected)
        {
            g.setColour (pearl.withAlpha (alpha));
            g.fillRoundedRectangle (segment, segmentCorner);
        }

        // The two alphas multiply for a resting label, so a disabled one is drawn at 0.8 x 0.4 =
        // 0.32.
        g.setColour (isSelected ? selectedLabel.withAlpha (alpha) : restingLabel.withAlpha (labelAlpha * alpha));
        drawTextFitted (g, labels[i], segment, juce::Justification::centred, true);
    }

    drawFocusOutline (g, *this, focusCorner);
}

std::unique_ptr<juce::AccessibilityHandler> SegmentSwitch::createAccessibilityHandler()
{
    // With more than two choices a checked state can't tell which is current, so the label is
    // given as the value and a press steps to the next.
    if (labels.size() > 2)
        return std::make_unique<PressHandler> (
            *this, juce::AccessibilityRole::comboBox, [this] { selectNextCyclic(); },
            std::function<juce::AccessibleState()>(),
            std::make_unique<TextValue> ([this] { return labels[selected]; }));

    return std::make_unique<PressHandler> (
        *this, juce::AccessibilityRole::toggleButton, [this] { toggle(); },
        [this]
        {
        // This state replaces the base class's, so focusable and focused have to be set here.
        auto state = juce::AccessibleState().withFocusable().withCheckable();
        if (hasKeyboardFocus (false))
            state = state.withFocused();
        // The last index means on in both cases: 0 with one label, 1 with a pair.
        return selected == labels.size() - 1 ? state.withChecked() : state;
        });
}
} // namespace varnel::tessel
