#include "product/editor/screen/ScreenDrawing.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/PlateCache.h"

#include <cmath>
#include <vector>

namespace tarvo
{
namespace
{
    using varnel::tessel::glassBlack;
    using varnel::tessel::pearl;
    using varnel::tessel::pearlBright;

    constexpr float dashedLineThickness = 1.2f;
    constexpr float gridDash = 1.0f;
    constexpr float gridGap = 5.0f;
    constexpr float gridThickness = 1.0f;
    const juce::Colour edgeColour { 237, 237, 241 };
    constexpr float edgeAlpha = 0.1f;
    constexpr float geistRoleScale = 1.12f;

    // Grooves: concentric rotated ellipses whose radius grows by a pseudo-random step.
    const juce::Colour grooveColour { 0xFFCDCDD4 };
    constexpr int firstGrooveRadius = 300;
    constexpr int lastGrooveRadius = 2200;
    constexpr float grooveRotation = -0.12f;
    constexpr float grooveCentreX = -0.25f; // of the width, from the left
    constexpr float grooveCentreY = 1.9f;   // of the height, from the top
    constexpr float vignetteCentreX = 0.5f;
    constexpr float vignetteCentreY = 0.45f;
    constexpr float vignetteAlpha = 0.7f;

    constexpr float activeHandleScale = 1.2f;
    constexpr float handleRingThickness = 1.5f;
    constexpr float handleMetalScale = 1.16f;

    const juce::Colour glowColour { 226, 228, 236 };

} // namespace

float cachedPaintScale (juce::Graphics& g, juce::Component& component, float lo, float hi)
{
    // The framework's caches and the screen's share one rule and one enclosing-editor lookup.
    return varnel::tessel::cachedPaintScale (g, component, lo, hi);
}

void drawImageSnapped (juce::Graphics& g, juce::Component& component, const juce::Image& image,
                       juce::Point<float> offset, float scale)
{
    // The device grid is the top-level window's: its units times the scale of the context without
    // the transforms between it and the component (an editor scales its content as one).
    const auto* top = component.getTopLevelComponent();
    const auto origin = top->getLocalPoint (&component, juce::Point<float>());
    const auto ownScale = juce::Component::getApproximateScaleFactorForComponent (&component)
                          / juce::Component::getApproximateScaleFactorForComponent (top);
    const auto contentScale = ownScale > 0.0f ? ownScale : 1.0f;
    const auto topScale = scale / contentScale;

    const auto device = (origin + offset * contentScale) * topScale;
    const juce::Point<float> snapped (std::round (device.x), std::round (device.y));
    const auto local = (snapped / topScale - origin) / contentScale;

    // JUCE draws images at the opacity of the current colour: a cache is always drawn whole, not
    // at the alpha of whatever was filled before it.
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated (local.x, local.y));
}

void drawRoleText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float alpha, float height,
                   juce::Justification justification, int weightIndex)
{
    if (varnel::currentPalette().skin == varnel::Skin::blackGlass)
        g.setFont (varnel::fonts::condensed (height, weightIndex));
    else
        g.setFont (varnel::fonts::geist (height * geistRoleScale, weightIndex));

    g.setColour (pearl.withAlpha (alpha));
    varnel::drawTextFitted (g, text, area, justification, false);
}

namespace
{
    // All dashes as one path and one fill (Graphics::drawDashedLine fills every dash on its own).
    void fillDashes (juce::Graphics& g, juce::Line<float> line, float dash, float gap, float thickness)
    {
        juce::Path centre, dashes;
        centre.startNewSubPath (line.getStart());
        centre.lineTo (line.getEnd());
        const float pattern[] = { dash, gap };
        juce::PathStrokeType (thickness).createDashedStroke (dashes, centre, pattern, 2);
        g.fillPath (dashes);
    }
} // namespace

void drawDashedLine (juce::Graphics& g, juce::Line<float> line, float alpha, float dash, float gap)
{
    g.setColour (pearl.withAlpha (alpha));
    fillDashes (g, line, dash, gap, dashedLineThickness);
}

