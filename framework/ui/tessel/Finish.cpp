/*
 * Turns the finish number kept in the instance state into a colour table and lets the user change
 * it from a popup menu. The state tree is the single source of the setting: purpleStored reads it
 * afresh for finishFromState and for the menu ticks, so both treat a missing or odd value alike. A
 * painter passes the resulting Finish to finishColours, and a menu choice writes back to the same
 * tree.
 */
#include "framework/ui/tessel/Finish.h"

#include "framework/processor/StateKeys.h"

namespace varnel::tessel
{
namespace
{
    constexpr int storedPurple = (int) Finish::purple;
    constexpr int storedBlack = (int) Finish::black;

    // Any stored value other than exactly 1 means Black (a damaged or foreign state included).
    bool purpleStored (const juce::ValueTree& state)
    {
        // Comparing as double keeps fractions apart: a stored 1.5 would truncate to 1 as an int,
        // but here it gives Black.
        return (double) state.getProperty (keys::tesselFinish, storedPurple) == (double) storedPurple;
    }
} // namespace

const FinishColours& finishColours (Finish finish)
{
    // The entries are matched to FinishColour by position, so a new role needs its colour at the
    // same place in both tables.
    static const FinishColours black { juce::Colour (0xFF18181B), juce::Colour (0xFF0A0A0C), juce::Colour (0xFF111114),
                                       juce::Colour (0xFFE8EAF0), juce::Colour (0xFFD6D8DE), juce::Colour (0xFFCBCBD0),
                                       juce::Colour (0xFF4D4D52), juce::Colour (0xFF1B1B1E), juce::Colour (0xFF070709),
                                       juce::Colour (0xFF8C8C92), juce::Colour (0xFF36363C), juce::Colour (0xFF0C0C0E),
                                       juce::Colour (0xFF070709), juce::Colour (0xFF141416) };

    static const FinishColours purple { juce::Colour (0xFF201940), juce::Colour (0xFF120E26), juce::Colour (0xFF191334),
                                        juce::Colour (0xFFDED2FF), juce::Colour (0xFFAAC3FF), juce::Colour (0xFFC4B8F2),
                                        juce::Colour (0xFF4B3F86), juce::Colour (0xFF1A1533), juce::Colour (0xFF07060D),
                                        juce::Colour (0xFF8D84B3), juce::Colour (0xFF3A3360), juce::Colour (0xFF0D0B18),
                                        juce::Colour (0xFF07060F), juce::Colour (0xFF141127) };

    return finish == Finish::purple ? purple : black;
}

Finish finishFromState (const juce::ValueTree& state) { return purpleStored (state) ? Finish::purple : Finish::black; }

void addFinishMenu (juce::PopupMenu& menu, juce::ValueTree state, std::function<void()> onChosen)
{
    const auto purpleShown = purpleStored (state);

    const auto choose = [state, onChosen] (int stored)
    {
        // The captured tree is const inside this lambda, hence the copy; it refers to the same
        // shared data, so the write reaches the caller's state.
        auto tree = state;
        tree.setProperty (keys::tesselFinish, stored, nullptr);
        if (onChosen)
            onChosen();
    };

    juce::PopupMenu colours;

    juce::PopupMenu::Item purple ("Purple");
    purple.setTicked (purpleShown).setAction ([choose] { choose (storedPurple); });
    colours.addItem (std::move (purple));

    juce::PopupMenu::Item black ("Black");
    black.setTicked (! purpleShown).setAction ([choose] { choose (storedBlack); });
    colours.addItem (std::move (black));

    menu.addSubMenu ("Colour", colours, true);
}
} // namespace varnel::tessel
