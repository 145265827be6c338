#pragma once

// Input (and exposure) as the X server delivers it, for driving an editor in a real window: a
// hosted one that lives in the plug-in's own JUCE copy (the host can't reach its components), or
// one of the test's own whose input, focus and repaint faults only real X events show. Events are
// synthesised with the XTEST extension on the test's display, so they reach whichever window lies
// under the pointer (or holds the keyboard focus), exactly as a user's would. This header and its
// source keep X11's headers away from JUCE's translation units.

#include <cstdint>
#include <string>
#include <vector>

namespace halvex::test::xinput
{
/** True when the display opens and offers XTEST. */
bool isAvailable();

/** Waits until the server has handled every request sent so far (the events they make are then
    on their way to the windows' clients). */
void sync();

/** Moves the pointer to a point of the screen (pixels). */
void moveTo (int x, int y);
/** Presses or releases a mouse button (1 left, 3 right) where the pointer is. */
void pressButton (int button);
void releaseButton (int button);
/** Moves to (x, y) and clicks the left button there. */
void clickAt (int x, int y);
/** Presses the left button at `from`, moves to `to` in `steps` even steps, releases there. */
void dragFrom (int fromX, int fromY, int toX, int toY, int steps);

/** Gives the keyboard focus to the innermost window at a point of the screen, as a host does when
    the user clicks into a plug-in's view. */
void focusWindowAt (int x, int y);

/** Presses and releases the key of an X keysym name ("Return", "Escape", "Down", "a", "space"). */
void tapKey (const std::string& keysymName);
/** Types lowercase letters, digits and spaces, one key at a time. */
void typeText (const std::string& text);

/** Has the X server ask the window under an area of the screen to repaint the area, as when
    another window over it moves away (an Expose event): first the area of that window, the
    innermost at the area's top-left corner, is filled with one colour (0xRRGGBB) behind its
    client's back, so it shows the colour until the client has repainted it. */
void exposeArea (int x, int y, int width, int height, std::uint32_t rgb);

/** The screen's pixels in an area, as 0xAARRGGBB values row by row (alpha 0xFF); empty when the
    display can't be read. */
std::vector<std::uint32_t> grabScreen (int x, int y, int width, int height);
} // namespace halvex::test::xinput
