#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace varnel::tessel
{
/** The two finishes of the black glass plates. Stored in the instance state as "tesselFinish":
    1 Purple (also when the property is missing), any other value Black. */
enum class Finish : std::int32_t
{
    black = 0,
    purple = 1
};

/** Roles of the fourteen colours of a finish, in table order. */
enum FinishColour
{
    grainStart = 0,
    grainMiddle,
    grainEnd,
    sheen,       ///< light tint of glows, bevels, lines, scratches and glints
    sheenSecond, ///< every third flow line
    bodyStart,
    bodyAt22,
    bodyAt70,
    bodyEnd,
    screwLight,
    screwMiddle,
    screwDark,
    wellTop,
    wellBottom,
    numFinishColours
};

using FinishColours = std::array<juce::Colour, numFinishColours>;

/** The colours of a finish; any value other than Purple gets the Black set. Process-wide table,
    built on first use. Message thread only. */
const FinishColours& finishColours (Finish finish);

/** The finish stored in an instance state: Purple when "tesselFinish" is missing or 1, else Black. */
Finish finishFromState (const juce::ValueTree& state);

/** Adds the enabled submenu "Colour" with "Purple" and "Black", the stored finish ticked. Choosing
    an entry writes "tesselFinish" (1 or 0) to `state` without undo, then runs `onChosen` (when set).
    The items keep their own reference to the tree, so they stay safe after the caller is gone;
    `onChosen` must guard whatever it touches. Message thread only. */
void addFinishMenu (juce::PopupMenu& menu, juce::ValueTree state, std::function<void()> onChosen);
} // namespace varnel::tessel
