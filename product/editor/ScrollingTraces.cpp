#include "product/editor/ScrollingTraces.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tarvo
{
namespace
{
    constexpr int chunkColumns = 128;    ///< device columns drawn with one set of paths
    constexpr double smallestStep = 0.5; ///< device pixels between points, below which we draw directly
    constexpr int bytesPerPixel = 3;     ///< the RGB backdrop and frame
    constexpr std::int64_t nothingFinal = std::numeric_limits<std::int64_t>::min() / 2;

    /** out = colour + under x (256 - alpha) / 256, saturated: JUCE's blend of a premultiplied pixel
        onto an opaque one, here byte by byte so that the compiler vectorises it. */
    void blendRun (std::uint8_t* __restrict out, const std::uint8_t* __restrict under,
                   const std::uint8_t* __restrict colour, const std::uint8_t* __restrict alpha, int bytes) noexcept
    {
        for (int i = 0; i < bytes; ++i)
        {
            const auto kept = (std::uint16_t) ((std::uint16_t) under[i] * (std::uint16_t) (256 - alpha[i]));
            const auto sum = (std::uint16_t) (colour[i] + (kept >> 8));
            out[i] = (std::uint8_t) (sum > 255 ? 255 : sum);
        }
    }
} // namespace

bool ScrollingTraces::Layout::operator== (const Layout& other) const
{
    return deviceScale == other.deviceScale && step == other.step && plotLeft == other.plotLeft
           && plotRight == other.plotRight && width == other.width && height == other.height && laneTop == other.laneTop
           && laneBandTop == other.laneBandTop && laneBandBottom == other.laneBandBottom
           && peakBandTop == other.peakBandTop && outputArea == other.outputArea && reductionArea == other.reductionArea
           && rangeDb == other.rangeDb && backdropWidth == other.backdropWidth
           && backdropHeight == other.backdropHeight;
}

ScrollingTraces::ScrollingTraces (std::function<Heights (std::int64_t)> heightsOfPoint)
    : heightsOf (std::move (heightsOfPoint))
{}

bool ScrollingTraces::setLayout (const Layout& newLayout)
{
    if (newLayout == layout && frame.isValid())
        return valid;

    layout = newLayout;
    finalUpTo = nothingFinal;
    columnsDrawn = 0;

    const auto scale = (double) layout.deviceScale;
    stepPixels = scale * layout.step;
    reachPixels = scale * TracePainter::strokeReach;

    const auto left = (int) std::floor (layout.plotLeft * scale);
    const auto right = juce::jmin (layout.backdropWidth, (int) std::ceil (layout.width * scale));
    const auto top = juce::jmax (0, (int) std::floor (layout.laneBandTop * scale));
    const auto bottom = juce::jmin (layout.backdropHeight, (int) std::ceil (layout.height * scale));
    frameArea = { left, top, right - left, bottom - top };
    laneRowsEnd = juce::jmin (bottom, (int) std::ceil (layout.laneBandBottom * scale));
    peakRowsStart = juce::jmax (laneRowsEnd, (int) std::floor (layout.peakBandTop * scale));

    valid = scale > 0.0 && stepPixels >= smallestStep && layout.plotRight > layout.plotLeft && left >= 0
            && ! frameArea.isEmpty() && peakRowsStart < bottom && laneRowsEnd > top;
    if (! valid)
    {
        frame = {};
        colours = {};
        alphas = {};
        return false;
    }

    // The ring holds every column the frame shows, so drawing new columns at the right never
    // overwrites one still on the screen.
    ringWidth = frameArea.getWidth();
    ringRows = (laneRowsEnd - top) + (bottom - peakRowsStart);
    const auto ringBytes = (size_t) ringRows * (size_t) ringWidth * bytesPerPixel;
    colours.assign (ringBytes, 0);
    alphas.assign (ringBytes, 0);

    chunkImage = juce::Image (juce::Image::ARGB, chunkColumns, frameArea.getHeight(), true, juce::SoftwareImageType());
    frame =
        juce::Image (juce::Image::RGB, frameArea.getWidth(), frameArea.getHeight(), false, juce::SoftwareImageType());

    // Room for the points of the widest chunk, so that updates do not allocate.
    painter.setNumPoints ((int) std::ceil ((chunkColumns + 2.0 * reachPixels) / stepPixels) + 4);
    return true;
}

int ScrollingTraces::ringRowOf (int deviceRow) const noexcept
{
    if (deviceRow >= frameArea.getY() && deviceRow < laneRowsEnd)
        return deviceRow - frameArea.getY();
    if (deviceRow >= peakRowsStart && deviceRow < frameArea.getBottom())
        return (laneRowsEnd - frameArea.getY()) + deviceRow - peakRowsStart;
    return -1;
}

int ScrollingTraces::ringColumnOf (std::int64_t historyColumn) const noexcept
{
    const auto column = (int) (historyColumn % ringWidth);
    return column < 0 ? column + ringWidth : column;
}

void ScrollingTraces::update (double pointZeroPixels, std::int64_t newestShown)
{
    if (! valid)
        return;

    scroll = (std::int64_t) std::floor (pointZeroPixels + 0.5);
    const auto visibleFrom = (std::int64_t) frameArea.getX() - scroll;
    const auto visibleTo = (std::int64_t) frameArea.getRight() - scroll;

    // The plot's right edge in history space: the newest point is drawn on it (it lies on or
    // beyond it), and so is any other point the rounding moves past it.
    const auto rightEdgePixels = (double) layout.plotRight * layout.deviceScale - (double) scroll;

    drawColumns (juce::jmax (finalUpTo, visibleFrom), visibleTo, newestShown, rightEdgePixels);

    // Columns whose drawing no longer depends on the newest point nor on a squeezed one: left of
    // the reach of the point before the newest but one (the newest and, after rounding, the one
    // before it may be squeezed; a stroke's joint depends on its next point).
    const auto settled = (std::int64_t) std::floor ((double) (newestShown - 2) * stepPixels - reachPixels) - 1;
    finalUpTo = juce::jmax (finalUpTo, juce::jmin (settled, visibleTo));
}

void ScrollingTraces::drawColumns (std::int64_t from, std::int64_t to, std::int64_t newestShown, double rightEdgePixels)
{
    for (auto start = from; start < to; start += chunkColumns)
        drawChunk (start, (int) juce::jmin ((std::int64_t) chunkColumns, to - start), newestShown, rightEdgePixels);
}

void ScrollingTraces::drawChunk (std::int64_t from, int columns, std::int64_t newestShown, double rightEdgePixels)
{
    columnsDrawn += columns;
    chunkImage.clear ({ 0, 0, columns, chunkImage.getHeight() });

    // The points whose drawing reaches into the chunk, and one more on each side for the segments
    // that cross its edges.
    const auto first = (std::int64_t) std::floor (((double) from - reachPixels) / stepPixels) - 1;
    const auto last =
        juce::jmin (newestShown, (std::int64_t) std::ceil (((double) from + columns + reachPixels) / stepPixels) + 1);

    if (last > first)
    {
        const auto scale = (double) layout.deviceScale;
        const auto count = (int) (last - first + 1);
        painter.setNumPoints (count);
        for (int j = 0; j < count; ++j)
        {
            const auto n = first + j;
            const auto index = (size_t) j;
            const auto xPixels =
                n == newestShown ? rightEdgePixels : juce::jmin ((double) n * stepPixels, rightEdgePixels);
            const auto heights = heightsOf (n);
            painter.x[index] = (float) ((xPixels - (double) from) / scale);
            painter.inputY[index] = heights.input;
            painter.outputY[index] = heights.output;
            painter.reductionY[index] = heights.reduction;
        }

        juce::Graphics g (chunkImage);
        g.reduceClipRegion (0, 0, columns, chunkImage.getHeight());
        g.addTransform (juce::AffineTransform::scale (layout.deviceScale).translated (0.0f, (float) -frameArea.getY()));
        painter.paintReduction (g, 1, layout.laneTop, layout.reductionArea);
        painter.paintPeaksWithArea (g, 1, layout.height, layout.outputArea);
    }

    storeChunk (from, columns);
}

void ScrollingTraces::storeChunk (std::int64_t from, int columns)
{
    const juce::Image::BitmapData pixels (chunkImage, 0, 0, columns, chunkImage.getHeight(),
                                          juce::Image::BitmapData::readOnly);
    const auto startColumn = ringColumnOf (from);
    const auto rowBytes = (size_t) ringWidth * bytesPerPixel;

    for (int y = frameArea.getY(); y < frameArea.getBottom(); ++y)
    {
        const auto row = ringRowOf (y);
        if (row < 0)
            continue;

        auto* colourRow = colours.data() + (size_t) row * rowBytes;
        auto* alphaRow = alphas.data() + (size_t) row * rowBytes;
        auto column = startColumn;
        for (int i = 0; i < columns; ++i)
        {
            const auto& source =
                *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (i, y - frameArea.getY()));
            const auto offset = (size_t) column * bytesPerPixel;
            reinterpret_cast<juce::PixelRGB*> (colourRow + offset)
                ->setARGB (0xff, source.getRed(), source.getGreen(), source.getBlue());
            std::memset (alphaRow + offset, source.getAlpha(), bytesPerPixel);
            if (++column == ringWidth)
                column = 0;
        }
    }
}