void drawGridLine (juce::Graphics& g, juce::Line<float> line, float alpha)
{
    g.setColour (pearl.withAlpha (alpha));
    fillDashes (g, line, gridDash, gridGap, gridThickness);
}

void drawEdgeLine (juce::Graphics& g, float x, float top, float bottom)
{
    g.setColour (edgeColour.withAlpha (edgeAlpha));
    g.fillRect (juce::Rectangle<float> (x, top, 1.0f, bottom - top));
}

void drawScreenBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (glassBlack);
    g.fillRect (area);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());

    const auto placement =
        juce::AffineTransform::rotation (grooveRotation)
            .translated (area.getX() + grooveCentreX * area.getWidth(), area.getY() + grooveCentreY * area.getHeight());

    for (int radius = firstGrooveRadius, e = 0;; ++e)
    {
        const auto r = (float) radius;
        juce::Path groove;
        groove.addEllipse (-1.5f * r, -r, 3.0f * r, 2.0f * r);

        g.setColour (grooveColour.withAlpha (std::abs (std::sin (1.7f * (float) e)) * 0.014f + 0.008f));
        g.strokePath (groove, juce::PathStrokeType ((float) ((13 * e) % 7 + 3)), placement);

        radius += (37 * e) % 23 + 9;
        if (radius >= lastGrooveRadius)
            break;
    }

    g.setGradientFill (juce::ColourGradient (glassBlack.withAlpha (0.0f),
                                             area.getX() + vignetteCentreX * area.getWidth(),
                                             area.getY() + vignetteCentreY * area.getHeight(),
                                             glassBlack.withAlpha (vignetteAlpha), area.getX(), area.getY(), true));
    g.fillRect (area);
}

void drawHandle (juce::Graphics& g, juce::Point<float> centre, float size, bool active)
{
    const auto c = active ? size * activeHandleScale : size;
    const auto circle = [centre] (float radius)
    { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre); };

    g.setColour (glassBlack);
    g.fillEllipse (circle (c + 1.0f));

    g.setColour (pearlBright);
    g.drawEllipse (circle (c), handleRingThickness);

    const auto metal = circle (0.5f * handleMetalScale * c);
    g.setGradientFill (varnel::fillBrushedMetal (metal, 1.0f));
    g.fillEllipse (metal);
}

namespace
{
    using Point = juce::Point<float>;

    constexpr float arcTolerancePixels = 0.1f;

