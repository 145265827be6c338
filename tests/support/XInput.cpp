/*
 * Drives an X display as a user would, with synthesised pointer, button and key events, and can
 * also set the focus, paint over a window and read the screen back. All calls share one
 * connection, and each call that sends input ends in a round trip to the server, so a test
 * continues only once its events exist. The input functions pass the connection on without a null
 * check, so isAvailable() must have returned true first. Clicks, drags and typed text are built
 * from the single moves, presses and key taps.
 */
#include "tests/support/XInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace halvex::test::xinput
{
namespace
{
    /** One connection for the whole run, opened on first use (after the test main chose DISPLAY). */
    Display* display()
    {
        static Display* connection = XOpenDisplay (nullptr);
        return connection;
    }

    void flush()
    {
        // XSync waits for the server's answer, where XFlush would only send the buffer; False
        // keeps events already queued on this connection.
        if (auto* d = display())
            XSync (d, False);
    }

    void tapKeycode (KeyCode code)
    {
        XTestFakeKeyEvent (display(), code, True, CurrentTime);
        // Without the release the server would hold the key down into whatever the test does next.
        XTestFakeKeyEvent (display(), code, False, CurrentTime);
        flush();
    }
} // namespace

void sync() { flush(); }

bool isAvailable()
{
    auto* d = display();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return d != nullptr && XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor);
}

void moveTo (int x, int y)
{
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent (display(), -1, x, y, CurrentTime);
    flush();
}

void pressButton (int button)
{
    XTestFakeButtonEvent (display(), (unsigned int) button, True, CurrentTime);
    flush();
}

void releaseButton (int button)
{
    XTestFakeButtonEvent (display(), (unsigned int) button, False, CurrentTime);
    flush();
}

void clickAt (int x, int y)
{
    moveTo (x, y);
    pressButton (1);
    releaseButton (1);
}

void dragFrom (int fromX, int fromY, int toX, int toY, int steps)
{
    moveTo (fromX, fromY);
    pressButton (1);
    // Multiplying before dividing makes the last step land exactly on the target: 10 to 20 in 4
    // steps gives 12, 15, 17, 20. With steps at 0 or below the loop is skipped and the button is
    // released at the start.
    for (int i = 1; i <= steps; ++i)
        moveTo (fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    releaseButton (1);
}

namespace
{
    /** The innermost mapped window at a point of the screen. */
    Window windowAt (int x, int y)
    {
        auto* d = display();
        auto window = DefaultRootWindow (d);
        for (;;)
        {
            // The point is translated from the root at each level, so x and y stay screen
            // coordinates; the walk ends where no mapped child contains it.
            int localX = 0, localY = 0;
            Window child = 0;
            if (! XTranslateCoordinates (d, DefaultRootWindow (d), window, x, y, &localX, &localY, &child)
                || child == 0)
                return window;
            window = child;
        }
    }
} // namespace

void focusWindowAt (int x, int y)
{
    XSetInputFocus (display(), windowAt (x, y), RevertToParent, CurrentTime);
    flush();
}

void exposeArea (int x, int y, int width, int height, std::uint32_t rgb)
{
    auto* d = display();
    if (d == nullptr || width <= 0 || height <= 0)
        return;

    // A covering window would not do: the server keeps the contents of JUCE's windows (ARGB
    // windows in a 24-bit parent are redirected off-screen) and asks for no repaint.
    const auto window = windowAt (x, y);
    int localX = 0, localY = 0;
    Window child = 0;
    XTranslateCoordinates (d, DefaultRootWindow (d), window, x, y, &localX, &localY, &child);

    auto gc = XCreateGC (d, window, 0, nullptr);
    XSetForeground (d, gc, 0xff000000u | rgb); // opaque in an ARGB window; the alpha bits drop out in a 24-bit one
    XFillRectangle (d, window, gc, localX, localY, (unsigned int) width, (unsigned int) height);
    XFreeGC (d, gc);
    // Requests are handled in order, so the fill can't land on top of the client's answer to this
    // Expose.
    XClearArea (d, window, localX, localY, (unsigned int) width, (unsigned int) height,
                True); // no background: only the Expose
    flush();
}

void tapKey (const std::string& keysymName)
{
    const auto keysym = XStringToKeysym (keysymName.c_str());
    if (keysym == NoSymbol)
        return;
    // No modifier is held, so the key gives its unshifted symbol.
    if (const auto code = XKeysymToKeycode (display(), keysym); code != 0)
        tapKeycode (code);
}

void typeText (const std::string& text)
{
    // Letters and digits are their own keysym names; a space must be spelled out.
    for (const auto c : text)
        tapKey (c == ' ' ? std::string ("space") : std::string (1, c));
}

std::vector<std::uint32_t> grabScreen (int x, int y, int width, int height)
{
    auto* d = display();
    if (d == nullptr || width <= 0 || height <= 0)
        return {};

    // The area must lie wholly on the screen, or the server answers with a BadMatch error.
    auto* image =
        XGetImage (d, DefaultRootWindow (d), x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    std::vector<std::uint32_t> pixels ((size_t) width * (size_t) height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels[(size_t) row * (size_t) width + (size_t) column] =
                0xFF000000u | (std::uint32_t) (XGetPixel (image, column, row) & 0xFFFFFFu);
    XDestroyImage (image);
    return pixels;
}
} // namespace halvex::test::xinput
