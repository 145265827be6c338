/*
 * Copies a window's pixels into a JUCE image through GDI, and makes a window repaint on demand.
 * invalidateWindowArea only marks an area; paintWindowNow carries out the painting that is
 * pending. A picture of a forced repaint therefore needs those two in that order, then grabWindow.
 */
#include "tests/windows/host/ScreenGrab.h"

#define NOMINMAX
#include <windows.h>

namespace halvex::test
{
juce::Image grabWindow (void* nativeWindowHandle)
{
    auto window = static_cast<HWND> (nativeWindowHandle);
    RECT bounds {};
    if (window == nullptr || ! GetWindowRect (window, &bounds))
        return {};

    // The window's device context has its origin at the window's top-left corner, frame included,
    // so the area starts at 0, 0.
    const juce::Rectangle<int> area (0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top);
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    // Not clipped to exclude children: the plug-in's view is a child window of the host's.
    HDC screen = GetDCEx (window, nullptr, DCX_WINDOW | DCX_CACHE);
    HDC memory = CreateCompatibleDC (screen);

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = area.getWidth();
    info.bmiHeader.biHeight = -area.getHeight(); // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);

    if (bitmap != nullptr)
    {
        auto previous = SelectObject (memory, bitmap);
        BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(), SRCCOPY);
        // GDI may batch the copy, and bits is read directly below, so the batch must finish first.
        GdiFlush();

        const auto* pixels = static_cast<const juce::uint32*> (bits);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        // Rows of 32-bit pixels have no padding: at width 820, x 5 on row 2 is index 1645. The top
        // byte carries no alpha, so it is forced to opaque.
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                data.setPixelColour (x, y, juce::Colour (0xff000000 | pixels[y * area.getWidth() + x]));

        SelectObject (memory, previous);
        DeleteObject (bitmap);
    }

    DeleteDC (memory);
    ReleaseDC (window, screen);
    return image;
}

void invalidateWindowArea (void* nativeWindowHandle, juce::Rectangle<int> area)
{
    const RECT r { area.getX(), area.getY(), area.getRight(), area.getBottom() };
    RedrawWindow (static_cast<HWND> (nativeWindowHandle), &r, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void paintWindowNow (void* nativeWindowHandle)
{
    RedrawWindow (static_cast<HWND> (nativeWindowHandle), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}
} // namespace halvex::test
