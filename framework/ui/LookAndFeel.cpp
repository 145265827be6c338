/*
 * Paints JUCE's stock widgets and measures popup-menu rows and tooltips. Most painters fetch
 * colours from currentPalette() on each call, but the tooltip painter looks up JUCE colour ids,
 * which applyPaletteToLookAndFeel has to refresh after a palette change. Measuring and painting
 * are paired: getIdealPopupMenuItemSize must allow for the insets in drawPopupMenuItem, and
 * getTooltipBounds for those in drawTooltip. sharedLookAndFeel hands out one coloured instance and
 * keeps only a weak reference to it.
 */
#include "framework/ui/LookAndFeel.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Palette.h"

#include <cmath>
#include <mutex>

namespace varnel
{
namespace
{
    constexpr float buttonCorner = 5.0f;
    constexpr float raisedButtonCorner = 4.0f;
    constexpr float pressedFaceAmount = 0.7f;
    constexpr float editorCorner = 5.0f;
    constexpr float alertCorner = 8.0f;
    constexpr float tooltipCorner = 5.0f;
    constexpr float tooltipFontHeight = 12.5f;
    constexpr int tooltipMaximumWidth = 360;
    constexpr int tooltipTextPadding = 24;
    constexpr int menuItemHeight = 30;
    // Must cover the 40 pixels drawPopupMenuItem takes off a row: 8 for the row inset, 20 for
    // padding and 12 for the tick column. The other 16 leave room for the submenu arrow's 10-pixel
    // slot.
    constexpr int menuItemExtraWidth = 56;
    constexpr int separatorWidth = 50;
    constexpr int separatorHeight = 9;
    constexpr int menuBorder = 6;
    constexpr float tickDiameter = 6.0f;
    constexpr int tickColumnWidth = 12;
    constexpr float chevronWidth = 6.0f;
    constexpr float chevronHeight = 8.0f;
    constexpr float chevronThickness = 1.4f;
    constexpr float resizerDotDiameter = 2.4f;

    // Passed to both fonts::label and fonts::geistTypeface, so the two have to agree on this
    // numbering.
    constexpr int regular = 0;
    constexpr int medium = 1;
    constexpr int semiBold = 2;

    bool isLightSkin() { return currentPalette().skin == Skin::instrument; }

    // Keeps the weak reference next to the lock that guards it, so that testing for a live
    // instance and replacing an expired one form a single step.
    struct SharedHolder
    {
        juce::SpinLock lock;
        std::weak_ptr<LookAndFeel> instance;
    };

    // The static is built on the first call, which the language makes thread-safe and independent
    // of static initialisation order.
    SharedHolder& sharedHolder()
    {
        static SharedHolder holder;
        return holder;
    }
} // namespace

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only JUCE's placeholder name for the default sans-serif is redirected; a font that names a
    // real typeface goes to the base class.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
    {
        // This returns before the bold flag is read, so bold and regular text share one face in
        // the black glass skin.
        if (currentPalette().skin == Skin::blackGlass)
            return fonts::condensedTypeface (0);

        return fonts::geistTypeface (font.isBold() ? semiBold : regular);
    }

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                        bool down)
{
    const auto& p = currentPalette();
    const auto r = insetHalfPixel (button.getLocalBounds().toFloat());

    if (p.skin != Skin::instrument)
    {
        // Pressed wins over hovered, since a button being clicked is normally under the mouse as
        // well.
        g.setColour (down ? p.popup : (highlighted ? p.controlHover : p.control));
        g.fillRoundedRectangle (r, buttonCorner);
        g.setColour (p.lineStrong);
        g.drawRoundedRectangle (r, buttonCorner, 1.0f);
        return;
    }

    // Leaves 1 pixel on each side and 3 more at the bottom, so an r of 99 by 29 gives a face of 97
    // by 24. The clamps stop a tiny button from producing a negative size.
    const juce::Rectangle<float> face (r.getX() + 1.0f, r.getY() + 1.0f, juce::jmax (r.getWidth() - 2.0f, 0.0f),
                                       juce::jmax (r.getHeight() - 2.0f - 3.0f, 0.0f));
    // The fill ignores the pressed state here; the last argument carries it instead.
    drawRaisedFace (g, face, raisedButtonCorner, highlighted ? p.controlHover : p.control,
                    down ? pressedFaceAmount : 0.0f);

    // Drawn last so that the ring lies over the face. Passing false counts focus on the button
    // itself, not on a child component.
    if (button.hasKeyboardFocus (false))
        drawFocusRing (g, face, raisedButtonCorner);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int) { return fonts::label (13.0f, medium); }

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (currentPalette().bg);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, editorCorner);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto& p = currentPalette();
    // Passing true also counts focus held by a child component of the editor.
    g.setColour (editor.hasKeyboardFocus (true) ? p.accentInk() : p.lineStrong);
    g.drawRoundedRectangle (insetHalfPixel ({ (float) width, (float) height }), editorCorner, 1.0f);
}