    /** Appends points on the circle of `radius` round `centre` from angle `from` by `sweep` radians
        (excluding the start, including the end), in steps no larger than `maxStep`. */
    void addArc (juce::Path& dest, Point centre, float radius, float from, float sweep, float maxStep)
    {
        const auto steps = juce::jmax (1, (int) std::ceil (std::abs (sweep) / maxStep));
        for (int i = 1; i <= steps; ++i)
        {
            const auto angle = from + sweep * (float) i / (float) steps;
            dest.lineTo (centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle));
        }
    }

    Point leftNormal (Point from, Point to)
    {
        const auto d = to - from;
        const auto length = std::hypot (d.x, d.y);
        return { d.y / length, -d.x / length };
    }

    /** The left offset side of the polyline, from its first point's offset to its last one's:
        round arcs round the outside of every turn, a detour through the vertex on the inside
        (which the non-zero fill covers). `forward` walks the points in reverse when false. */
    void addLeftSide (juce::Path& dest, const std::vector<Point>& points, bool forward, float radius, float maxStep)
    {
        const auto count = (int) points.size();
        const auto at = [&] (int i) { return points[(size_t) (forward ? i : count - 1 - i)]; };

        auto normal = leftNormal (at (0), at (1));
        for (int i = 1; i < count - 1; ++i)
        {
            const auto vertex = at (i);
            const auto next = leftNormal (vertex, at (i + 1));

            const auto cross = normal.x * next.y - normal.y * next.x;
            const auto dot = normal.x * next.x + normal.y * next.y;
            const auto outgoing = at (i + 1) - vertex;
            if (outgoing.x * normal.x + outgoing.y * normal.y < 0.0f)
            {
                // The outside of the turn: an arc round the vertex.
                dest.lineTo (vertex + normal * radius);
                addArc (dest, vertex, radius, std::atan2 (normal.y, normal.x), std::atan2 (cross, dot), maxStep);
            }
            else
            {
                // The inside: where the two offset lines cross, when that lies on both segments
                // (always for gentle turns); otherwise a detour through the vertex.
                const auto incoming = vertex - at (i - 1);
                const auto reach = radius * std::sqrt (juce::jmax (0.0f, (1.0f - dot) / (1.0f + dot)));
                if (dot > -0.9f && reach <= std::hypot (incoming.x, incoming.y)
                    && reach <= std::hypot (outgoing.x, outgoing.y))
                    dest.lineTo (vertex + (normal + next) * (radius / (1.0f + dot)));
                else
                {
                    dest.lineTo (vertex + normal * radius);
                    dest.lineTo (vertex);
                    dest.lineTo (vertex + next * radius);
                }
            }
            normal = next;
        }
        dest.lineTo (at (count - 1) + normal * radius);
    }

    /** A half circle round `centre` from the offset `normal` x radius to its opposite, through the
        side the polyline does not continue to. */
    void addCap (juce::Path& dest, Point centre, Point normal, float radius, float maxStep)
    {
        addArc (dest, centre, radius, std::atan2 (normal.y, normal.x), juce::MathConstants<float>::pi, maxStep);
    }
} // namespace

void createRoundStroke (juce::Path& dest, const juce::Path& source, float thickness, float tolerance)
{
    dest.clear();
    dest.setUsingNonZeroWinding (true);

    const auto radius = thickness * 0.5f;
    if (radius <= 0.0f)
        return;

    const auto maxStep =
        tolerance < radius ? 2.0f * std::acos (1.0f - tolerance / radius) : juce::MathConstants<float>::halfPi;

    std::vector<Point> points;
    const auto flush = [&]
    {
        if (points.size() == 1)
            dest.addEllipse (juce::Rectangle<float> (thickness, thickness).withCentre (points.front()));
        else if (points.size() > 1)
        {
            const auto first = points.front();
            const auto last = points.back();
            const auto startNormal = leftNormal (first, points[1]);
            const auto endNormal = leftNormal (points[points.size() - 2], last);

            dest.startNewSubPath (first + startNormal * radius);
            addLeftSide (dest, points, true, radius, maxStep);
            addCap (dest, last, endNormal, radius, maxStep);
            addLeftSide (dest, points, false, radius, maxStep);
            addCap (dest, first, -startNormal, radius, maxStep);
            dest.closeSubPath();
        }
        points.clear();
    };

    for (juce::PathFlatteningIterator segment (source); segment.next();)
    {
        const Point start (segment.x1, segment.y1), end (segment.x2, segment.y2);
        if (points.empty())
            points.push_back (start);
        else if (points.back() != start)
        {
            flush();
            points.push_back (start);
        }

        if (end != points.back())
            points.push_back (end);

        if (segment.closesSubPath)
            flush();
    }
    flush();
}

void strokeGlowLine (juce::Graphics& g, const juce::Path& path, float thickness)
{
    const auto tolerance =
        arcTolerancePixels / juce::jmax (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());
    juce::Path outline;
    const auto stroke = [&] (juce::Colour colour, float width)
    {
        createRoundStroke (outline, path, width, tolerance);
        g.setColour (colour);
        g.fillPath (outline);
    };

    stroke (glowColour.withAlpha (0.04f), thickness + 2.4f);
    stroke (glowColour.withAlpha (0.08f), thickness + 1.2f);
    stroke (pearlBright, thickness);
}
} // namespace tarvo
