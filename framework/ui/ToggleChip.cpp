/*
 * Runs a two-state button whose look eases towards its logical state. A plain click, Return and
 * the accessibility press all end in toggle, which writes the bound parameter or, without one, the
 * state itself; the parameter's callback brings a bound value back to the chip. Input handlers set
 * the targets of the hover and on amounts, the frame callback moves the current amounts, and
 * painting blends colours from those. The instrument skin is painted as a raised key, the other
 * skins as a pill.
 */
#include "framework/ui/ToggleChip.h"

#include "framework/ui/CurrentValue.h"
#include "framework/ui/DisplayCase.h"
#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Palette.h"
#include "framework/ui/PressHandler.h"

namespace varnel
{
namespace
{
    constexpr float disabledOpacity = 0.4f;
    constexpr float movingThreshold = 0.001f;
    // Splits parameter values into off and on, and also marks the point of the easing at which the
    // text weight and the lamp switch over.
    constexpr float onThreshold = 0.5f;

    // Pill (dark skins).
    constexpr float pillFillAlpha = 0.16f;
    constexpr float pillOutlineAlpha = 0.55f;
    constexpr float pillTextInset = 10.0f;
    constexpr float pillHoverTextAmount = 0.5f;
    constexpr float pillToneBrighten = 0.2f;
    constexpr float pillIconFraction = 0.62f;
    constexpr float pillIconStroke = 1.8f;
    constexpr float iconGap = 4.0f;
    constexpr float glassTextHeight = 12.0f;
    constexpr float studioTextHeight = 13.44f;

    // Raised key (light skin).
    constexpr float keyCorner = 4.0f;
    constexpr float keyDepth = 3.0f;
    // A fraction of keyDepth, not a length: 0.7 of 3 units sinks a fully lit key by 2.1.
    constexpr float keyPressDepth = 0.7f;
    constexpr float keyHoverOutlineAlpha = 0.16f;
    constexpr float lampInset = 8.5f;
    constexpr float lampBrightFaceLimit = 0.75f;
    constexpr juce::uint32 warmWhite = 0xFFFFF8E6;
    constexpr float lampGlowDiameter = 9.0f;
    constexpr float lampGlowAlpha = 0.35f;
    constexpr float lampDiameter = 5.0f;
    constexpr float lampRingDiameter = 4.5f;
    constexpr float lampRingAlpha = 0.18f;
    constexpr float lampRingThickness = 0.75f;
    constexpr float unlitDarken = 0.1f;
    constexpr float keyTextLeft = 11.0f;
    constexpr float keyTextRight = 19.0f;
    constexpr float keyIconFraction = 0.55f;
    constexpr float keyIconStroke = 1.8f;
    constexpr float keyTextHeight = 14.56f;
    constexpr float keyMinimumScale = 0.85f;

    // The right and bottom edges count as outside: on a chip 84 wide, x = 83.9 is a hit and x = 84
    // is not.
    bool releasedInside (const juce::Component& c, const juce::MouseEvent& e)
    {
        const auto p = e.position;
        return p.x >= 0.0f && p.y >= 0.0f && p.x < (float) c.getWidth() && p.y < (float) c.getHeight();
    }

    float amountFor (bool isOn) { return isOn ? 1.0f : 0.0f; }

    /** Draws the icon in a square at the area's left edge, vertically centred, and takes it (and a
        gap) off the area. */
    void drawLeadingIcon (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float>& area, float side,
                          juce::Colour colour, float stroke)
    {
        // Clamped so that a narrow chip shrinks the icon instead of letting it overrun the area.
        // With a width of 60 and a side of 14, the label is left 60 - 14 - 4 = 42.
        side = juce::jmin (area.getWidth(), side);
        drawIcon (g, icon, { area.getX(), area.getCentreY() - side * 0.5f, side, side }, colour, stroke);
        area.removeFromLeft (side);
        area.removeFromLeft (juce::jmin (area.getWidth(), iconGap));
    }
} // namespace

ToggleChip::ToggleChip (const juce::String& chipLabel, juce::RangedAudioParameter* parameter,
                        juce::UndoManager* undoManager)
    : label (chipLabel), frameCallback (*this, [this] (double now) { advanceFrame (now); })
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    // A click toggles without moving the keyboard focus, so keys keep going to whatever had them
    // before; the chip can still be reached by keyboard traversal.
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (chipLabel);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this] (float value)
            {
            // Parameter changes arrive here, those started by toggle included. Only the target
            // moves, so the look eases to the new state.
            on = value >= onThreshold;
            onAnim.target = amountFor (on);
            repaint();
            },
            undoManager);
        on = currentPlainValue (*parameter) >= onThreshold;
        attachment->sendInitialUpdate();
        // Must come after the initial update: that runs the callback above, which sets only the
        // target, and without the snap a chip opened on an active parameter would visibly fade in.
        onAnim.snapTo (amountFor (on));
    }
}