// The window has already laid out its title and message using the alert fonts and
// AlertWindow::textColourId, so the layout carries its own fonts and colours and none are set
// here.
void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& layout)
{
    const auto& p = currentPalette();
    const auto bounds = window.getLocalBounds().toFloat();

    g.setColour (p.popup);
    g.fillRoundedRectangle (bounds, alertCorner);
    g.setColour (p.lineStrong);
    // A stroke is centred on its path, so without the inset the outer half of this 1-pixel line
    // would fall outside the window and be clipped.
    g.drawRoundedRectangle (insetHalfPixel (bounds), alertCorner, 1.0f);

    layout.draw (g, textArea.toFloat());
}

juce::Font LookAndFeel::getAlertWindowTitleFont() { return fonts::label (16.0f, semiBold); }
juce::Font LookAndFeel::getAlertWindowMessageFont() { return fonts::label (14.0f, regular); }
juce::Font LookAndFeel::getAlertWindowFont() { return fonts::label (13.5f, regular); }

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto& p = currentPalette();
    g.fillAll (p.popup);
    g.setColour (p.lineStrong);
    g.drawRect (0, 0, width, height, 1);
}

// The unnamed icon and text-colour arguments are ignored, so an entry that supplies either is
// drawn like the others.
void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable*, const juce::Colour*)
{
    const auto& p = currentPalette();

    if (isSeparator)
    {
        g.setColour (p.line);
        // In a 9-pixel separator row, 9 / 2 gives an offset of 4, leaving 4 pixels above and below
        // the line.
        g.fillRect (area.getX() + 8, area.getY() + area.getHeight() / 2, juce::jmax (area.getWidth() - 16, 0), 1);
        return;
    }

    // The 1-pixel inset at top and bottom keeps the highlights of neighbouring rows 2 pixels
    // apart.
    const juce::Rectangle<float> r ((float) area.getX() + 4.0f, (float) area.getY() + 1.0f,
                                    (float) juce::jmax (area.getWidth() - 8, 0),
                                    (float) juce::jmax (area.getHeight() - 2, 0));

    if (isHighlighted && isActive)
    {
        g.setColour (selectionTint (p));
        g.fillRoundedRectangle (r, isLightSkin() ? 4.0f : 5.0f);
    }

    const auto contentX = r.getX() + 10.0f;
    const auto contentWidth = juce::jmax (r.getWidth() - 20.0f, 0.0f);
    // The tick column is reserved on unticked rows too, so all labels start at the same x. A
    // 200-pixel row has 172 of content and 160 of text. Capping the column at the content width
    // keeps the text width from going negative.
    const auto tickWidth = juce::jmin ((float) tickColumnWidth, contentWidth);
    const juce::Rectangle<float> textArea (contentX + tickWidth, r.getY(), contentWidth - tickWidth, r.getHeight());

    if (isTicked)
    {
        const auto dot = juce::Rectangle<float> (tickDiameter, tickDiameter)
                             .withCentre ({ contentX + tickWidth * 0.5f, r.getCentreY() });
        if (isLightSkin())
            g.setColour (p.accentInk());
        else
            g.setGradientFill (p.accentGradient (dot.getTopLeft(), dot.getBottomRight(), 1.0f));

        g.fillEllipse (dot);
    }

    g.setColour (isActive ? p.text : p.textMuted);
    g.setFont (isTicked ? fonts::label (13.0f, semiBold) : getPopupMenuFont());
    drawSnappedText (g, text, textArea.toNearestInt(), juce::Justification::centredLeft, 1, 1.0f);

    // The arrow and the shortcut share the right edge, so an entry with a submenu does not show
    // its shortcut text.
    if (hasSubMenu)
    {
        const auto slot = juce::jmin (10.0f, textArea.getWidth());
        // Centres the chevron in a slot at the right end of the text area. With the right edge at
        // 180, the slot starts at 170, the chevron at 172, and its tip is at 178.
        const auto e = textArea.getRight() - slot + (slot - chevronWidth) * 0.5f;
        const auto f = r.getY() + (r.getHeight() - chevronHeight) * 0.5f;

        juce::Path chevron;
        chevron.startNewSubPath (e, f);
        chevron.lineTo (e + chevronWidth, f + chevronHeight * 0.5f);
        chevron.lineTo (e, f + chevronHeight);

        g.setColour (p.textDim);
        g.strokePath (chevron, juce::PathStrokeType (chevronThickness, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
    }
    else if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (p.textMuted);
        drawTextFitted (g, shortcutKeyText, textArea.toNearestInt().toFloat(), juce::Justification::centredRight, true);
    }
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& sectionName)
{
    g.setFont (fonts::label (11.5f, semiBold));
    g.setColour (currentPalette().textMuted);
    // The 14-pixel inset equals the 4 + 10 used by menu rows, so headers line up with the tick
    // column. Taking 3 off the height lifts the bottom-aligned text clear of the row below.
    const juce::Rectangle<int> textArea (area.getX() + 14, area.getY(), juce::jmax (area.getWidth() - 28, 0),
                                         area.getHeight() < 4 ? 0 : area.getHeight() - 3);
    drawSnappedText (g, sectionName, textArea, juce::Justification::bottomLeft, 1, 1.0f);
}

juce::Font LookAndFeel::getPopupMenuFont() { return fonts::label (13.0f, regular); }

// JUCE's standard item height is ignored; rows have a fixed height.
void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                             int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = separatorWidth;
        idealHeight = separatorHeight;
        return;
    }

    // Measured in the tick font, so ticking an item never clips it.
    idealHeight = menuItemHeight;
    // Rounds up so a fractional width is not cut: text 61.3 wide gives 62 + 56 = 118, of which
    // drawPopupMenuItem leaves 78 for the text area.
    idealWidth = (int) std::ceil (fonts::label (13.0f, semiBold).getStringWidthFloat (text)) + menuItemExtraWidth;
}

