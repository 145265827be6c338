/*
 * Checks the icon paths as geometry on a grid 24 units wide and high: their bounds, their number
 * of sub-paths, the mirror relation between undo and redo, and the gap in the power ring. One
 * table pairs each icon's function with its expected bounds, and the same table feeds the picture,
 * which shows the icons side by side in table order.
 */
#include "framework/ui/Icons.h"

#include "framework/ui/DrawingOps.h"
#include "tests/support/Pictures.h"

#include <gtest/gtest.h>

namespace
{
using Bounds = juce::Rectangle<float>;

struct NamedIcon
{
    const char* name;
    juce::Path (*make)();
    Bounds extent; // the path's bounds on the 24-unit grid
};

const NamedIcon icons[] = {
    { "previous", varnel::previousIcon, { 8.0f, 5.0f, 7.0f, 14.0f } },
    { "next", varnel::nextIcon, { 9.0f, 5.0f, 7.0f, 14.0f } },
    { "save", varnel::saveIcon, { 4.5f, 4.0f, 15.0f, 15.5f } },
    { "undo", varnel::undoIcon, { 4.0f, 5.0f, 16.5f, 15.0f } },
    { "redo", varnel::redoIcon, { 3.5f, 5.0f, 16.5f, 15.0f } },
    { "copy", varnel::copyIcon, { 4.0f, 7.0f, 15.0f, 10.0f } },
    { "settings", varnel::settingsIcon, { 4.0f, 5.0f, 16.0f, 14.0f } },
    { "bypass", varnel::bypassIcon, { 4.5f, 3.5f, 15.0f, 17.0f } },
    { "chevron", varnel::chevronIcon, { 6.0f, 9.0f, 12.0f, 6.0f } },
};

// Compares the four edges, not the sizes: the extent { 8, 5, 7, 14 } means edges at x 8 and 15 and
// at y 5 and 19.
bool near (Bounds a, Bounds b, float tolerance)
{
    return std::abs (a.getX() - b.getX()) <= tolerance && std::abs (a.getY() - b.getY()) <= tolerance
           && std::abs (a.getRight() - b.getRight()) <= tolerance
           && std::abs (a.getBottom() - b.getBottom()) <= tolerance;
}

int countSubPaths (const juce::Path& path)
{
    int count = 0;
    for (juce::Path::Iterator it (path); it.next();)
        count += it.elementType == juce::Path::Iterator::startNewSubPath;
    return count;
}
} // namespace

TEST (Icons, EachPathSpansItsPlaceOnTheTwentyFourUnitGrid)
{
    for (const auto& icon : icons)
    {
        const auto bounds = icon.make().getBounds();
        EXPECT_TRUE (near (bounds, icon.extent, 0.05f)) << icon.name << ": " << bounds.toString();
    }
}

TEST (Icons, OpenStrokesWithTheirSubPaths)
{
    EXPECT_EQ (countSubPaths (varnel::previousIcon()), 1);
    EXPECT_EQ (countSubPaths (varnel::saveIcon()), 3);
    EXPECT_EQ (countSubPaths (varnel::undoIcon()), 2);
    EXPECT_EQ (countSubPaths (varnel::copyIcon()), 2);
    EXPECT_EQ (countSubPaths (varnel::settingsIcon()), 6); // three lines and three knobs
    EXPECT_EQ (countSubPaths (varnel::bypassIcon()), 2);
    EXPECT_FALSE (varnel::bypassIcon().isEmpty());
}

TEST (Icons, RedoIsUndoMirroredAcrossTheGridsCentre)
{
    const auto undo = varnel::undoIcon();
    auto mirrored = undo;
    // Maps x to 24 - x: undo spans 4 to 20.5, so its mirror spans 3.5 to 20, the extent listed for
    // redo. The scaling has to come before the shift.
    mirrored.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (24.0f, 0.0f));
    // There is no tolerance here: redo must have the same elements in the same order.
    EXPECT_TRUE (mirrored == varnel::redoIcon());
    EXPECT_FALSE (undo == varnel::redoIcon());
}

TEST (Icons, ThePowerRingOpensAtTheTopAroundItsBar)
{
    // The arc runs from 40 to 320 degrees clockwise from twelve o'clock, centred at (12, 13), radius 7.5.
    const auto icon = varnel::bypassIcon();
    juce::Path::Iterator it (icon);
    ASSERT_TRUE (it.next());
    // 40 degrees in radians. As the angle starts at twelve o'clock and y grows downwards, x adds
    // the sine and y subtracts the cosine, giving about (16.82, 7.25).
    const float start = 0.6981317f;
    EXPECT_NEAR (it.x1, 12.0f + 7.5f * std::sin (start), 1e-3f);
    EXPECT_NEAR (it.y1, 13.0f - 7.5f * std::cos (start), 1e-3f);

    // The arc's last point, before the bar's sub-path starts.
    float lastX = it.x1, lastY = it.y1;
    // Stops with the iterator on the bar's first element, which the checks after the loop read.
    while (it.next() && it.elementType != juce::Path::Iterator::startNewSubPath)
    {
        // An element's end point is its last coordinate pair: the third for a cubic, the second
        // for a quadratic, the first for a line.
        lastX = it.elementType == juce::Path::Iterator::cubicTo       ? it.x3
                : it.elementType == juce::Path::Iterator::quadraticTo ? it.x2
                                                                      : it.x1;
        lastY = it.elementType == juce::Path::Iterator::cubicTo       ? it.y3
                : it.elementType == juce::Path::Iterator::quadraticTo ? it.y2
                                                                      : it.y1;
    }
    const float end = 5.5850534f;
    EXPECT_NEAR (lastX, 12.0f + 7.5f * std::sin (end), 1e-3f);
    EXPECT_NEAR (lastY, 13.0f - 7.5f * std::cos (end), 1e-3f);
    EXPECT_EQ (it.elementType, juce::Path::Iterator::startNewSubPath);
    EXPECT_FLOAT_EQ (it.x1, 12.0f);
    EXPECT_FLOAT_EQ (it.y1, 3.5f);
}

TEST (Icons, PictureOfAllIcons)
{
    constexpr int cell = 48;
    // Nine icons make an image 432 pixels wide and 48 high.
    juce::Image image (juce::Image::ARGB, cell * (int) std::size (icons), cell, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF0A0A0C));

    for (size_t i = 0; i < std::size (icons); ++i)
        varnel::drawIcon (g, icons[i].make(),
                          Bounds ((float) i * cell, 0.0f, (float) cell, (float) cell).reduced (6.0f),
                          juce::Colour (0xFFEDEAF2), 2.5f);

    EXPECT_TRUE (halvex::test::writePicture (image, "icons"));
}
