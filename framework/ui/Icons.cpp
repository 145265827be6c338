/*
 * Builds every icon from coordinates on one 24-unit grid, mainly by chaining points through
 * addPolyline. One path can hold several separate strokes, because each polyline opens its own
 * sub-path. Every function returns a fresh path, so a caller may transform its copy freely, as
 * redoIcon does with the undo shape.
 */
#include "framework/ui/Icons.h"

namespace varnel
{
namespace
{
    constexpr float gridSize = 24.0f;
    constexpr float knobDiameter = 4.0f;

    juce::Path polyline (std::initializer_list<juce::Point<float>> points)
    {
        juce::Path path;
        addPolyline (path, points);
        return path;
    }
} // namespace

void addPolyline (juce::Path& path, std::initializer_list<juce::Point<float>> points)
{
    // An empty list leaves the path untouched; the first point always starts a new sub-path, so
    // nothing links back to an earlier stroke.
    bool first = true;
    for (auto p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        first = false;
    }
}

juce::Path previousIcon() { return polyline ({ { 15.0f, 5.0f }, { 8.0f, 12.0f }, { 15.0f, 19.0f } }); }

juce::Path nextIcon() { return polyline ({ { 9.0f, 5.0f }, { 16.0f, 12.0f }, { 9.0f, 19.0f } }); }

juce::Path saveIcon()
{
    auto path = polyline ({ { 12.0f, 4.0f }, { 12.0f, 15.0f } });
    addPolyline (path, { { 7.5f, 10.5f }, { 12.0f, 15.0f }, { 16.5f, 10.5f } });
    addPolyline (path, { { 4.5f, 15.5f }, { 4.5f, 19.5f }, { 19.5f, 19.5f }, { 19.5f, 15.5f } });
    return path;
}

juce::Path undoIcon()
{
    auto path = polyline ({ { 9.0f, 5.0f }, { 4.0f, 10.0f }, { 9.0f, 15.0f } });
    // The shaft starts again at the arrow's tip; without a new sub-path it would run on from the
    // lower barb at (9, 15).
    path.startNewSubPath (4.0f, 10.0f);
    path.lineTo (14.0f, 10.0f);
    path.cubicTo (18.0f, 10.0f, 20.5f, 12.5f, 20.5f, 15.0f);
    path.cubicTo (20.5f, 17.5f, 18.0f, 20.0f, 14.0f, 20.0f);
    path.lineTo (11.0f, 20.0f);
    return path;
}

juce::Path redoIcon()
{
    auto path = undoIcon();
    // The flip makes x negative and the shift brings it back onto the grid: the tip at 4 goes to
    // -4, then to 20.
    path.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (gridSize, 0.0f));
    return path;
}

juce::Path copyIcon()
{
    auto path = polyline ({ { 4.0f, 12.0f }, { 19.0f, 12.0f } });
    addPolyline (path, { { 14.0f, 7.0f }, { 19.0f, 12.0f }, { 14.0f, 17.0f } });
    return path;
}

juce::Path settingsIcon()
{
    juce::Path path;
    for (float y : { 7.0f, 12.0f, 17.0f })
        addPolyline (path, { { 4.0f, y }, { 20.0f, y } });

    // The knob centres reuse the line heights 7, 12 and 17, so moving a line means moving its knob
    // too.
    for (auto centre : { juce::Point<float> (15.0f, 7.0f), { 8.0f, 12.0f }, { 13.0f, 17.0f } })
        path.addEllipse (juce::Rectangle<float> (knobDiameter, knobDiameter).withCentre (centre));

    return path;
}

juce::Path bypassIcon()
{
    constexpr float ringStart = 0.6981317f; // 40 degrees clockwise from twelve o'clock
    constexpr float ringEnd = 5.5850534f;   // 320 degrees
    constexpr float ringRadius = 7.5f;

    juce::Path path;
    // Leaves an 80 degree gap centred on twelve o'clock. The ring's top would be at y 5.5, which
    // the bar crosses on its way from 3.5 to 11.5.
    path.addCentredArc (12.0f, 13.0f, ringRadius, ringRadius, 0.0f, ringStart, ringEnd, true);
    addPolyline (path, { { 12.0f, 3.5f }, { 12.0f, 11.5f } });
    return path;
}

juce::Path chevronIcon() { return polyline ({ { 6.0f, 9.0f }, { 12.0f, 15.0f }, { 18.0f, 9.0f } }); }
} // namespace varnel
