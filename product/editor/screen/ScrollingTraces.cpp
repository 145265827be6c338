#include "product/editor/screen/ScrollingTraces.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tarvo
{
namespace
{
    constexpr int chunkColumns = 128;    ///< device columns drawn with one set of paths
    constexpr int margin = 1;            ///< columns drawn beyond each side of a chunk and dropped
    constexpr double smallestStep = 0.5; ///< device pixels between points, below which we draw directly
    constexpr int bytesPerPixel = PremultipliedRows::bytesPerPixel; ///< the ARGB backdrop, frame and ring
    constexpr std::int64_t nothingFinal = std::numeric_limits<std::int64_t>::min() / 2;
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
    if (newLayout == layout && chunkImage.isValid())
        return valid;

    layout = newLayout;
    finalUpTo = nothingFinal;
    drawnTo = nothingFinal;
    lastRows = {};
    columnsDrawn = 0;

    const auto scale = (double) layout.deviceScale;
    stepPixels = scale * layout.step;
    reachPixels = scale * TracePainter::strokeReach;

    const auto left = (int) std::floor (layout.plotLeft * scale);
    const auto right = juce::jmin (layout.backdropWidth, (int) std::ceil (layout.width * scale));
    const auto top = juce::jmax (0, (int) std::floor (layout.laneBandTop * scale));
    const auto bottom = juce::jmin (layout.backdropHeight, (int) std::ceil (layout.height * scale));
    traceArea = { left, top, right - left, bottom - top };
    laneRowsEnd = juce::jmin (bottom, (int) std::ceil (layout.laneBandBottom * scale));
    peakRowsStart = juce::jmax (laneRowsEnd, (int) std::floor (layout.peakBandTop * scale));

    valid = scale > 0.0 && stepPixels >= smallestStep && layout.plotRight > layout.plotLeft && left >= 0
            && ! traceArea.isEmpty() && peakRowsStart < bottom && laneRowsEnd > top;
    if (! valid)
    {
        ring.setSize (0, 0);
        chunkImage = {};
        return false;
    }

    // The ring holds every column the traces can show, so drawing new columns at the right never
    // overwrites one still on the screen.
    ring.setSize (traceArea.getWidth(), (laneRowsEnd - top) + (bottom - peakRowsStart));
    chunkImage = juce::Image (juce::Image::ARGB, chunkColumns + 2 * margin, traceArea.getHeight(), true,
                              juce::SoftwareImageType());
    renderAreaRows();

    // Room for the points of the widest chunk, so that updates do not allocate.
    painter.setNumPoints ((int) std::ceil ((chunkColumns + 2 * margin + 2.0 * reachPixels) / stepPixels) + 4);
    return true;
}

int ScrollingTraces::ringRowOf (int deviceRow) const noexcept
{
    if (deviceRow >= traceArea.getY() && deviceRow < laneRowsEnd)
        return deviceRow - traceArea.getY();
    if (deviceRow >= peakRowsStart && deviceRow < traceArea.getBottom())
        return (laneRowsEnd - traceArea.getY()) + deviceRow - peakRowsStart;
    return -1;
}

int ScrollingTraces::ringColumnOf (std::int64_t historyColumn) const noexcept
{
    const auto width = ring.getWidth();
    const auto column = (int) (historyColumn % width);
    return column < 0 ? column + width : column;
}

void ScrollingTraces::update (double pointZeroPixels, std::int64_t newestShown)
{
    if (! valid)
        return;

    scroll = (std::int64_t) std::floor (pointZeroPixels + 0.5);
    const auto visibleFrom = (std::int64_t) traceArea.getX() - scroll;
    const auto visibleTo = (std::int64_t) traceArea.getRight() - scroll;

    // The plot's right edge in history space: the newest point is drawn on it (it lies on or
    // beyond it), and so is any other point the rounding moves past it.
    const auto rightEdgePixels = (double) layout.plotRight * layout.deviceScale - (double) scroll;

    // Columns the last update drew change only in the rows its strokes and this update's span.
    previousRows = lastRows;
    lastRows = {};
    drawColumns (juce::jmax (finalUpTo, visibleFrom), visibleTo, newestShown, rightEdgePixels);
    drawnTo = visibleTo;
    previousRightEdgePixels = rightEdgePixels;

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

    // Drawn a column wider on each side than kept: JUCE's edge table pulls edges beyond the clip
    // onto its sides, which leaves the outermost columns a level off from their neighbours'.
    const auto drawnFrom = from - margin;
    const auto drawn = columns + 2 * margin;

    const auto placed = placePoints (drawnFrom, drawn, newestShown, rightEdgePixels);
    const auto kept = keptPixels (from, columns, placed, rightEdgePixels);
    paintChunk (kept, drawn, placed);

    for (const auto& r : kept)
        storeChunk (from, r);
}

ScrollingTraces::Placed ScrollingTraces::placePoints (std::int64_t drawnFrom, int drawn, std::int64_t newestShown,
                                                      double rightEdgePixels)
{
    // The points whose drawing reaches into the chunk, and one more on each side for the segments
    // that cross its edges.
    const auto first = (std::int64_t) std::floor (((double) drawnFrom - reachPixels) / stepPixels) - 1;
    const auto last =
        juce::jmin (newestShown,
                    (std::int64_t) std::ceil (((double) drawnFrom + drawn + reachPixels) / stepPixels) + 1);

    Placed placed;
    placed.any = last > first;
    if (placed.any)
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
            placed.lastPointPixels = xPixels;
            painter.x[index] = (float) ((xPixels - (double) drawnFrom) / scale);
            painter.inputY[index] = heights.input;
            painter.outputY[index] = heights.output;
            painter.reductionY[index] = heights.reduction;
        }
    }

    return placed;
}

