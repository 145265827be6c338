#pragma once

#include "product/editor/screen/MovingRows.h"
#include "product/editor/screen/PremultipliedRows.h"
#include "product/editor/screen/TracePainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace tarvo
{
/** The meter screen's scrolling traces (the peaks with their cut region and output area, and the
    gain-reduction lane), drawn once into a ring of device-pixel columns and laid over the screen's
    backdrop on every frame.

    Point n of the history (counted from the screen's construction) sits at n x step in a history
    space that never moves; the display only slides that space under the plot. So each column of
    traces is drawn once, as it arrives at the right edge. Only the last columns, whose strokes
    still depend on the newest point (it is squeezed onto the plot's right edge until the next one
    arrives), are drawn again on every update: a slab a few units wide, as TracePainter draws it.
    The ring scrolls by whole device pixels. Composing blends it over the screen's backdrop
    (PremultipliedRows), row by row, in the two bands of rows the traces can reach (the lane at the
    top, the peak scale below); elsewhere it copies.

    Compared with drawing the traces afresh at the display's fractional position, every column is
    the same but moved horizontally by less than half a device pixel (the rounded scroll), and at
    the plot's left edge the traces come in from the older history instead of starting on the edge.

    Message thread only. A new layout allocates and draws everything visible again; updates and
    composing allocate nothing but the drawing contexts of the few new columns.
*/
class ScrollingTraces
{
public:
    /** Where the traces of one history point lie on the screen (units, clamped as drawn). */
    struct Heights
    {
        float input = 0.0f, output = 0.0f, reduction = 0.0f;
    };

    /** Everything that shapes the traces' pixels: a different layout draws them all again. */
    struct Layout
    {
        float deviceScale = 0.0f;                        ///< device pixels per unit
        float step = 0.0f;                               ///< units between two points
        float plotLeft = 0.0f, plotRight = 0.0f;         ///< the plot's edges (units)
        float width = 0.0f, height = 0.0f;               ///< the screen (units)
        float laneTop = 0.0f;                            ///< where the gain-reduction area hangs from
        float laneBandTop = 0.0f, laneBandBottom = 0.0f; ///< rows the lane's drawing reaches (units)
        float peakBandTop = 0.0f;                        ///< the peaks' drawing reaches from here down (units)
        juce::ColourGradient outputArea, reductionArea;  ///< fills below the output trace and of the lane
        float rangeDb = 0.0f;                            ///< the lane's scale that the heights were placed with
        int backdropWidth = 0, backdropHeight = 0;       ///< device pixels of the backdrop composed over

        bool operator== (const Layout& other) const;
        bool operator!= (const Layout& other) const { return ! operator== (other); }
    };

    /** `heightsOfPoint` places point n of the history (n may be negative: the ring's start values). */
    explicit ScrollingTraces (std::function<Heights (std::int64_t)> heightsOfPoint);

    /** Adopts a layout; a changed one clears the ring (allocates). False when the layout leaves no
        room for traces this way (a screen smaller than its plot): the caller draws them directly. */
    bool setLayout (const Layout& newLayout);

    /** Brings the ring up to a frame: `pointZeroPixels` is the device x of point 0 of the history on
        the screen (point n lies n x step x scale to its right), `newestShown` the newest point
        drawn, which is squeezed onto the plot's right edge. */
    void update (double pointZeroPixels, std::int64_t newestShown);

    /** Whether the last layout leaves room for the traces this way. */
    bool isValid() const noexcept { return valid; }

    /** The device pixels that the traces can cover (the backdrop's grid). */
    juce::Rectangle<int> getTraceArea() const noexcept { return traceArea; }

    /** Writes columns `left` to `right` of device row `y`: the backdrop's pixels `under` (opaque
        ARGB, from column `left`) with the traces over them, into `out` (ARGB, from column `left`).
        Outside the traces' rows and columns it copies. */
    void composeRow (int y, int left, int right, const std::uint8_t* under, std::uint8_t* out) const noexcept;

    /** Columns drawn since the layout was set, for tests: how much each update had to draw. */
    std::int64_t getColumnsDrawn() const noexcept { return columnsDrawn; }

private:
    void drawColumns (std::int64_t from, std::int64_t to, std::int64_t newestShown, double rightEdgePixels);
    void drawChunk (std::int64_t from, int columns, std::int64_t newestShown, double rightEdgePixels);

    /** What placing a chunk's points in the painter found. */
    struct Placed
    {
        bool any = false;             ///< whether any point's drawing reaches into the chunk
        double lastPointPixels = 0.0; ///< where the output area's path ends (history space)
    };
    /** Places the points whose drawing reaches into the `drawn` columns from `drawnFrom`. */
    Placed placePoints (std::int64_t drawnFrom, int drawn, std::int64_t newestShown, double rightEdgePixels);
    /** The chunk image's pixels that the ring takes from this chunk of `columns` from `from`. */
    juce::RectangleList<int> keptPixels (std::int64_t from, int columns, const Placed& placed, double rightEdgePixels);
    /** Clears and draws the chunk image where `kept` needs it (with a margin on either side). */
    void paintChunk (const juce::RectangleList<int>& kept, int drawn, const Placed& placed);
    void storeChunk (std::int64_t from, juce::Rectangle<int> pixelsOfChunk);
    void fillColumns (std::int64_t from, int columns, int top, int bottom, bool withArea);
    void renderAreaRows();

    /** What a whole column holds below its peaks' strokes: the output area's fill, nothing (right
        of the area's path), or what only drawing tells (the column the path's end crosses). */
    enum class Below
    {
        fill,
        clear,
        drawn
    };
    int ringRowOf (int deviceRow) const noexcept;
    int ringColumnOf (std::int64_t historyColumn) const noexcept;

    std::function<Heights (std::int64_t)> heightsOf;
    Layout layout;
    bool valid = false;

    double stepPixels = 0.0, reachPixels = 0.0;
    juce::Rectangle<int> traceArea;
    int laneRowsEnd = 0, peakRowsStart = 0; ///< device rows: the lane band ends, the peak band starts
    PremultipliedRows ring; ///< a row for each device row of the bands, a column for each of the trace area

    juce::Image chunkImage;
    TracePainter painter;
    std::vector<juce::PixelARGB> areaRows; ///< the output area's fill on each row of the trace area

    /** The rows (units) the strokes of an update's points span, in the lane and in the peaks. */
    struct Rows
    {
        MovingRows::Span lane, peaks;

        Rows with (const Rows& other) const noexcept { return { lane.with (other.lane), peaks.with (other.peaks) }; }
    };

    std::int64_t scroll = 0;              ///< device columns from the history space to the screen
    std::int64_t finalUpTo = 0;           ///< history columns left of this hold their final pixels
    std::int64_t drawnTo = 0;             ///< history columns left of this were drawn by the last update
    Rows lastRows;                        ///< the rows of this update's (then the last update's) strokes
    Rows previousRows;                    ///< the rows of the last update's strokes, while updating
    double previousRightEdgePixels = 0.0; ///< the plot's right edge in history space at the last update
    std::int64_t columnsDrawn = 0;
};
} // namespace tarvo