int LookAndFeel::getPopupMenuBorderSize() { return menuBorder; }

void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const auto& p = currentPalette();
    // The light skin paints no grip at all, even while the mouse is over it.
    if (p.skin == Skin::instrument)
        return;

    g.setColour (p.textDim.withAlpha (isMouseOver || isMouseDragging ? 0.9f : 0.45f));
    const auto dot = [&] (float cx, float cy) {
        g.fillEllipse (juce::Rectangle<float> (resizerDotDiameter, resizerDotDiameter).withCentre ({ cx, cy }));
    };
    const auto fw = (float) w, fh = (float) h;
    // The dots form a right angle in the bottom corner, 5 pixels apart; in a 16 by 16 area they
    // are centred at (10, 10), (10, 5) and (5, 10).
    dot (fw - 6.0f, fh - 6.0f);
    dot (fw - 6.0f, fh - 11.0f);
    dot (fw - 11.0f, fh - 6.0f);
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    const auto font = fonts::label (tooltipFontHeight, regular);
    const auto fontHeight = (int) std::ceil (font.getHeight());
    // Uses the same font as drawTooltip, so the measured width matches what is painted. At the 360
    // cap, 336 pixels remain for the single line of text.
    const auto w =
        juce::jmin ((int) std::ceil (font.getStringWidthFloat (tipText)) + tooltipTextPadding, tooltipMaximumWidth);
    const auto h = fontHeight + 14;

    // Opens the tip towards the middle of the parent. In a parent spanning 0 to 1000, a tip 200
    // wide goes to x 688 for a pointer at 900, and to 124 for one at 100.
    auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 24;
    // The left edge is applied last, so it wins when the tip is wider than the parent; the
    // returned width is then cut to fit.
    x = juce::jmax (parentArea.getX(), juce::jmin (x, parentArea.getRight() - w));

    // Above the pointer the gap is 6 pixels: with fontHeight 13 the tip is 27 high, so a pointer
    // at 600 gives y 567 and a bottom edge at 594.
    auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (fontHeight + 20) : screenPos.y + 6;
    // The inner jmax keeps the upper limit from dropping below the lower one, which jlimit
    // requires, when the parent is shorter than the tip.
    y = juce::jlimit (parentArea.getY(), parentArea.getY() + juce::jmax (parentArea.getHeight() - fontHeight - 14, 0),
                      y);

    return { x, y, juce::jmin (parentArea.getWidth(), w), juce::jmin (parentArea.getHeight(), h) };
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds ((float) width, (float) height);

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, tooltipCorner);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (insetHalfPixel (bounds), tooltipCorner, 1.0f);

    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.setFont (fonts::label (tooltipFontHeight, regular));
    // The 12-pixel side insets add up to tooltipTextPadding; change them together or the text will
    // no longer fit its measured width.
    drawSnappedText (g, text, { 12, 4, juce::jmax (width - 24, 0), juce::jmax (height - 8, 0) },
                     juce::Justification::centredLeft, 1, 1.0f);
}

