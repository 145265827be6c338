#pragma once

#include "framework/ui/FooterBar.h"
#include "framework/ui/HeaderBar.h"
#include "framework/ui/LookAndFeel.h"
#include "framework/ui/Palette.h"
#include "framework/ui/TimedCallback.h"
#include "framework/ui/ToggleChip.h"
#include "framework/ui/tessel/ImageCacheScale.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace varnel
{
class VarnelProcessor;

/** The process-wide per-user settings file (settings.xml in the "Fenwar" folder of the user's
    application-data folder; ~/.config/Fenwar on Linux), created on first use. A file that the guarded
    reader refuses is set aside (renamed) and the settings start from their defaults. One key, "skin":
    "instrument" (the default) or "dark". Message thread only. */
juce::PropertiesFile& uiSettings();

/** Reads the settings file again, vetted like the first read; keys the file does not hold return to
    their defaults. Message thread only; allocates. */
void reloadUiSettings();

/** True when `text`, the contents of a settings file, may be handed to JUCE's XML parser: the
    framework's guarded reader accepts it (no document type, entity, deep nesting or other text
    we never write) and its root is PROPERTIES. Any thread; linear in the length. */
bool isAcceptableSettingsText (const juce::String& text);

/** A size x size ARGB image of faint white noise (alphas 0 to 6 of 255) from a fixed seed: the
    texture of the Studio skin's background. Allocates. */
juce::Image makeNoiseTexture (int size);

/** Keyboard traversal as usual, but no component takes the focus by itself when the editor gets it. */
class NoDefaultFocusTraverser : public juce::KeyboardFocusTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component* parentComponent) override;
};

/** The base of every product editor. Lays its content out once at the product's base size and
    scales it as a whole to the window; holds the header and footer bars, the Bypass, Delta and Match
    chips, the shared look and feel and the user's skin, size limits at the base aspect ratio with a
    corner resizer, the live-resize handling and the interface scale kept in the instance state.

    A product editor runs this constructor first, adds its components to `content`, places them in
    `layoutContent` and calls `finishSetup` last. `liveResize` and `renderScale` come from
    tessel::ImageCacheScale, where the image caches of the widget set find them. Everything runs on
    the message thread. */
class VarnelEditor : public juce::AudioProcessorEditor, public tessel::ImageCacheScale
{
public:
    /** The editor's one child: everything else lives inside it, laid out at the base size. Opaque. */
    class Content : public juce::Component
    {
    public:
        Content();

        void paint (juce::Graphics& g) override;
        void resized() override;

        /** The light skin's raised panel. */
        void paintPanel (juce::Graphics& g);

        std::function<void (juce::Rectangle<int>)> onLayout; ///< run by resized with the local bounds
        juce::Rectangle<float> panelBounds;                  ///< the light skin's panel; empty otherwise
        juce::Image noise;                                   ///< the Studio skin's texture

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    /** Size limits; keeps the aspect ratio only while the shell's own corner is dragged. Every other
        resize (the host's frame, the host's requests) is held to the limits alone, and the settle step
        restores the ratio afterwards. */
    class Constrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

        std::function<bool()> isCornerDrag; ///< true while the corner resizer is being dragged
    };

    /** JUCE's bottom-right corner resizer, except over a control: it lies above the content, and
        the footer's rightmost chip reaches under it, so a click there belongs to whatever control
        lies below. Where only the content or the footer's background lies below, it resizes. */
    class CornerResizer : public juce::ResizableCornerComponent
    {
    public:
        CornerResizer (VarnelEditor& editor, juce::ComponentBoundsConstrainer& constrainer);

        bool hitTest (int x, int y) override;

    private:
        VarnelEditor& owner;
    };

    /** Builds the shell for `processor`; `productName` is the product's short name for the header,
        `accent` its accent colours and baseWidth x baseHeight its design size. The editor has no size
        until finishSetup. */
    VarnelEditor (VarnelProcessor& processor, const juce::String& productName, Accent accent, int baseWidth,
                  int baseHeight);
    ~VarnelEditor() override;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentSizeChanged() override;

