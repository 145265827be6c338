#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <limits>

namespace tarvo
{
/** The rows a scrolling drawing spans, block of columns by block, in this frame and the last.

    A history that scrolls sideways under a fixed backdrop changes a column's pixels only between
    the highest and the lowest of the strokes that pass through it now or passed through it at
    the last frame: above them both pictures show the backdrop, below them the same fills, whose
    colours run down the rows. So a frame repaints, for each block of columns, the rows from the
    highest to the lowest stroke of both frames, instead of the whole band of rows the history
    reaches anywhere.

    Units are the drawing's own (component units). Message thread only; allocates nothing. */
class MovingRows
{
public:
    /** The rows from `top` to `bottom`; empty at first. */
    struct Span
    {
        float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();

        void include (float y) noexcept
        {
            top = juce::jmin (top, y);
            bottom = juce::jmax (bottom, y);
        }
        Span with (Span other) const noexcept
        {
            return { juce::jmin (top, other.top), juce::jmax (bottom, other.bottom) };
        }
        bool isEmpty() const noexcept { return top > bottom; }
    };

    static constexpr int maximumBlocks = 256;
    /** Neighbouring blocks are repainted as one rectangle while that paints at most this much
        more than the two apart: fewer, larger rectangles cost the renderer less per frame. */
    static constexpr float mergeSlack = 1.25f;

    /** Starts a frame's spans over the columns `left` to `right`, in blocks `blockWidth` wide.
        A different layout than the last frame's makes the last frame's spans unknown. */
    void begin (float left, float right, float blockWidth) noexcept;

    /** Adds a stroke that lies within the columns `x1` to `x2` and the rows `top` to `bottom`. */
    void include (float x1, float x2, float top, float bottom) noexcept
    {
        if (numBlocks == 0 || ! (x2 >= left) || ! (x1 < right))
            return;

        // Clamped before the conversion, which then rounds down: this runs for every point of a frame.
        const auto lastIndex = (float) (numBlocks - 1);
        const auto first = (int) juce::jlimit (0.0f, lastIndex, (x1 - left) * blocksPerUnit);
        const auto lastBlock = (int) juce::jlimit (0.0f, lastIndex, (x2 - left) * blocksPerUnit);
        for (int b = first; b <= lastBlock; ++b)
        {
            now[(size_t) b].include (top);
            now[(size_t) b].include (bottom);
        }
    }

    /** True when the last frame's spans belong to the same layout (and there was a last frame). */
    bool knowsLastFrame() const noexcept { return lastKnown; }

    /** Calls `repaint` with the rectangles that cover, block by block, this frame's spans and the
        last frame's (neighbours merged where that costs little); then this frame becomes the last. */
    template <typename Repaint>
    void finish (Repaint&& repaint)
    {
        juce::Rectangle<float> run;
        float runArea = 0.0f;
        for (int b = 0; b < numBlocks; ++b)
        {
            const auto span = lastKnown ? now[(size_t) b].with (last[(size_t) b]) : now[(size_t) b];
            if (span.isEmpty())
                continue;

            const auto x = left + (float) b * blockWidth;
            const juce::Rectangle<float> area (x, span.top, juce::jmin (blockWidth, right - x), span.bottom - span.top);
            const auto areaOf = [] (juce::Rectangle<float> r) { return r.getWidth() * r.getHeight(); };
            const auto merged = run.getUnion (area);
            if (! run.isEmpty() && run.getRight() >= area.getX()
                && areaOf (merged) <= (runArea + areaOf (area)) * mergeSlack)
            {
                run = merged;
                runArea += areaOf (area);
                continue;
            }

            if (! run.isEmpty())
                repaint (run);
            run = area;
            runArea = areaOf (area);
        }

        if (! run.isEmpty())
            repaint (run);

        last = now;
        lastKnown = true;
    }

    /** Forgets the last frame (the next finish repaints only the next frame's spans). */
    void forget() noexcept { lastKnown = false; }

private:
    float left = 0.0f, right = 0.0f, blockWidth = 1.0f, blocksPerUnit = 1.0f;
    int numBlocks = 0;
    bool lastKnown = false;
    std::array<Span, maximumBlocks> now {}, last {};
};
} // namespace tarvo