ToggleChip::~ToggleChip() = default;

void ToggleChip::setOn (bool shouldBeOn)
{
    on = shouldBeOn;
    onAnim.target = amountFor (on);
    repaint();
}

void ToggleChip::setIcon (juce::Path iconPath)
{
    icon = std::move (iconPath);
    showIcon = true;
    repaint();
}

void ToggleChip::setAlert (bool shouldAlert)
{
    alert = shouldAlert;
    repaint();
}

void ToggleChip::toggle()
{
    // Taken before the write, because the attachment's callback can change `on` before onToggle
    // runs below; reading `on` again there would depend on that timing.
    const bool newState = ! on;

    if (attachment != nullptr)
    {
        // The state is not set here. It follows from the attachment's callback, so the chip shows
        // what the parameter holds and not what was asked for.
        attachment->setValueAsCompleteGesture (amountFor (newState));
    }
    else
    {
        on = newState;
        onAnim.target = amountFor (on);
        repaint();
    }

    if (onToggle)
        onToggle (newState);
}

void ToggleChip::advanceFrame (double nowSeconds)
{
    const auto dt = (float) frameStep.next (nowSeconds);
    // Both amounts are advanced before the test. Calling advance inside the `||` would skip the
    // second one whenever the first had moved, and the on amount would stall during a hover fade.
    const bool hoverMoved = hoverAnim.advance (dt);
    const bool onMoved = onAnim.advance (dt);

    if (hoverMoved || onMoved)
        repaint();
}

void ToggleChip::mouseEnter (const juce::MouseEvent&) { hoverAnim.target = isEnabled() ? 1.0f : 0.0f; }

void ToggleChip::mouseExit (const juce::MouseEvent&) { hoverAnim.target = 0.0f; }

void ToggleChip::mouseUp (const juce::MouseEvent& e)
{
    // A press that is dragged off the chip and released elsewhere is dropped, which lets the user
    // back out of a click.
    if (! isEnabled() || ! releasedInside (*this, e))
        return;

    if (onAltClick && e.mods.isAltDown())
        onAltClick();
    else
        toggle();
}

void ToggleChip::enablementChanged()
{
    // Cleared on enabling as well as on disabling: a chip enabled under a resting mouse lights up
    // only when the mouse next enters it.
    hoverAnim.target = 0.0f;
    repaint();
}

bool ToggleChip::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::returnKey)
        return false;

    // Return is consumed even while the chip is disabled, so that it does not travel on to a
    // parent component and trigger something there.
    if (isEnabled())
        toggle();

    return true;
}

void ToggleChip::focusGained (FocusChangeType) { repaint(); }

void ToggleChip::focusLost (FocusChangeType) { repaint(); }

std::unique_ptr<juce::AccessibilityHandler> ToggleChip::createAccessibilityHandler()
{
    // The state function reads `on` and the focus each time it is asked, so there is no second
    // copy of the state to keep in step.
    return pressHandler (
        *this, juce::AccessibilityRole::toggleButton, [this] { toggle(); },
        [this]
        {
        // Focusable like every chip that takes the keyboard focus; checked exactly while on.
        auto state = juce::AccessibleState().withFocusable().withCheckable();
        if (hasKeyboardFocus (false))
            state = state.withFocused();
        return on ? state.withChecked() : state;
        });
}

void ToggleChip::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto tone = alert ? p.red : (p.skin == Skin::instrument ? p.accentInk() : p.accent.primary);
    const bool disabled = ! isEnabled();

    // The layer fades the finished chip as one picture. Lowering the alpha of each shape instead
    // would let the overlapping fills show through one another. It must be closed after painting,
    // under the same condition.
    if (disabled)
        g.beginTransparencyLayer (disabledOpacity);

    if (p.skin == Skin::instrument)
        paintKey (g, tone);
    else
        paintPill (g, tone);

    if (disabled)
        g.endTransparencyLayer();
}

