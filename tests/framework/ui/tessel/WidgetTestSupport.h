#pragma once

#include "tests/support/DesktopHost.h"
#include "tests/support/MouseEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace halvex::test
{
/** The items of a menu in order, section headers and separators included. */
inline std::vector<juce::PopupMenu::Item> menuItems (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());
    return items;
}

/** The popup menu windows on the desktop (JUCE names them "menu"), only the visible ones when asked. */
inline int menuWindowCount (bool visibleOnly)
{
    auto& desktop = juce::Desktop::getInstance();
    int count = 0;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i);
            c != nullptr && c->getName() == "menu" && (c->isVisible() || ! visibleOnly))
            ++count;
    return count;
}

/** The popup menus open now. */
inline int openMenuCount() { return menuWindowCount (true); }

/** Closes every open popup menu and lets the message loop delete their windows. */
inline void closeAllMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesUntil ([] { return menuWindowCount (false) == 0; });
}
} // namespace halvex::test
