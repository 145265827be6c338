#pragma once

#include "framework/ui/FontCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace varnel
{
/** Restyles JUCE's stock components (menus, alert windows, text editors, buttons, tooltips, the
    corner resizer) to the current palette and the embedded faces. Every override reads
    currentPalette() at call time, so a skin change needs only applyPaletteToLookAndFeel for
    JUCE's colour ids. One instance serves every open editor (see sharedLookAndFeel).
    Message thread only. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel() = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& layout) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    // Keeps the embedded faces parsed while any editor holds the look and feel.
    juce::SharedResourcePointer<FontCache> faces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

/** The one look and feel of the process: the live instance while any holder keeps it, else a new one
    coloured from the current palette. It dies with its last shared pointer. */
std::shared_ptr<LookAndFeel> sharedLookAndFeel();

/** Sets the colour scheme and JUCE colour ids from the current palette; call after every applySkin. */
void applyPaletteToLookAndFeel (juce::LookAndFeel_V4& lookAndFeel);
} // namespace varnel