void ToggleChip::paintPill (juce::Graphics& g, juce::Colour tone)
{
    const auto& p = currentPalette();
    // Half a unit in on each side, so that the outline, 1 unit wide and centred on this edge,
    // stays within the bounds.
    const auto face = getLocalBounds().toFloat().reduced (0.5f);
    const float radius = face.getHeight() * 0.5f;
    const float hv = hoverAnim.current;
    const float o = onAnim.current;

    g.setColour (p.control.interpolatedWith (p.controlHover, hv));
    g.fillRoundedRectangle (face, radius);

    // The tint and its outline scale with the on amount: halfway through the easing the fill alpha
    // is 0.16 * 0.5 = 0.08. At or below the threshold the neutral line is used, so an off chip
    // still has an outline.
    if (o > movingThreshold)
    {
        g.setColour (tone.withAlpha (pillFillAlpha * o));
        g.fillRoundedRectangle (face, radius);
        g.setColour (tone.withAlpha (pillOutlineAlpha * o));
    }
    else
    {
        g.setColour (p.line);
    }
    g.drawRoundedRectangle (face, radius, 1.0f);

    if (hasKeyboardFocus (false))
        drawFocusRing (g, face, radius);

    auto area = face.reduced (pillTextInset, 0.0f);
    // Hover moves the text only half of the way to full brightness; the on tone is blended in last
    // and so wins completely at an on amount of 1.
    const auto textColour = p.textDim.interpolatedWith (p.text, pillHoverTextAmount * hv)
                                .interpolatedWith (tone.brighter (pillToneBrighten), o);

    if (showIcon)
        drawLeadingIcon (g, icon, area, pillIconFraction * face.getHeight(), textColour, pillIconStroke);

    const int weight = o > onThreshold ? 2 : 1;
    g.setFont (p.skin == Skin::blackGlass ? fonts::inter (glassTextHeight, weight)
                                          : fonts::geist (studioTextHeight, weight));
    g.setColour (textColour);
    drawTextFitted (g, toDisplayCase (label), area,
                    showIcon ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

void ToggleChip::paintKey (juce::Graphics& g, juce::Colour tone)
{
    const auto& p = currentPalette();
    const auto face = getLocalBounds().toFloat().reduced (0.5f);
    const float hv = hoverAnim.current;
    const float o = onAnim.current;

    auto key = face.reduced (1.0f);
    // Leaves room under the face for the key's travel. A chip 30 high gives a face of 29, a key of
    // 27 and, less the depth of 3, a height of 24; a tiny chip stops at 0.
    key.setHeight (juce::jmax (0.0f, key.getHeight() - keyDepth));
    const auto faceColour = p.control.interpolatedWith (p.controlHover, hv).interpolatedWith (tone, o);

    drawRaisedFace (g, key, keyCorner, faceColour, keyPressDepth * o);
    // Follows the face as it sinks. The lamp, focus ring, icon and label are placed from this
    // rectangle, so they travel with the key; placing them from `key` would leave them behind by
    // up to 2.1 units.
    const auto keyTop = key.translated (0.0f, keyDepth * keyPressDepth * o);

    // The hover outline fades as the key lights: fully hovered at an on amount of 0.25 it is 0.75,
    // an alpha of 0.12.
    const float hoverOutline = (1.0f - o) * hv;
    if (hoverOutline > movingThreshold)
    {
        g.setColour (juce::Colours::black.withAlpha (keyHoverOutlineAlpha * hoverOutline));
        g.drawRoundedRectangle (keyTop.reduced (0.5f), keyCorner, 1.0f);
    }

    const juce::Point<float> lampCentre (keyTop.getRight() - lampInset, keyTop.getY() + lampInset);
    // The face takes on the tone as it lights, so the lamp colour is chosen by the face's
    // brightness: warm white on darker faces, the accent ink on those of 0.75 and above, where
    // white would hardly show.
    const auto lampColour = faceColour.getBrightness() < lampBrightFaceLimit ? juce::Colour (warmWhite) : p.accentInk();
    if (o > onThreshold)
    {
        g.setColour (lampColour.withAlpha (lampGlowAlpha));
        g.fillEllipse (juce::Rectangle<float> (lampGlowDiameter, lampGlowDiameter).withCentre (lampCentre));
        g.setColour (lampColour);
        g.fillEllipse (juce::Rectangle<float> (lampDiameter, lampDiameter).withCentre (lampCentre));
    }
    else
    {
        g.setColour (p.textFaint.darker (unlitDarken));
        g.fillEllipse (juce::Rectangle<float> (lampDiameter, lampDiameter).withCentre (lampCentre));
        g.setColour (juce::Colours::black.withAlpha (lampRingAlpha));
        g.drawEllipse (juce::Rectangle<float> (lampRingDiameter, lampRingDiameter).withCentre (lampCentre),
                       lampRingThickness);
    }

    if (hasKeyboardFocus (false))
        drawFocusRing (g, keyTop, keyCorner);

    auto area = keyTop;
    area.removeFromLeft (juce::jmin (area.getWidth(), keyTextLeft));
    // Keeps the label clear of the lamp. The glow reaches 8.5 + 4.5 = 13 units in from the right
    // edge, and the text ends at 19.
    area.removeFromRight (juce::jmin (area.getWidth(), keyTextRight));

    if (showIcon)
        drawLeadingIcon (g, icon, area, keyIconFraction * key.getHeight(), p.text, keyIconStroke);

    g.setFont (fonts::geist (keyTextHeight, o > onThreshold ? 2 : 1));
    g.setColour (p.text);
    drawSnappedText (g, toDisplayCase (label), area.toNearestInt(),
                     showIcon ? juce::Justification::centredLeft : juce::Justification::centred, 1, keyMinimumScale);
}
} // namespace varnel
