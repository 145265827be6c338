/*
 * Lays out a row of items from the right edge and uses the space left of them for text: help for
 * the component under the mouse, or a hint when there is none. Mouse events come from the followed
 * root and its children, and a changed help text triggers a repaint. Painting asks getTextArea for
 * the free space, which relies on the item positions set by resized.
 */
#include "framework/ui/FooterBar.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Help.h"
#include "framework/ui/Palette.h"

namespace varnel
{
namespace
{
    constexpr int rowMargin = 8;   // between the footer's edges and the row, and between items
    constexpr int topRule = 2;     // the row sits below the top rule
    constexpr int itemPadding = 8; // row height minus the tallest item
    constexpr int itemHeight = 22;
    constexpr int textLeft = 14;
    constexpr int textGapBeforeItems = 12;
    constexpr int textRight = 14; // with no visible item
    constexpr int narrowestText = 90;

    constexpr float backgroundAlpha = 0.7f;
    constexpr float lightRuleHeight = 1.5f;
    constexpr float textHeight = 12.0f;
    constexpr float lightTextHeight = 11.5f;
    constexpr float wrappedTextHeight = 11.0f;
    constexpr int wrappedLines = 2;
} // namespace

// Passing true also delivers events from nested children. The root must outlive this bar, whose
// destructor unregisters from it.
FooterBar::FooterBar (juce::Component& rootToFollow) : root (rootToFollow) { root.addMouseListener (this, true); }

FooterBar::~FooterBar() { root.removeMouseListener (this); }

// Items added earlier sit further right. The component must not be null, as the layout uses it at
// once.
void FooterBar::addItem (juce::Component* component, int width)
{
    items.push_back ({ component, width });
    addAndMakeVisible (component);
    resized();
}

void FooterBar::mouseEnter (const juce::MouseEvent& e)
{
    const auto text = findHelp (e.eventComponent);
    if (text != helpText)
    {
        helpText = text;
        repaint();
    }
}

// Help that changes while the pointer stays inside one component is picked up on the next move.
void FooterBar::mouseMove (const juce::MouseEvent& e) { mouseEnter (e); }

void FooterBar::mouseExit (const juce::MouseEvent&)
{
    if (helpText.isNotEmpty())
    {
        helpText.clear();
        repaint();
    }
}

void FooterBar::resized()
{
    const auto bounds = getLocalBounds();
    const int rowHeight = juce::jmax (0, bounds.getHeight() - topRule);
    const int height = juce::jmin (rowHeight - itemPadding, itemHeight);
    const int top = bounds.getY() + (rowHeight - height) / 2 + topRule;

    int room = juce::jmax (0, bounds.getWidth() - 2 * rowMargin);
    // Hidden items keep their place in the row. With a bar width of 400, items of 100 and 60 land
    // at x 292 and 224.
    for (auto& item : items)
    {
        const int width = juce::jmin (item.width, room);
        item.component->setBounds (bounds.getX() + rowMargin + room - width, top, width, height);
        // Capping the gap at what is left keeps room from going negative; once it reaches 0, later
        // items get width 0.
        room -= width + juce::jmin (room - width, rowMargin);
    }

    repaint();
}

juce::Rectangle<int> FooterBar::getTextArea() const
{
    const auto bounds = getLocalBounds();
    int left = bounds.getX() + textLeft;
    int width = juce::jmax (0, bounds.getWidth() - textLeft - textRight);

    // The leftmost visible item is the latest added among the visible ones.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
    {
        if (it->component->isVisible())
        {
            // An item at x 224 gives a text area from 14 to 212. One at x 20 pulls left back to 8,
            // so the width is 0 and not negative.
            const int end = it->component->getX() - textGapBeforeItems;
            left = juce::jmin (left, end);
            width = end - left;
            break;
        }
    }

    return { left, bounds.getY() + topRule, width, juce::jmax (0, bounds.getHeight() - topRule) };
}

void FooterBar::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const bool lightSkin = p.skin == Skin::instrument;

    if (lightSkin)
    {
        g.setColour (p.text);
        g.fillRect (juce::Rectangle<float> (0.0f, 1.0f, (float) getWidth(), lightRuleHeight));
    }
    else
    {
        g.setColour (p.bg.withAlpha (backgroundAlpha));
        g.fillRect (getLocalBounds());
        g.setColour (p.line);
        g.drawHorizontalLine (0, 0.0f, (float) getWidth());
    }

    const auto area = getTextArea();
    if (area.getWidth() < narrowestText)
        return;

    const bool showingHelp = helpText.isNotEmpty();
    auto font = fonts::label (lightSkin ? lightTextHeight : textHeight, 0);
    juce::String text = showingHelp ? helpText : juce::String (hint);
    if (! showingHelp && roundedUpWidth (font, text) > (float) area.getWidth())
        text = shortHint;

    g.setColour (showingHelp ? p.textDim : p.textMuted);

    // Measured again because the text may have been swapped for the short hint. Text that is still
    // too wide wraps in a smaller font.
    if (roundedUpWidth (font, text) <= (float) area.getWidth())
    {
        g.setFont (font);
        drawTextFitted (g, text, area.toFloat(), juce::Justification::centredLeft, true);
    }
    else
    {
        g.setFont (fonts::label (wrappedTextHeight, 0));
        drawSnappedText (g, text, area, juce::Justification::centredLeft, wrappedLines, 1.0f);
    }
}
} // namespace varnel
