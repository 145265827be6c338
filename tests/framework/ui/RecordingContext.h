/*
 * Passes each drawing call on to a software renderer and keeps a stack of states in step with it.
 * Calls that set the transform, fill, opacity or font change the top state, and drawing calls read
 * it to place a shape and note its fill, opacity and layer count. Saving a state or beginning a
 * layer pushes a copy and the matching call pops it, so the calls must come in pairs. Images and
 * clipping are passed on without a record, so a recorded shape may lie partly or wholly outside
 * the clip.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace halvex::test
{
/** A graphics context that paints into an image through JUCE's software renderer and records
    what reaches it: every filled shape (strokes arrive as filled outlines) and rectangle with its
    fill, every glyph with its font, and the transparency layers, all in device coordinates. Lets a
    test read a painter's geometry, colours and fonts instead of comparing pixels. */
class RecordingContext : public juce::LowLevelGraphicsContext
{
public:
    struct Shape
    {
        juce::Path path;      ///< in device coordinates
        juce::FillType fill;  ///< the fill in force (its gradient or image in user coordinates)
        float opacity = 1.0f; ///< the context's opacity times the open layers' opacities
        int layers = 0;       ///< transparency layers open around it
    };

    struct Glyph
    {
        int glyph = 0;
        juce::Font font;
        juce::Point<float> origin; ///< baseline origin in device coordinates
        juce::FillType fill;
        float opacity = 1.0f;
        int layers = 0;
    };

    explicit RecordingContext (juce::Image& target) : renderer (target) {}

    std::vector<Shape> shapes;
    std::vector<Glyph> glyphs;
    std::vector<float> layerOpacities; ///< the opacity of every layer begun, in order

    /** The shapes whose fill is exactly this colour. */
    std::vector<const Shape*> shapesOf (juce::Colour colour) const
    {
        // The pointers lead into the shapes vector, so they hold only until the next shape is
        // recorded, which may move its storage.
        std::vector<const Shape*> found;
        for (auto& s : shapes)
            if (s.fill.isColour() && s.fill.colour == colour)
                found.push_back (&s);
        return found;
    }

    /** The glyphs drawn in this colour. */
    std::vector<const Glyph*> glyphsOf (juce::Colour colour) const
    {
        // As with shapesOf(), the pointers hold only until another glyph is recorded.
        std::vector<const Glyph*> found;
        for (auto& g : glyphs)
            if (g.fill.isColour() && g.fill.colour == colour)
                found.push_back (&g);
        return found;
    }

    bool isVectorDevice() const override { return false; }

    void setOrigin (juce::Point<int> origin) override
    {
        // The offset applies before the transform already in force, so it is in user units: at a
        // scale of 2, an origin of (10, 5) lands on (20, 10) in device coordinates.
        state().transform = juce::AffineTransform::translation (origin.toFloat()).followedBy (state().transform);
        renderer.setOrigin (origin);
    }

    void addTransform (const juce::AffineTransform& t) override
    {
        state().transform = t.followedBy (state().transform);
        renderer.addTransform (t);
    }

    float getPhysicalPixelScaleFactor() override { return renderer.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return renderer.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return renderer.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { renderer.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { renderer.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        renderer.clipToImageAlpha (i, t);
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return renderer.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return renderer.getClipBounds(); }
    bool isClipEmpty() const override { return renderer.isClipEmpty(); }

    void saveState() override
    {
        // Pushing a reference to the vector's own last element is allowed, even when the vector
        // has to grow.
        stack.push_back (state());
        renderer.saveState();
    }

    void restoreState() override
    {
        // The bottom state is never popped, because state() needs at least one entry.
        if (stack.size() > 1)
            stack.pop_back();
        renderer.restoreState();
    }

    void beginTransparencyLayer (float opacity) override
    {
        layerOpacities.push_back (opacity);
        // Works on a copy, so the outer state keeps its values. Layer opacities multiply: a 0.5
        // layer inside another 0.5 layer records 0.25.
        auto inner = state();
        inner.layerOpacity *= opacity;
        ++inner.layers;
        stack.push_back (inner);
        renderer.beginTransparencyLayer (opacity);
    }

    void endTransparencyLayer() override
    {
        // Dropping the layer's state brings back the outer opacity and layer count, together with
        // the outer fill, font and transform.
        if (stack.size() > 1)
            stack.pop_back();
        renderer.endTransparencyLayer();
    }

    void setFill (const juce::FillType& fill) override
    {
        state().fill = fill;
        renderer.setFill (fill);
    }

    void setOpacity (float opacity) override
    {
        // Replaces the earlier opacity instead of multiplying it. It is kept apart from the
        // layers' opacity, and the two are multiplied when something is recorded.
        state().opacity = opacity;
        renderer.setOpacity (opacity);
    }

    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override
    {
        renderer.setInterpolationQuality (q);
    }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        // The replace flag goes to the renderer alone; the recorded shape does not show it.
        recordRectangle (r.toFloat());
        renderer.fillRect (r, replace);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        recordRectangle (r);
        renderer.fillRect (r);
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        // Records one shape for each rectangle, so a list of three adds three entries.
        for (auto& r : list)
            recordRectangle (r);
        renderer.fillRectList (list);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        auto device = path;
        // The path's own transform comes first and the context's second, which gives device
        // coordinates.
        device.applyTransform (t.followedBy (state().transform));
        record (std::move (device));
        renderer.fillPath (path, t);
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        renderer.drawImage (image, t);
    }

    void drawLine (const juce::Line<float>& line) override
    {
        juce::Path path;
        // The line becomes an outline one unit thick before the transform, so a scale of 2 records
        // it two pixels thick.
        path.addLineSegment (line, 1.0f);
        path.applyTransform (state().transform);
        record (std::move (path));
        renderer.drawLine (line);
    }

    void setFont (const juce::Font& font) override
    {
        state().font = font;
        renderer.setFont (font);
    }

    const juce::Font& getFont() override { return state().font; }

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        const auto& s = state();
        // Sends (0, 0) through the glyph's transform and then the context's to find the baseline
        // origin. The font is recorded as it was set, without either scale.
        glyphs.push_back ({ glyph, s.font, juce::Point<float>().transformedBy (t.followedBy (s.transform)), s.fill,
                            s.opacity * s.layerOpacity, s.layers });
        renderer.drawGlyph (glyph, t);
    }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::FillType fill;
        float opacity = 1.0f;
        float layerOpacity = 1.0f;
        int layers = 0;
        juce::Font font;
    };

    // The reference holds only until the next push or pop.
    State& state() { return stack.back(); }

    // Expects a path already in device coordinates; the callers apply the transform themselves.
    void record (juce::Path device)
    {
        const auto& s = state();
        shapes.push_back ({ std::move (device), s.fill, s.opacity * s.layerOpacity, s.layers });
    }

    void recordRectangle (juce::Rectangle<float> r)
    {
        juce::Path path;
        path.addRectangle (r);
        path.applyTransform (state().transform);
        record (std::move (path));
    }

    juce::LowLevelGraphicsSoftwareRenderer renderer;
    // Starts with one default state, so drawing works before any saveState().
    std::vector<State> stack { State {} };
};
} // namespace halvex::test