std::shared_ptr<LookAndFeel> sharedLookAndFeel()
{
    auto& holder = sharedHolder();
    // Held through creation so that two callers cannot each build an instance. A SpinLock is not
    // re-entrant, so nothing called below may call sharedLookAndFeel again.
    const juce::SpinLock::ScopedLockType lock (holder.lock);

    // Locking the weak pointer tests and takes ownership in one step, so the instance cannot die
    // before it is returned. A live instance is not recoloured here.
    if (auto live = holder.instance.lock())
        return live;

    auto created = std::make_shared<LookAndFeel>();
    applyPaletteToLookAndFeel (*created);
    holder.instance = created;
    return created;
}

void applyPaletteToLookAndFeel (juce::LookAndFeel_V4& lookAndFeel)
{
    const auto& p = currentPalette();
    const auto ink = p.accentInk();
    const auto tint = selectionTint (p);
    const auto light = p.skin == Skin::instrument;

    // Has to come first, because setColourScheme resets the colour ids and would overwrite the
    // calls below. Arguments are positional: window, widget and menu background, outline, default
    // text, default fill, highlighted text, highlighted fill, menu text.
    lookAndFeel.setColourScheme (juce::LookAndFeel_V4::ColourScheme (p.panel, p.well, p.popup, p.line, p.text, p.popup,
                                                                     p.bg, p.accent.primary, p.text));

    // The menu painters above read the palette directly; these ids serve code that looks colours
    // up through JUCE.
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, p.popup);
    lookAndFeel.setColour (juce::PopupMenu::textColourId, p.text);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, tint);
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, p.text);

    lookAndFeel.setColour (juce::TextEditor::backgroundColourId, p.bg);
    lookAndFeel.setColour (juce::TextEditor::textColourId, p.text);
    lookAndFeel.setColour (juce::TextEditor::highlightColourId, ink.withAlpha (0.35f));
    lookAndFeel.setColour (juce::TextEditor::outlineColourId, p.lineStrong);
    lookAndFeel.setColour (juce::TextEditor::focusedOutlineColourId, ink);

    lookAndFeel.setColour (juce::CaretComponent::caretColourId, light ? p.text : p.accent.primary);

    lookAndFeel.setColour (juce::AlertWindow::backgroundColourId, p.popup);
    lookAndFeel.setColour (juce::AlertWindow::textColourId, p.text);
    lookAndFeel.setColour (juce::AlertWindow::outlineColourId, p.lineStrong);

    lookAndFeel.setColour (juce::TextButton::buttonColourId, p.control);
    lookAndFeel.setColour (juce::TextButton::textColourOffId, p.text);
    lookAndFeel.setColour (juce::TextButton::textColourOnId, p.text);

    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, p.lineStrong);

    // The light skin swaps the two colours, giving light text on a dark tip that stands out from
    // the pale window.
    lookAndFeel.setColour (juce::TooltipWindow::backgroundColourId, light ? p.text : p.popup);
    lookAndFeel.setColour (juce::TooltipWindow::textColourId, light ? p.popup : p.text);
    lookAndFeel.setColour (juce::TooltipWindow::outlineColourId, p.lineStrong);

    // JUCE caches the face it resolved for the default sans-serif name; the skin decides that face.
    juce::Typeface::clearTypefaceCache();
}
} // namespace varnel
