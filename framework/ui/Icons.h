#pragma once

#include <juce_graphics/juce_graphics.h>

/** The toolkit's icons, open strokes on the 24-unit grid that varnel::drawIcon scales and centres.
    Each call builds a new path (allocates); message thread. */
namespace varnel
{
/** Adds an open stroke through `points`, in order, to `path`. */
void addPolyline (juce::Path& path, std::initializer_list<juce::Point<float>> points);

/** A left-pointing arrowhead: previous preset. */
juce::Path previousIcon();

/** A right-pointing arrowhead: next preset. */
juce::Path nextIcon();

/** A downward arrow into a tray: save. */
juce::Path saveIcon();

/** A hooked arrow pointing left: undo. */
juce::Path undoIcon();

/** The undo icon mirrored (x becomes 24 - x): redo. */
juce::Path redoIcon();

/** A right-pointing arrow: copy between the comparison slots. */
juce::Path copyIcon();

/** Three slider lines with their knobs: settings. */
juce::Path settingsIcon();

/** An open ring with a bar through its gap: the power symbol of the Bypass chip. */
juce::Path bypassIcon();

/** A downward chevron: the preset field's drop-down mark. */
juce::Path chevronIcon();
} // namespace varnel
