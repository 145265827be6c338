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
        Run run;
        for (int b = 0; b < numBlocks; ++b)
            run.add (areaOf (b, spanOf (b)), repaint);

        run.flush (repaint);
        endFrame();
    }

    /** Finishes two frames' spans over the same blocks, of strokes that lie one above the other
        in each column (`upper` above `lower`, as the input's peaks lie above the output's): where
        a block's upper span ends above its lower span's start, every column of both frames shows
        the same fill between the two strokes, so the rows between are left out. Where the spans
        meet or cross, the block is repainted whole. Both then take this frame as the last. */
    template <typename Repaint>
    static void finishInOrder (MovingRows& upper, MovingRows& lower, Repaint&& repaint)
    {
        jassert (upper.numBlocks == lower.numBlocks && upper.left == lower.left);
        Run upperRun, lowerRun;
        for (int b = 0; b < upper.numBlocks; ++b)
        {
            const auto above = upper.spanOf (b), below = lower.spanOf (b);
            if (! above.isEmpty() && ! below.isEmpty() && above.bottom < below.top)
            {
                upperRun.add (upper.areaOf (b, above), repaint);
                lowerRun.add (upper.areaOf (b, below), repaint);
            }
            else
            {
                upperRun.add (upper.areaOf (b, above.with (below)), repaint);
            }
        }

        upperRun.flush (repaint);
        lowerRun.flush (repaint);
        upper.endFrame();
        lower.endFrame();
    }

    /** Forgets the last frame (the next finish repaints only the next frame's spans). */
    void forget() noexcept { lastKnown = false; }

private:
    /** Neighbouring areas gathered into one rectangle while that paints little more. */
    struct Run
    {
        juce::Rectangle<float> area;
        float painted = 0.0f;

        template <typename Repaint>
        void add (juce::Rectangle<float> next, Repaint& repaint)
        {
            if (next.isEmpty())
                return;

            const auto sizeOf = [] (juce::Rectangle<float> r) { return r.getWidth() * r.getHeight(); };
            const auto merged = area.getUnion (next);
            if (! area.isEmpty() && area.getRight() >= next.getX()
                && sizeOf (merged) <= (painted + sizeOf (next)) * mergeSlack)
            {
                area = merged;
                painted += sizeOf (next);
                return;
            }

            flush (repaint);
            area = next;
            painted = sizeOf (next);
        }

        template <typename Repaint>
        void flush (Repaint& repaint)
        {
            if (! area.isEmpty())
                repaint (area);
            area = {};
        }
    };

    Span spanOf (int block) const noexcept
    {
        return lastKnown ? now[(size_t) block].with (last[(size_t) block]) : now[(size_t) block];
    }

    /** The block's columns over the span's rows; empty for an empty span. */
    juce::Rectangle<float> areaOf (int block, Span span) const noexcept
    {
        if (span.isEmpty())
            return {};
        const auto x = left + (float) block * blockWidth;
        return { x, span.top, juce::jmin (blockWidth, right - x), span.bottom - span.top };
    }

    void endFrame() noexcept
    {
        last = now;
        lastKnown = true;
    }

    float left = 0.0f, right = 0.0f, blockWidth = 1.0f, blocksPerUnit = 1.0f;
    int numBlocks = 0;
    bool lastKnown = false;
    std::array<Span, maximumBlocks> now {}, last {};
};
} // namespace tarvo
