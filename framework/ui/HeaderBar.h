#pragma once

#include "framework/ui/IconButton.h"
#include "framework/ui/Palette.h"
#include "framework/ui/PresetBrowser.h"
#include "framework/ui/ToggleChip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace varnel
{
class VarnelProcessor;

/** The strip across the top of every editor: the brand block, the preset group (previous, the
    preset field, next, save), undo and redo, the A and B comparison chips, copy A to B, and the
    settings button.

    The preset field opens the preset browser under the header (in the header's parent); the save
    button and the browser's rename item open text prompts inside the editor window, which report
    a failed save or rename instead of dropping it. The header follows the preset manager, the undo
    manager and the A/B slots through their change messages and checks the edited marker four
    times a second. Prompts and menus are asynchronous: nothing runs a nested modal loop.
    Message thread only; allocates. */
class HeaderBar : public juce::Component, public juce::ChangeListener, public juce::Timer
{
public:
    /** The preset name with the edited marker and a drop-down chevron; a click opens the browser. */
    class PresetField : public juce::Component
    {
    public:
        PresetField();

        /** The name as drawn in `room` px of `font`: unchanged when it fits, else cut at its end
            (keeping at least one character) and ended with "...". */
        static juce::String fitName (const juce::String& name, const juce::Font& font, float room);

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;

        std::function<void()> onClick;
        juce::String text; ///< the loaded preset's name
        bool edited = false;
        bool hover = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetField)
    };

    HeaderBar (VarnelProcessor& processor, const juce::String& productName);
    ~HeaderBar() override;

    /** Opens the preset browser under the preset group, with `searchText` in its search box; when
        it is open already, closes it instead. Needs a parent component. */
    void showPresetBrowser (const juce::String& searchText);

    /** The interface sizes the settings menu offers, as scale factors. */
    static constexpr float interfaceScales[] = { 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };
    /** A size is ticked when the stored scale lies closer than this. */
    static constexpr float scaleTickTolerance = 0.02f;
    /** Edited-marker checks per second. */
    static constexpr int editedCheckHz = 4;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Shows or hides the edited marker when the edited state changed since the last check. */
    void timerCallback() override;

    /** Set by the editor shell; called with the scale chosen in the settings menu. */
    std::function<void (float)> onInterfaceScale;
    /** Optional, set by the product editor; adds its own entries to the settings menu. */
    std::function<void (juce::PopupMenu&)> settingsMenuExtras;
    /** Set by the editor shell; called with the skin chosen in the settings menu. */
    std::function<void (Skin)> onSkinChosen;

    VarnelProcessor& processor;
    juce::String productName;
    std::unique_ptr<PresetField> presetField;
    IconButton prevButton, nextButton, saveButton, undoButton, redoButton;
    ToggleChip chipA, chipB;
    IconButton copyButton, settingsButton;
    std::unique_ptr<PresetBrowser> browser;    ///< the open preset browser, or null
    std::unique_ptr<juce::AlertWindow> prompt; ///< the open prompt or notice, or null
    juce::Rectangle<int> brandBounds;          ///< set by resized; empty until then
    juce::Image logo;                          ///< decoded on the first black glass paint
    bool logoLoaded = false;

private:
    void showSaveDialog();
    void showRenamePrompt (int presetIndex);
    void showSettingsMenu();
    void showTextPrompt (const juce::String& title, const juce::String& initialText, const juce::String& okText,
                         std::function<void (const juce::String&)> onOk);
    void showNotice (const juce::String& title, const juce::String& message);
    /** Shows `window` as the prompt (replacing any open one) and runs `onResult` with its result,
        only while the header exists and `window` is still its prompt. */
    void presentPrompt (std::unique_ptr<juce::AlertWindow> window, juce::Component* focusTarget,
                        std::function<void (int)> onResult);
    void onPromptResult (int result, const std::function<void (const juce::String&)>& onOk);
    void retirePrompt();
    void refresh();
    juce::Rectangle<int> presetGroupBounds() const;
    void drawInstrumentBrand (juce::Graphics& g);
    void drawStudioBrand (juce::Graphics& g);
    void drawBrand (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
} // namespace varnel