void ScrollingTraces::compose (const juce::Image::BitmapData& backdrop, juce::Rectangle<int> area)
{
    area = area.getIntersection (frameArea).getIntersection ({ backdrop.width, backdrop.height });
    if (! valid || area.isEmpty() || backdrop.pixelStride != bytesPerPixel)
        return;

    const juce::Image::BitmapData out (frame, juce::Image::BitmapData::writeOnly);
    const auto rowBytes = (size_t) ringWidth * bytesPerPixel;
    const auto width = area.getWidth();
    const auto startColumn = ringColumnOf ((std::int64_t) area.getX() - scroll);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto* under = backdrop.getPixelPointer (area.getX(), y);
        auto* target = out.getPixelPointer (area.getX() - frameArea.getX(), y - frameArea.getY());

        const auto row = ringRowOf (y);
        if (row < 0)
        {
            std::memcpy (target, under, (size_t) width * bytesPerPixel);
            continue;
        }

        // The ring's columns in at most two runs: up to its end, then from its start.
        const auto* colourRow = colours.data() + (size_t) row * rowBytes;
        const auto* alphaRow = alphas.data() + (size_t) row * rowBytes;
        auto column = startColumn;
        for (int done = 0; done < width;)
        {
            const auto run = juce::jmin (width - done, ringWidth - column);
            const auto offset = (size_t) column * bytesPerPixel;
            blendRun (target + done * bytesPerPixel, under + done * bytesPerPixel, colourRow + offset,
                      alphaRow + offset, run * bytesPerPixel);
            done += run;
            column = 0;
        }
    }
}
} // namespace tarvo