    /** Places the product's components in `area`, the space between header and footer in the
        content's coordinates at the base size. */
    virtual void layoutContent (juce::Rectangle<int> area) = 0;

    //==============================================================================
    /** Resizes the editor to `scale` x the base size, scale clamped to 0.6..3 (a non-finite scale
        changes nothing). The settings menu's sizes. */
    void setInterfaceScale (float scale);

    /** Stores the user's skin in the settings file (saved at once) and applies it, unless a product
        forces its own skin; lays the content out again and repaints. */
    void chooseSkin (Skin skin);

    /** Follows the processor's level match: the Match chip's state, and its label with the matching
        gain to the nearest 0.5 dB while on. Run four times a second and after the chip hooks. */
    void updateMatchChip();

    /** The settle step, 180 ms after the last resize of a live resize: waits while a mouse button is
        down, restores the aspect ratio (once per size), then ends the live resize. */
    void settleResize();

    /** The host check, 250 ms after the parent's size changed: a parent that differs from the editor
        by more than 2 px gets one nudge (two size changes ending at the editor's own size) per size. */
    void checkHostSize();

    /** The Bypass chip's Alt-click: the loudness-matched bypass. */
    void matchedBypassClicked();
    /** The Delta chip's hook. */
    void deltaToggled (bool on);
    /** The Match chip's hook. */
    void matchToggled (bool on);

    /** The size at the end of the last settle step. */
    juce::Point<int> getSettledSize() const noexcept { return { settledWidth, settledHeight }; }
    /** True while a settle step is due. */
    bool isSettlePending() const noexcept { return settleTimer.isTimerRunning(); }
    /** True while a host check is due. */
    bool isHostCheckPending() const noexcept { return hostCheckTimer.isTimerRunning(); }

    /** The number of live editors in this process. */
    static int getOpenEditorCount() noexcept { return openEditorCount; }
    /** True once this process has pinned the Windows graphics libraries (or, elsewhere, tried to). */
    static bool areGraphicsLibrariesPinned() noexcept { return graphicsLibrariesPinned; }

    static constexpr float minimumScale = 0.6f;
    static constexpr float maximumScale = 3.0f;
    static constexpr int headerHeight = 52;
    static constexpr int footerHeight = 32;
    static constexpr int settleDelayMs = 180;
    static constexpr int hostCheckDelayMs = 250;
    static constexpr int refreshRateHz = 4;

protected:
    /** The product editor's last constructor step: size limits and aspect ratio, the corner resizer,
        the content's first layout and the stored interface scale. */
    void finishSetup();

    /** Lays out the shell inside the content's bounds, then calls layoutContent. */
    void layoutShell (juce::Rectangle<int> bounds);

public:
    VarnelProcessor& processor;               ///< the instance's processor
    const int baseWidth, baseHeight;          ///< the product's design size in content units
    const Accent accent;                      ///< as passed; every skin is applied with a copy
    std::shared_ptr<LookAndFeel> lookAndFeel; ///< the process-wide instance, held for the editor's life
    Content content;                          ///< the product adds its components here
    HeaderBar header;
    FooterBar footer;
    Constrainer constrainer;
    ToggleChip bypassChip, deltaChip, matchChip;

    /** Whether a mouse button is down now; the settle step waits while it is. Tests replace it. */
    std::function<bool()> isMouseButtonDown;

private:
    void applySkinFromSettings();
    void applySkinInForce (Skin userSkin);
    void useSoftwareRenderer();
    void restoreRenderer();
    static void pinGraphicsLibraries();

    TimedCallback refreshTimer;
    int settledWidth = 0, settledHeight = 0;
    int lastCorrectedWidth = 0, lastCorrectedHeight = 0;
    bool correctionPending = false;
    int savedRenderer = -1;
    TimedCallback settleTimer;
    TimedCallback hostCheckTimer;
    int lastNudgedParentWidth = 0, lastNudgedParentHeight = 0;

    static inline int openEditorCount = 0;
    static inline bool graphicsLibrariesPinned = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnelEditor)
};
} // namespace varnel
