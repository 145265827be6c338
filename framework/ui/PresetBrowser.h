#pragma once

#include "framework/processor/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace varnel
{
class VarnelProcessor;

/** The panel that drops down under the header's preset field: a search box, the preset rows that
    the preset manager builds (group headings, favourites, matches) and five keys ("Default",
    "Init", "Revert", "Save...", "More...").

    Typing filters the rows, Up/Down and Page Up/Down move the selection over the presets, Return
    or a click loads, a click on a row's star toggles the favourite, and "More..." opens the
    actions menu. The owner (the header bar) creates, places and deletes the browser; the browser
    asks to be closed through `onClose` and never deletes itself. Opening it rescans the presets
    folder. Message thread only; allocates. */
class PresetBrowser : public juce::Component, public juce::ChangeListener, public juce::ListBoxModel
{
public:
    /** The search field. Return, Escape, Up/Down and Page Up/Down go to its callbacks (and count as
        handled even when a callback is empty); every other key edits the text. */
    class SearchBox : public juce::TextEditor
    {
    public:
        SearchBox();

        /** Up/Down give -1/+1, Page Up/Page Down -8/+8. */
        std::function<void (int)> onMoveSelection;
        std::function<void()> onReturn;
        std::function<void()> onEscape;

        bool keyPressed (const juce::KeyPress& key) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchBox)
    };

    /** One of the five keys along the browser's foot: runs `onClick` on a release inside it. */
    class Key : public juce::Component
    {
    public:
        Key (const juce::String& label, const juce::String& help);

        /** Enables or disables the key: a disabled key is drawn faint, shows the normal cursor and
            ignores clicks. Repaints when the state changes. */
        void setKeyEnabled (bool shouldBeEnabled);

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        std::function<void()> onClick;
        juce::String label;
        bool hover = false;
        bool enabled = true;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Key)
    };

    /** Rescans the presets folder and starts listening to the preset manager and to every mouse
        click on the desktop (clicks elsewhere in the same window close the browser). */
    PresetBrowser (VarnelProcessor& processor, juce::Component& anchor);
    ~PresetBrowser() override;

    /** Opens a folder in the system's file manager; true when the request went out. */
    static bool openFolderWithSystem (const juce::File& folder);

    /** Rebuilds the rows from the search text and keeps the selection on a listed preset. Also
        runs on every change message of the preset manager. */
    void refresh();
    /** Moves the selection by `delta` preset rows (headings skipped), clamped at both ends. Loads nothing. */
    void moveSelection (int delta);
    /** Shows the menu of the "More..." key: favourite, rename and delete of the loaded preset, the
        default preset's items and "Show presets folder". Asynchronous. */
    void showActionsMenu();

    /** The row the selection sits on, -1 for none. A favourite is listed twice in the grouped
        list; the keyboard moves on from the listing it reached. */
    int selectedRowNumber() const { return selectedRow; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    juce::MouseCursor getMouseCursorForRow (int row) override;

    /** Set by the owner: closes the browser later (a posted message), never inside the call. */
    std::function<void()> onClose;
    /** Set by the owner: shows the save prompt. */
    std::function<void()> onSave;
    /** Set by the owner: shows the rename prompt for a catalogue index. */
    std::function<void (int)> onRename;
    /** "Show presets folder" hands the folder to this; tests replace it. */
    std::function<bool (const juce::File&)> openFolder = openFolderWithSystem;

    VarnelProcessor& processor;
    juce::Component& anchor;
    std::vector<PresetManager::BrowserRow> rows;
    int selectedPreset = -1; ///< catalogue index of the selected preset; -1 for none
    int hoverPreset = -1;    ///< catalogue index of the preset row under the mouse; -1 for none
    bool menuOpen = false;   ///< the actions menu is showing
    std::unique_ptr<SearchBox> searchBox;
    juce::ListBox list;
    std::unique_ptr<Key> defaultKey, initKey, revertKey, saveKey, moreKey;

    /** Menu item ids of the actions menu. */
    enum ActionId
    {
        favouriteAction = 1,
        renameAction,
        deleteAction,
        useAsDefaultAction,
        resetDefaultAction,
        showFolderAction
    };

private:
    bool isPresetRow (int row) const;
    int firstRowOf (int presetIndex) const;
    void selectRow (int row);
    void loadSelected();
    void runAction (int actionId, int presetIndex, const juce::String& presetName);
    /** After the actions menu: the search box takes the keyboard again, the window first when the
        menu left the system's focus elsewhere. */
    void takeKeyboardBack();
    void paintHeading (juce::Graphics& g, const PresetManager::BrowserRow& row, int width, int height);
    void paintPreset (juce::Graphics& g, const PresetManager::BrowserRow& row, int rowNumber, int width, int height);

    // The text editor reports typing through a posted message, so keys typed together with it
    // (a paste and Return) can arrive before the rows follow: those keys bring the rows up to date first.
    void catchUpWithSearchText();

    int selectedRow = -1;
    juce::String rowsSearchText; ///< the search text the rows were built from

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace varnel
