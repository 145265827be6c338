#pragma once

// Drives real windows the way a user does: mouse events through the window's peer (JUCE's own
// dispatch, global mouse listeners included) and popup menus through their items' accessibility
// actions. Waits are polls on a condition (or on the posted messages), never fixed times.
#include "tests/support/DesktopHost.h"
#include "tests/support/MouseEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace halvex::test
{
/** Runs the message loop until `condition` holds, however long a loaded machine takes; false only
    when the hang guard of pumpMessagesUntil runs out. */
inline bool pumpUntil (const std::function<bool()>& condition) { return pumpMessagesUntil (condition); }

/** Lets every message already posted run (async deletes, change messages, command messages). */
inline void settle() { runPostedMessages(); }

/** A mouse event of the main mouse source through the peer of `window` at a point of `window`
    (never part of a double-click). */
inline void injectMouse (juce::Component& window, juce::Point<int> position, juce::ModifierKeys mods)
{
    auto* peer = window.getPeer();
    jassert (peer != nullptr);
    if (peer != nullptr)
        sendToPeer (*peer, position.toFloat(), mods);
}

/** Moves the mouse to `position` of `window` (no button held). */
inline void moveMouse (juce::Component& window, juce::Point<int> position) { injectMouse (window, position, {}); }

/** Presses and releases the left button at `position` of `window`. */
inline void clickAt (juce::Component& window, juce::Point<int> position)
{
    injectMouse (window, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    injectMouse (window, position, {});
}

/** Clicks the centre of `target`, which lies inside `window`. */
inline void clickOn (juce::Component& window, juce::Component& target)
{
    clickAt (window, window.getLocalPoint (&target, target.getLocalBounds().getCentre()));
}

/** The items of a menu in order, section headers and separators included. */
inline std::vector<juce::PopupMenu::Item> menuItems (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());
    return items;
}

/** Whether a desktop window is a popup menu's (JUCE names them "menu"). */
inline bool isMenuWindow (const juce::Component* c) { return c != nullptr && c->getName() == "menu"; }

/** The popup menu windows on the desktop, only the visible ones when asked. */
inline int menuWindowCount (bool visibleOnly)
{
    auto& desktop = juce::Desktop::getInstance();
    int count = 0;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); isMenuWindow (c) && (c->isVisible() || ! visibleOnly))
            ++count;
    return count;
}

/** The popup menus open now. */
inline int openMenuCount() { return menuWindowCount (true); }

/** The topmost popup-menu window on the desktop, or null. */
inline juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); isMenuWindow (c) && c->isShowing())
            return c;

    return nullptr;
}

/** The texts of a menu window's items in order (separators read as "---"). */
inline juce::StringArray menuItemTexts (juce::Component& menuWindow)
{
    juce::StringArray texts;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* handler = child->getAccessibilityHandler();
                handler != nullptr && child->getParentComponent() != nullptr)
            {
                const auto title = handler->getTitle();
                if (child->getWidth() > 0 && child->getHeight() > 0)
                {
                    texts.add (title.isEmpty() ? "---" : title);
                    continue;
                }
            }
            collect (*child);
        }
    };
    collect (menuWindow);
    return texts;
}

/** Where the item titled `text` lies in the menu window (the window's coordinates); empty when
    there is none. */
inline juce::Rectangle<int> menuItemArea (juce::Component& menuWindow, const juce::String& text)
{
    std::function<juce::Component*(juce::Component&)> find = [&] (juce::Component& c) -> juce::Component*
    {
        for (auto* child : c.getChildren())
        {
            if (auto* handler = child->getAccessibilityHandler();
                handler != nullptr && handler->getTitle() == text && child->getHeight() > 0)
                return child;
            if (auto* found = find (*child))
                return found;
        }
        return nullptr;
    };
    auto* item = find (menuWindow);
    return item != nullptr ? menuWindow.getLocalArea (item, item->getLocalBounds()) : juce::Rectangle<int>();
}

/** Runs an accessibility action of the item titled `text` in the menu window. */
inline bool invokeMenuItem (juce::Component& menuWindow, const juce::String& text,
                            juce::AccessibilityActionType action = juce::AccessibilityActionType::press)
{
    std::function<bool (juce::Component&)> find = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* handler = child->getAccessibilityHandler();
                handler != nullptr && handler->getTitle() == text && child->getHeight() > 0)
                return handler->getActions().invoke (action);
            if (find (*child))
                return true;
        }
        return false;
    };
    return find (menuWindow);
}

/** Presses the item titled `text` in the menu window, waits for the menu to close and then lets
    the item's action run: JUCE posts the action after the message that deletes the menu window,
    so the window being gone alone does not say that the action has run. False when no such item
    was pressed or the menu never closed. */
inline bool chooseMenuItem (juce::Component& menuWindow, const juce::String& text)
{
    if (! invokeMenuItem (menuWindow, text))
        return false;
    const bool closed = pumpUntil ([] { return findMenuWindow() == nullptr; });
    settle();
    return closed;
}

/** Waits for a menu window to open and returns it, or null. */
inline juce::Component* waitForMenu()
{
    juce::Component* window = nullptr;
    pumpUntil ([&] { return (window = findMenuWindow()) != nullptr; });
    settle();
    return window;
}

/** Closes every open popup menu and lets the message loop delete their windows. */
inline void dismissMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([] { return menuWindowCount (false) == 0; });
}
} // namespace halvex::test