juce::RectangleList<int> ScrollingTraces::keptPixels (std::int64_t from, int columns, const Placed& placed,
                                                      double rightEdgePixels)
{
    // The rows of the strokes: above them the drawing is clear, below them the fills run down the
    // rows. Columns drawn at the last update change only within these rows and the last update's;
    // only columns new to the ring are drawn and stored whole.
    Rows rows;
    for (int j = 0; j < painter.getNumPoints() && placed.any; ++j)
    {
        const auto index = (size_t) j;
        rows.lane.include (painter.reductionY[index]);
        rows.peaks.include (painter.inputY[index]);
        rows.peaks.include (painter.outputY[index]);
    }
    lastRows = lastRows.with (rows);

    // The fills end at the newest point, on the plot's right edge, which moves through the
    // columns as the display scrolls: the columns it crossed since the last update, and those new
    // to the ring, are kept whole; the others only in the rows that changed.
    const auto changed = rows.with (previousRows);
    const auto edgeFrom = (std::int64_t) std::floor (juce::jmin (rightEdgePixels, previousRightEdgePixels)) - 1;
    const auto edgeTo = (std::int64_t) std::ceil (juce::jmax (rightEdgePixels, previousRightEdgePixels)) + 2;
    const auto wholeColumn = [&] (std::int64_t column)
    { return column >= drawnTo || (column >= edgeFrom && column < edgeTo); };

    // In whole columns only the lane and the rows of the peaks' strokes are drawn: above the
    // strokes the peak band is clear, below them the output area's fill runs down the rows in
    // every column its path spans (it ends at the last point: right of it the band is clear).
    const auto chunkHeight = chunkImage.getHeight();
    const auto peakBand = peakRowsStart - traceArea.getY();
    auto strokesTop = chunkHeight, strokesBottom = chunkHeight;
    if (! rows.peaks.isEmpty())
    {
        strokesTop = juce::jlimit (peakBand, chunkHeight,
                                   (int) std::floor ((rows.peaks.top - TracePainter::strokeReach) * layout.deviceScale)
                                       - traceArea.getY());
        strokesBottom =
            juce::jlimit (strokesTop, chunkHeight,
                          (int) std::ceil ((rows.peaks.bottom + TracePainter::strokeReach) * layout.deviceScale)
                              - traceArea.getY());
    }
    const auto areaRight = placed.any ? placed.lastPointPixels : -std::numeric_limits<double>::infinity();
    const auto below = [&] (std::int64_t column)
    {
        if ((double) column + 1.0 <= areaRight)
            return Below::fill;
        return (double) column >= std::ceil (areaRight) ? Below::clear : Below::drawn;
    };

    juce::RectangleList<int> kept; // chunk image pixels stored into the ring
    for (int start = 0; start < columns;)
    {
        const auto whole = wholeColumn (from + start);
        const auto kind = below (from + start);
        auto end = start + 1;
        while (end < columns && wholeColumn (from + end) == whole && (! whole || below (from + end) == kind))
            ++end;

        const auto x = margin + start, width = end - start;
        if (whole && kind == Below::drawn)
            kept.add ({ x, 0, width, chunkHeight });
        else if (whole)
        {
            kept.add ({ x, 0, width, laneRowsEnd - traceArea.getY() });
            kept.add ({ x, strokesTop, width, strokesBottom - strokesTop });
            fillColumns (from + start, width, peakBand, strokesTop, false);
            fillColumns (from + start, width, strokesBottom, chunkHeight, kind == Below::fill);
        }
        else
            for (const auto& span : { changed.lane, changed.peaks })
                if (! span.isEmpty())
                {
                    const auto top = (int) std::floor ((span.top - TracePainter::strokeReach) * layout.deviceScale)
                                     - traceArea.getY();
                    const auto bottom = (int) std::ceil ((span.bottom + TracePainter::strokeReach) * layout.deviceScale)
                                        - traceArea.getY();
                    kept.add (juce::Rectangle<int>::leftTopRightBottom (x, top, x + width, bottom)
                                  .getIntersection (chunkImage.getBounds()));
                }
        start = end;
    }

    return kept;
}

void ScrollingTraces::paintChunk (const juce::RectangleList<int>& kept, int drawn, const Placed& placed)
{
    // Drawn a margin wider than kept on either side, for the edge table's pull at the clip's
    // sides (above); across rows the clip cuts exactly.
    juce::RectangleList<int> area;
    for (const auto& r : kept)
        area.add (r.expanded (margin, 0).getIntersection ({ 0, 0, drawn, chunkImage.getHeight() }));

    // Cleared by hand: Image::clear sets up a renderer for every rectangle.
    {
        const juce::Image::BitmapData pixels (chunkImage, juce::Image::BitmapData::writeOnly);
        for (const auto& r : area)
            for (int y = r.getY(); y < r.getBottom(); ++y)
                std::memset (pixels.getPixelPointer (r.getX(), y), 0, (size_t) (r.getWidth() * pixels.pixelStride));
    }

    if (placed.any)
    {
        juce::Graphics g (chunkImage);
        g.reduceClipRegion (area);
        g.addTransform (juce::AffineTransform::scale (layout.deviceScale).translated (0.0f, (float) -traceArea.getY()));
        painter.paintReduction (g, 1, layout.laneTop, layout.reductionArea);
        painter.paintPeaksWithArea (g, 1, layout.height, layout.outputArea);
    }
}

void ScrollingTraces::fillColumns (std::int64_t from, int columns, int top, int bottom, bool withArea)
{
    // Chunk rows are the trace area's rows; the ring keeps only those of the two bands.
    const auto startColumn = ringColumnOf (from);
    const auto firstRun = juce::jmin (columns, ring.getWidth() - startColumn);
    for (int y = top; y < bottom; ++y)
    {
        const auto row = ringRowOf (y + traceArea.getY());
        if (row < 0)
            continue;

        const auto pixel = withArea ? areaRows[(size_t) y] : juce::PixelARGB (0, 0, 0, 0);
        ring.fillRow (row, startColumn, firstRun, pixel);
        if (firstRun < columns)
            ring.fillRow (row, 0, columns - firstRun, pixel);
    }
}

void ScrollingTraces::renderAreaRows()
{
    // The output area's path drawn as the traces draw it, over a few columns well inside it: its
    // interior pixels are the fill's colour of each row.
    constexpr int columns = 4;
    juce::Image column (juce::Image::ARGB, columns, traceArea.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (column);
        g.addTransform (juce::AffineTransform::scale (layout.deviceScale).translated (0.0f, (float) -traceArea.getY()));
        juce::Path area;
        area.addRectangle (-1.0f, layout.peakBandTop, (float) (columns + 2) / layout.deviceScale,
                           layout.height - layout.peakBandTop);
        g.setGradientFill (layout.outputArea);
        g.fillPath (area);
    }

    const juce::Image::BitmapData pixels (column, juce::Image::BitmapData::readOnly);
    areaRows.resize ((size_t) traceArea.getHeight());
    for (int y = 0; y < traceArea.getHeight(); ++y)
        areaRows[(size_t) y] = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (columns / 2, y));
}

void ScrollingTraces::storeChunk (std::int64_t from, juce::Rectangle<int> pixelsOfChunk)
{
    // Chunk column margin + i holds history column from + i.
    const auto columns = pixelsOfChunk.getWidth();
    if (pixelsOfChunk.isEmpty())
        return;

    const juce::Image::BitmapData pixels (chunkImage, juce::Image::BitmapData::readOnly);
    jassert (pixels.pixelStride == bytesPerPixel);
    const auto startColumn = ringColumnOf (from + pixelsOfChunk.getX() - margin);

    for (int y = pixelsOfChunk.getY(); y < pixelsOfChunk.getBottom(); ++y)
    {
        const auto row = ringRowOf (y + traceArea.getY());
        if (row < 0)
            continue;

        // In at most two runs: up to the ring's end, then from its start.
        const auto* source = pixels.getPixelPointer (pixelsOfChunk.getX(), y);
        const auto firstRun = juce::jmin (columns, ring.getWidth() - startColumn);
        ring.storeRow (row, startColumn, source, firstRun);
        if (firstRun < columns)
            ring.storeRow (row, 0, source + firstRun * bytesPerPixel, columns - firstRun);
    }
}

void ScrollingTraces::composeRow (int y, int left, int right, const std::uint8_t* under,
                                  std::uint8_t* out) const noexcept
{
    const auto copy = [&] (int from, int to)
    {
        if (to > from)
            std::memcpy (out + (from - left) * bytesPerPixel, under + (from - left) * bytesPerPixel,
                         (size_t) (to - from) * bytesPerPixel);
    };

    const auto row = valid ? ringRowOf (y) : -1;
    if (row < 0)
    {
        copy (left, right);
        return;
    }

    const auto tracesFrom = juce::jlimit (left, right, traceArea.getX());
    const auto tracesTo = juce::jlimit (tracesFrom, right, traceArea.getRight());
    copy (left, tracesFrom);

    // The ring's columns in at most two runs: up to its end, then from its start.
    auto column = ringColumnOf ((std::int64_t) tracesFrom - scroll);
    for (auto x = tracesFrom; x < tracesTo;)
    {
        const auto run = juce::jmin (tracesTo - x, ring.getWidth() - column);
        const auto offset = (x - left) * bytesPerPixel;
        ring.blendRow (row, column, under + offset, out + offset, run);
        x += run;
        column = 0;
    }

    copy (tracesTo, right);
}
} // namespace tarvo
