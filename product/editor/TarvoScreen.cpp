/*
 * Shows the limiter's recent level history as traces that scroll to the left, with a draggable
 * ceiling line, loudness and gain reduction readouts and a text for the history under the pointer.
 * On each display frame onVBlank moves new meter points from the processor's queue into a ring,
 * advances a display position that trails the newest point, refreshes the texts and asks for
 * repaints. paint brings its cached layers up to date in a fixed order, because later steps read
 * earlier ones, then blits prerendered scrolling traces or draws them afresh; both ways must use
 * the same geometry. The mouse handlers write the ceiling parameter through host gestures, and its
 * attachment calls back to move the line.
 */
#include "product/editor/TarvoScreen.h"

#include "framework/ui/CurrentValue.h"
#include "framework/processor/StateKeys.h"
#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Help.h"
#include "framework/ui/Palette.h"
#include "framework/ui/WheelMappings.h"
#include "product/editor/ScreenDrawing.h"
#include "product/editor/ScreenText.h"
#include "product/editor/SoftwareTarget.h"
#include "product/editor/TraceBuilder.h"
#include "product/editor/TracePainter.h"
#include "product/engine/TarvoProcessor.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
namespace
{
    using varnel::tessel::pearl;

    // Timers compare against their period with a little slack, so that a whole number of frames
    // whose steps add up to the period in exact arithmetic also reaches it in doubles.
    constexpr double timerSlack = 1.0e-9;
    // Once a second the display's speed is corrected from the smallest backlog seen in that
    // second; see pace.
    constexpr double rateAdjustSeconds = 1.0;
    constexpr double readoutSeconds = 0.25;
    constexpr double targetBacklog = 2.0; ///< points the display aims to trail the newest by
    // The display runs between 95 % and 110 % of the nominal point rate, so it may catch up faster
    // than it falls back.
    constexpr double slowestRateChange = -0.05;
    constexpr double fastestRateChange = 0.1;

    // The deepest reduction stays up for 1.5 s, then falls by 20 dB per second, about 0.33 dB on
    // each frame at 60 frames per second.
    constexpr float grHoldSeconds = 1.5f;
    constexpr float grFallDbPerSecond = 20.0f;
    // Half of the last shown decimal: smaller values would round to 0.0. It serves the reduction
    // in dB and also the hover time in seconds, so a change affects both texts.
    constexpr float shownAsZeroBelow = 0.05f;

    constexpr float silentPeakDb = -119.0f; ///< hover peaks at or below read "-inf"
    constexpr int hoverHalfWindow = 60;     ///< points each side of the hovered one

    constexpr float defaultGrRange = 12.0f;
    constexpr auto allowedGrRanges = varnel::tessel::GrRangeSwitch::ranges;

    // The scale runs from +3 dB at the top of the peak plot to -30 dB, one peakSpan further down.
    constexpr float peakScaleSpanDb = 33.0f;
    constexpr float peakScaleTopDb = 3.0f;
    constexpr float loudnessOffsetDb = 2.0f; ///< -14 LUFS sits on the -12 dB line

    // Readout boxes and hover text, from the right edge W.
    constexpr float boxTop = 120.0f;
    constexpr float boxHeight = 36.0f;
    // The loudness box covers W - 476 to W - 52 and the GR box W - 604 to W - 484, which leaves 8
    // units between them.
    constexpr float loudnessBoxFromRight = 476.0f;
    constexpr float loudnessBoxWidth = 424.0f;
    constexpr float grBoxFromRight = 604.0f;
    constexpr float grBoxWidth = 120.0f;
    constexpr float hoverTextFromRight = 472.0f;
    // The boxes end at 120 + 36 = 156, so the hover text starts 3 units below them.
    constexpr float hoverTextTop = 159.0f;
    constexpr float hoverTextWidth = 416.0f;
    constexpr float hoverTextHeight = 16.0f;

    // Inside the readout boxes: label baselines, value baselines, corner radius, fill.
    constexpr float labelBaseline = 143.0f;
    constexpr float valueBaseline = 146.0f;
    constexpr float boxCorner = 6.0f;
    constexpr float boxFillAlpha = 0.88f;
    constexpr float unitGap = 4.0f; ///< between a value and its unit

    // The LUFS scale box spans the loudness scale from -8 to -16 (in peak-scale dB) and more.
    constexpr float lufsScaleTopDb = -8.0f;
    // With the 2 dB loudness offset, the limits of -8 and -16 dB stand for -10 and -18 LUFS, the
    // first and last labels of the scale.
    constexpr float lufsScaleBottomDb = -16.0f;

    // The ceiling tag, left of the line's start, above it.
    const juce::Rectangle<float> ceilingTagBox { 48.0f, -27.0f, 142.0f, 22.0f };  ///< y from the line
    const juce::Rectangle<float> ceilingTagText { 56.0f, -25.0f, 140.0f, 18.0f }; ///< y from the line
    constexpr float ceilingDash = 6.0f, ceilingGap = 4.0f;

    constexpr float loudnessThickness = 1.4f;
    constexpr float loudnessDash = 5.0f, loudnessGap = 4.0f;
    constexpr float reductionFadeDepth = 0.67f; ///< of the range: where the lane's fill has faded

    // Hit areas of the ceiling line and its bead.
    constexpr float beadFromRight = 12.0f; ///< from R
    constexpr float beadHitRadius = 11.0f;
    // The bead's hit circle reaches from R - 23 to R - 1 and the line's hit area ends at R - 20,
    // so along the line the two overlap without a gap.
    constexpr float lineEndFromRight = 20.0f; ///< from R
    constexpr float lineHitHalfHeight = 6.0f;
    constexpr float beadSize = 7.0f;

    /** Columns (units) of the blocks whose moving rows a frame repaints. */
    constexpr float movingBlockWidth = 16.0f;
    /** How far left of the plot the scrolling traces' drawing reaches: their image starts at the
        plot's edge, the loudness line's first dash ends there square; a unit for antialiasing. */
    constexpr float antialiasReach = 1.0f;

    constexpr float dragFineFactor = 0.15f;
    constexpr float wheelStepDb = 1.0f; ///< one wheel step: to the next whole dB (0.2 dB with Shift)

    const juce::Rectangle<int> grRangeSwitchBounds { 3, 40, 38, 22 };

    const juce::Colour outputAreaColour { 225, 225, 232 };
    const juce::Colour reductionAreaColour { 240, 240, 244 };
    const juce::Colour axisColour { 237, 237, 241 };

    // These texts repeat numbers set by constants above, such as the 1 dB wheel step and the 1.5 s
    // hold; change both together.
    const char* const ceilingHelp =
        "Ceiling: drag the line or its bead, wheel = 1 dB, Shift = fine, double-click = default (-1 dBTP)";
    const char* const loudnessHelp = "Loudness (EBU R128): integrated, momentary (0.4 s), short-term (3 s), "
                                     "loudness range. Click to start measuring again";
    const char* const screenHelp =
        "Peaks: input grey, output pearl, cut peaks lit, gain reduction from the top, short-term loudness dashed "
        "(LUFS scale on hover). GR readout: deepest reduction, held 1.5 s, click to reset";

    /** The height of the peak scale's 33 dB (never below one unit, so that it stays invertible). */
    float peakSpan (float height) noexcept { return juce::jmax (1.0f, height - TarvoScreen::peakSpanInset); }

    bool isAllowedGrRange (float rangeDb)
    {
        // Compares exactly, without a tolerance: a range read back from the state counts only if
        // it equals one of the switch's values.
        return std::find (allowedGrRanges.begin(), allowedGrRanges.end(), rangeDb) != allowedGrRanges.end();
    }

    juce::String hoverValue (float value)
    {
        return value <= silentPeakDb ? juce::String ("-inf") : withTrueMinus (oneDecimal (value));
    }

    void fillRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (area, corner);
    }
} // namespace

//==============================================================================
TarvoScreen::TarvoScreen (TarvoProcessor& processorToShow)
    : processor (processorToShow), ceilingParameter (*processorToShow.ceiling),
      ceilingAttachment (
          *processorToShow.ceiling, [this] (float valueDb) { ceilingChanged (valueDb); }, nullptr),
      loudnessStroke (loudnessThickness, loudnessDash, loudnessGap),
      scrollingTraces ([this] (std::int64_t n) { return heightsOfPoint (n); }),
      frameCallback (*this, [this] (double nowSeconds) { onVBlank (nowSeconds); })
{
    // An opaque component has to fill its whole bounds, since JUCE paints nothing behind it. The
    // static layer, or a copy of it, covers the screen on both paint paths.
    setOpaque (true);
    ceilingChanged (varnel::currentPlainValue (ceilingParameter));
    ceilingAttachment.sendInitialUpdate();

    // Reductions from before the screen existed are not shown.
    processor.gainReductionHoldDb.exchange (0.0f);

    // The lane's range and the loudness line's visibility are stored in the state tree beside the
    // parameters. A stored range that is not among the allowed ones is ignored, and grRange then
    // keeps its initial value.
    const auto& state = processor.parameters.state;
    if (const auto storedRange = (float) state.getProperty (varnel::keys::grRange, defaultGrRange);
        isAllowedGrRange (storedRange))
        grRange = storedRange;

    showLoudnessLine = (bool) state.getProperty (varnel::keys::loudnessLine, true);

    // The switch keeps its own help text: it describes what a click really does (a menu).
    grRangeSwitch.getRange = [this] { return getGrRange(); };
    grRangeSwitch.setRange = [this] (float rangeDb) { setGrRange (rangeDb); };
    addAndMakeVisible (grRangeSwitch);

    updateHelp();
}

TarvoScreen::~TarvoScreen() = default;

//==============================================================================
void TarvoScreen::onVBlank (double nowSeconds)
{
    // One display frame. The queue is drained before pace, so that the backlog includes the points
    // that have just arrived. While the ceiling is dragged the whole screen is repainted at the
    // end, which is why the smaller loudness and hover repaints are left out then.
    const auto dt = frameStep.next (nowSeconds);

    const auto drained = drainQueue();
    const auto moved = pace (dt);
    const auto repaintAll = dragging; // the ceiling follows the pointer

    readoutTimer += dt;
    // At 60 frames per second, fifteen frames make one period, so the loudness texts are rebuilt
    // about four times a second. The timer restarts from zero: time beyond the period is dropped,
    // not carried over.
    if (readoutTimer >= readoutSeconds - timerSlack)
    {
        readoutTimer = 0.0;
        if (updateLoudnessReadouts() && ! repaintAll)
            repaintOutsideCutouts (getLoudnessBoxArea().getSmallestIntegerContainer());
    }

    updateGainReductionReadout (dt);

    hoverTimer += dt;
    // A negative hoverX means that there is no history position to describe. The text is rebuilt
    // on the timer even when the pointer rests, because the history moves on beneath it.
    if (hoverX >= 0.0f && hoverTimer >= readoutSeconds - timerSlack)
    {
        hoverTimer = 0.0;
        auto text = describeHistoryAt (hoverX);
        if (text != hoverText)
        {
            hoverText = std::move (text);
            // A display that stands still would otherwise never show the new readout.
            if (! repaintAll)
                repaintOutsideCutouts (hoverTextArea());
        }
    }

    if (repaintAll)
        repaintOutsideCutouts (getLocalBounds());
    else if (drained > 0 || moved)
        repaintMovingParts();
}

// Passes the scale geometry and the display position to TraceRepaints, which reports the areas to
// draw again through repaintArea. These values have to match the ones paint uses; otherwise
// remains of a moved trace could stay on the screen.
void TarvoScreen::repaintMovingParts()
{
    // What new points and a moving display change (TraceRepaints): from where the strokes reach
    // left of the plot (the scrolling traces start at its edge) to the right edge.
    const auto height = (float) getHeight();
    const auto right = juce::jmax (plotLeft, (float) getWidth() - rightInset);
    const auto scrolls = traceDrawing == TraceDrawing::scrolling && scrollingTraces.isValid();

    TraceRepaints::Placement placement;
    placement.peakTop = peakTop;
    placement.peakBottom = juce::jmax (peakTop, height);
    placement.peakZeroDbY = peakY (0.0f, height);
    // peakY grows downwards, so 0 dB lies below +1 dB and this difference is positive.
    placement.peakUnitsPerDb = peakY (0.0f, height) - peakY (1.0f, height);
    placement.laneTop = laneTop;
    placement.laneUnitsPerDb = laneHeight / grRange;
    placement.laneRangeDb = grRange;
    placement.loudnessLine = showLoudnessLine;
    placement.loudnessOffsetDb = loudnessOffsetDb;
    placement.loudnessFloorLufs = loudnessFloorLufs;

    TraceRepaints::Frame frame;
    frame.reach = TracePainter::strokeReach;
    // Scrolling traces are an image that starts at the plot's edge, so one unit for antialiasing
    // is enough; freshly drawn strokes can stick out by their full reach.
    frame.left = scrolls ? plotLeft - antialiasReach : plotLeft - frame.reach;
    frame.right = right;
    frame.width = (float) getWidth();
    // When the screen is too narrow for a plot, right equals plotLeft and the step would be zero.
    // The lower limit keeps the division for frame.count valid.
    frame.step = juce::jmax (0.01f, (right - plotLeft) / (float) (visiblePoints - 1));
    frame.backlog = (float) (received - position);
    // Adds enough points to the visible ones to cover a stroke's reach, plus one, but not more
    // than lag. With a reach of 3 and a step of 2, that would be 2 + 1 = 3 extra points.
    frame.count = visiblePoints + juce::jmin (lag, (int) std::ceil (frame.reach / frame.step) + 1);
    frame.blockWidth = movingBlockWidth;

    const auto repaintArea = [this] (juce::Rectangle<float> area)
    {
        // Clamped first: the loudness line is not clamped to the screen, and a far-off row must
        // not overflow the integer rectangle.
        const auto bounds = getLocalBounds().toFloat();
        repaintOutsideCutouts (area.getIntersection (bounds).getSmallestIntegerContainer());
    };

    // Before the first frame nothing says which rows the screen showed traces in: all of them.
    if (! traceRepaints.frame (placement, frame,
                               { history.data(), historyCapacity,
                                 (writeIndex + historyCapacity - 1) % historyCapacity },
                               repaintArea))
        repaintOutsideCutouts (getLocalBounds());
}

// Moves waiting points into the ring and returns how many. One call takes at most
// MeterFifo::capacity points, so a producer that keeps writing cannot hold this loop. writeIndex
// is the slot for the next point and wraps, while received counts the points taken and does not
// wrap.
int TarvoScreen::drainQueue()
{
    int drained = 0;
    while (drained < MeterFifo::capacity)
    {
        // Straight into the ring, in at most two pieces per pass around it.
        const auto room = juce::jmin (historyCapacity - writeIndex, MeterFifo::capacity - drained);
        // pop fills contiguous memory, so one pass stops at the ring's end. With 10 slots left and
        // 25 points waiting, the first pass reads 10 and wraps writeIndex to 0, and the second
        // reads the other 15.
        const auto read = processor.meterFifo.pop (history.data() + writeIndex, room);
        writeIndex = (writeIndex + read) % historyCapacity;
        drained += read;
        received += read;

        // Fewer points than there was room for means that the queue has run empty.
        if (read < room)
            break;
    }
    return drained;
}

// Advances position, the number of points the display has passed, by elapsed time and not by
// arrivals, so the traces move evenly even when points come in groups. Returns whether the display
// moved, which decides if a frame without new points needs a repaint.
bool TarvoScreen::pace (double dt)
{
    const auto previous = position;
    const auto advance = position + pointsPerSecond * dt * rate;

    // Keeps the backlog between 0 and lag. A display that has fallen further behind jumps forward
    // to lag points behind the newest; one that would overtake the data stops at the newest point
    // and waits there.
    if (received - lag > advance)
        position = received - lag;
    else
        position = juce::jmin (received, advance);

    minBacklog = juce::jmin (minBacklog, received - position);

    rateTimer += dt;
    if (rateTimer >= rateAdjustSeconds - timerSlack)
    {
        // The smallest backlog of the past second is the reserve that was really left. At 2 points
        // the rate is exactly 1; with more the display speeds up and with less it slows down, by
        // the difference spread over one second and kept within the limits.
        rate =
            1.0 + juce::jlimit (slowestRateChange, fastestRateChange, (minBacklog - targetBacklog) / pointsPerSecond);
        // Starts the next search for a minimum from the largest backlog that the step above
        // allows.
        minBacklog = lag;
        rateTimer = 0.0;
    }

    return position != previous;
}

// Formats the four loudness values and returns whether a text differs from the one shown, so that
// changes too small to be seen cause no repaint. The relaxed loads give no common moment: the
// values may come from slightly different updates, which does not matter for separate readouts.
bool TarvoScreen::updateLoudnessReadouts()
{
    const auto& meter = processor.loudnessMeter;
    auto integrated = formatLoudness (meter.integratedLufs.load (std::memory_order_relaxed));
    auto momentary = formatLoudness (meter.momentaryLufs.load (std::memory_order_relaxed));
    auto shortTerm = formatLoudness (meter.shortTermLufs.load (std::memory_order_relaxed));
    auto range = juce::String (meter.loudnessRangeLu.load (std::memory_order_relaxed), 1);

    const auto changed =
        integrated != integratedText || momentary != momentaryText || shortTerm != shortTermText || range != rangeText;

    integratedText = std::move (integrated);
    momentaryText = std::move (momentary);
    shortTermText = std::move (shortTerm);
    rangeText = std::move (range);
    return changed;
}

// The processor's reductions are zero or negative dB, while grShown holds the depth as a positive
// number; the minus sign returns in the text. This runs on each frame, because the hold and the
// fall depend on dt.
void TarvoScreen::updateGainReductionReadout (double dt)
{
    const auto current = processor.gainReductionDb.load (std::memory_order_relaxed);
    // Reads and clears the held value in one atomic step. With a separate read and store, a
    // reduction written between the two would be lost.
    const auto held = processor.gainReductionHoldDb.exchange (0.0f);
    const auto deepest = -juce::jmin (current, held);

    // An equal depth also restarts the hold. With 6 dB shown and 2 dB arriving, the readout stays
    // at 6 for 1.5 s and then falls for 0.2 s until it meets the 2.
    if (deepest >= grShown)
    {
        grShown = deepest;
        grHoldTimer = 0.0;
    }
    else
    {
        grHoldTimer += dt;
        if (grHoldTimer > grHoldSeconds)
            grShown = juce::jmax (grShown - grFallDbPerSecond * (float) dt, deepest);
    }

    setGainReductionText (grShown);
}

// Rounds to tenths and repaints the box only when they change: 3.27 gives 33 and reads -3.3, while
// 0.04 gives 0 and reads 0.0 without a minus sign. grShownTenths and grText have to be set
// together, or a later equal value would leave an old text standing.
void TarvoScreen::setGainReductionText (float shownDb)
{
    // The text changes at most every tenth of a dB: compare tenths, build the text only then.
    const auto tenths = shownDb < shownAsZeroBelow ? 0 : (int) std::floor (shownDb * 10.0f + 0.5f);
    if (tenths == grShownTenths)
        return;

    grShownTenths = tenths;
    grText = tenths == 0 ? juce::String ("0.0") : withTrueMinus ("-" + juce::String (tenths / 10.0, 1));
    repaintOutsideCutouts (getGrBoxArea().getSmallestIntegerContainer());
}

//==============================================================================
void TarvoScreen::ceilingChanged (float valueDb)
{
    // The attachment's callback. The mouse handlers set the parameter and leave it to this method
    // to move the line, so ceilingDb is the one value that drawing and hit tests use.
    ceilingDb = valueDb;
    ceilingTag = "CEILING  " + withTrueMinus (oneDecimal (valueDb)) + " dBTP";
    repaintOutsideCutouts (getLocalBounds());
}

void TarvoScreen::setGrRange (float rangeDb)
{
    // Only the lane's four scales are drawable; anything else is not stored.
    if (! isAllowedGrRange (rangeDb))
        return;

    grRange = rangeDb;
    // Without an undo manager, this view setting does not enter the undo history.
    processor.parameters.state.setProperty (varnel::keys::grRange, rangeDb, nullptr);
    grRangeSwitch.repaint();
    // The range is part of the static layer's key, so the next paint also renders the lane's tick
    // labels again.
    repaintOutsideCutouts (getLocalBounds());
}

void TarvoScreen::setLoudnessLineVisible (bool shouldBeVisible)
{
    showLoudnessLine = shouldBeVisible;
    processor.parameters.state.setProperty (varnel::keys::loudnessLine, shouldBeVisible, nullptr);
    repaintOutsideCutouts (getLocalBounds());
}

//==============================================================================
const MeterPoint& TarvoScreen::pointBehind (int k) const noexcept
{
    // The point k places behind the newest, which sits just before writeIndex; k is clamped to the
    // ring, so a distance beyond the history gives its oldest slot. Adding the capacity twice
    // keeps the sum positive: with writeIndex 0 and k 0, the result is the ring's last slot.
    const auto clamped = juce::jlimit (0, historyCapacity - 1, k);
    return history[(size_t) ((2 * historyCapacity + writeIndex - 1 - clamped) % historyCapacity)];
}

// Describes the history around x: its age, the highest input and output peaks, the deepest
// reduction and, with the line shown, the short-term loudness at the centre. Positions count back
// from the newest point, so the fractional backlog has to be added to the distance from the right
// edge.
juce::String TarvoScreen::describeHistoryAt (float x) const
{
    // At least one unit of width keeps step above zero for the division below.
    const auto right = juce::jmax (plotLeft + 1.0f, (float) getWidth() - rightInset);
    const auto step = (right - plotLeft) / (float) (visiblePoints - 1);
    const auto back = juce::jlimit (0.0f, (float) visiblePoints, (right - x) / step);
    const auto centre = (int) std::lround ((received - position) + back);

    auto in = MeterPoint::silenceDb;
    auto out = MeterPoint::silenceDb;
    auto reduction = 0.0f;
    // Searches up to 121 points, so a short peak is found without pointing exactly at it. Near the
    // right edge the window is cut at the newest point. Reductions are negative, so the deepest is
    // the minimum.
    for (int k = juce::jmax (0, centre - hoverHalfWindow); k <= centre + hoverHalfWindow; ++k)
    {
        const auto& point = pointBehind (k);
        in = juce::jmax (in, point.inputPeakDb);
        out = juce::jmax (out, point.outputPeakDb);
        reduction = juce::jmin (reduction, point.gainReductionDb);
    }

    const auto seconds = back / (float) pointsPerSecond;
    auto text =
        seconds < shownAsZeroBelow ? juce::String ("NOW") : withTrueMinus ("-" + juce::String (seconds, 1)) + " S";
    text << "   IN " << hoverValue (in) << "   OUT " << hoverValue (out) << "   GR " << hoverValue (reduction);

    if (showLoudnessLine)
        text << "   ST " << formatLoudness (pointBehind (centre).shortTermLufs);

    return text;
}

//==============================================================================
void TarvoScreen::setCutouts (const juce::Array<juce::Rectangle<int>>& newCutouts)
{
    // The whole component is repainted, without leaving out the new cut-outs, because areas that
    // the old ones excluded may hold outdated content.
    cutouts = newCutouts;
    repaint();
}

// Asks for a repaint of area minus the cut-outs. Starting with the area itself, each cut-out
// splits the rectangles it overlaps into up to four parts, and what is left at the end is
// repainted.
void TarvoScreen::repaintOutsideCutouts (juce::Rectangle<int> area)
{
    if (cutouts.isEmpty())
    {
        repaint (area);
        return;
    }

    // clearQuick keeps the array's memory, so the repeated calls during a frame need not allocate
    // again.
    repaintAreas.clearQuick();
    if (! area.isEmpty())
        repaintAreas.add (area);

    for (const auto& cut : cutouts)
    {
        // Runs backwards because an overlapped rectangle is removed and its parts are appended.
        // The parts lie outside the current cut-out, so this pass need not visit them; the next
        // cut-out will.
        for (int i = repaintAreas.size(); --i >= 0;)
        {
            // A copy, since the element is removed before its edges are used.
            const auto r = repaintAreas.getUnchecked (i);
            const auto overlap = r.getIntersection (cut);
            if (overlap.isEmpty())
                continue;

            // The parts of r outside the cut-out: the bands above and below it, then left and right.
            repaintAreas.remove (i);
            // Cutting x 20 to 60, y 30 to 80 out of a 100 x 100 area leaves 100 x 30 above, 100 x
            // 20 below, 20 x 50 on the left and 40 x 50 on the right. The parts do not overlap, so
            // nothing is requested twice.
            const juce::Rectangle<int> parts[] = {
                r.withBottom (overlap.getY()),
                r.withTop (overlap.getBottom()),
                overlap.withX (r.getX()).withRight (overlap.getX()),
                overlap.withX (overlap.getRight()).withRight (r.getRight()),
            };
            for (const auto& part : parts)
                if (! part.isEmpty())
                    repaintAreas.add (part);
        }
    }

    for (const auto& r : repaintAreas)
        repaint (r);
}

//==============================================================================
float TarvoScreen::peakY (float dB, float height) noexcept
{
    // Linear in dB and not clamped: +3 dB gives peakTop, 0 dB lies 3/33 of the span below it, and
    // -30 dB lies a full span below. Values outside the scale give positions outside the plot,
    // which callers have to limit where that matters.
    return (peakScaleTopDb - dB) / peakScaleSpanDb * peakSpan (height) + peakTop;
}

// The inverse of peakY for the same height; a drag uses it to turn pointer movement into dB.
float TarvoScreen::dbAtY (float y, float height) noexcept
{
    return peakScaleTopDb - (y - peakTop) / peakSpan (height) * peakScaleSpanDb;
}

float TarvoScreen::reductionY (float reductionDb, float rangeDb) noexcept
{
    // Takes a zero or negative reduction: -6 dB at a range of 12 lies halfway down the lane.
    // Deeper reductions than the range stay on the lane's lower edge.
    return juce::jmin (rangeDb, -reductionDb) / rangeDb * laneHeight + laneTop;
}

juce::Rectangle<float> TarvoScreen::getGrBoxArea() const noexcept
{
    return { (float) getWidth() - grBoxFromRight, boxTop, grBoxWidth, boxHeight };
}

juce::Rectangle<float> TarvoScreen::getLoudnessBoxArea() const noexcept
{
    return { (float) getWidth() - loudnessBoxFromRight, boxTop, loudnessBoxWidth, boxHeight };
}

juce::Rectangle<int> TarvoScreen::hoverTextArea() const noexcept
{
    // Rounded outwards to whole units, so that a repaint of this area covers the complete text;
    // paint places the text in the same rectangle.
    return juce::Rectangle<float> ((float) getWidth() - hoverTextFromRight, hoverTextTop, hoverTextWidth,
                                   hoverTextHeight)
        .getSmallestIntegerContainer();
}

//==============================================================================
void TarvoScreen::paint (juce::Graphics& g)
{
    const auto scale = cachedPaintScale (g, *this, 2.0f, 4.0f);

    // The static layer has to be current before anything else, since the shaded layer is a copy of
    // it and the scrolling path composes over its pixels.
    if (staticLayer.update (staticLayerKeyFor (scale)))
        renderStaticLayer (scale);

    // The traces move by whole device pixels, also when a frame falls back to drawing them afresh.
    const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto shift = traceDrawing == TraceDrawing::fullRedraw ? 0.0f : wholePixelShift (deviceScale);

    // Both paint paths need these first: the line's bounds decide whether the boxes go on top, and
    // the backdrop is made from the boxes' images.
    buildLoudnessLine (shift);
    prepareReadoutBoxes (scale);

    // The scrolling path refuses only before it has drawn anything, so the full drawing can take
    // over in the same frame.
    if (traceDrawing != TraceDrawing::scrolling || ! paintScrolling (g, scale))
        paintFully (g, scale, shift);
}

// The device pixel x of point 0, usually far left of the screen. The other points follow from it
// by whole steps. It is computed in double because position keeps growing while the screen runs,
// and a float would lose the fraction of a pixel.
double TarvoScreen::pointZeroPixels (float deviceScale) const noexcept
{
    // Point n lies at right - (position - 1 - n) x step: point 0 at right - (position - 1) x step.
    const auto right = juce::jmax (plotLeft, (float) getWidth() - rightInset);
    const auto step = (right - plotLeft) / (float) (visiblePoints - 1);
    return (double) deviceScale * right - (position - 1.0) * ((double) deviceScale * step);
}

float TarvoScreen::wholePixelShift (float deviceScale) const noexcept
{
    if (deviceScale <= 0.0f)
        return 0.0f;

    // Rounds point 0 to the nearest device pixel and returns the difference in units: at a scale
    // of 2, an exact position of 100.3 pixels gives -0.3 pixels, or -0.15 units. The result is at
    // most half a pixel either way.
    const auto exact = pointZeroPixels (deviceScale);
    return (float) ((std::floor (exact + 0.5) - exact) / deviceScale);
}

// Draws the traces from the history without the scrolling image. The order sets what covers what:
// peaks, ceiling and loudness line, reduction lane, readout boxes, then the hover text.
void TarvoScreen::paintFully (juce::Graphics& g, float scale, float shift)
{
    buildTraces (shift);

    // The output area: the shaded layer (the static layer with the area's gradient over the whole
    // plot) everywhere, then the plain static layer again above the output trace: two blits
    // instead of blending the gradient into most of the plot on every frame.
    if (shadedLayer.update (staticLayerKeyFor (scale)))
        renderShadedLayer (scale);
    shadedLayer.draw (g, *this);

    // The plain layer above the output trace reaches a unit above the shaded plot, so that a
    // device row the plot's top edge only partly covers is not left partly shaded.
    const auto slabs = TracePainter::slabsFor (traces.crowding(), g.getInternalContext().getPhysicalPixelScaleFactor());
    traces.paintPeaks (g, slabs, peakTop - 1.0f, [&] { staticLayer.draw (g, *this); });

    drawOverlays (g, scale);

    // The fill reaches its weakest tint at 67 % of the range, for example at 8.04 dB in a 12 dB
    // lane, and keeps it below that.
    const auto gradientEnd = reductionY (-reductionFadeDepth * grRange, grRange);
    traces.paintReduction (g, slabs, laneTop,
                           juce::ColourGradient (reductionAreaColour.withAlpha (0.2f), 0.0f, laneTop,
                                                 reductionAreaColour.withAlpha (0.05f), 0.0f, gradientEnd, false));

    // The boxes' keys leave area and scale empty here, because prepareCachedBox fills them in.
    drawCachedBox (g, loudnessBox, getLoudnessBoxArea(), scale, loudnessBoxKey(), &TarvoScreen::drawLoudnessBox);
    drawCachedBox (g, grBox, getGrBoxArea(), scale, { { grText }, {}, 0.0f, 0 }, &TarvoScreen::drawGrBox);

    if (hoverText.isNotEmpty())
        drawRoleText (g, hoverText, hoverTextArea().toFloat(), 0.7f, 12.0f, juce::Justification::centredLeft, 2);
}

// Draws the frame from the prerendered traces, or returns false when the device scale, the static
// image or the layout does not allow it. Each of these checks has to stay ahead of the first
// drawing call.
bool TarvoScreen::paintScrolling (juce::Graphics& g, float scale)
{
    const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (deviceScale <= 0.0f)
        return false;

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto right = width - rightInset;
    const auto step = (right - plotLeft) / (float) (visiblePoints - 1);

    // The traces are composed over the static layer's pixels as they are blitted.
    juce::Point<int> staticPosition;
    const auto& staticImage = staticLayer.forDevice (deviceScale, staticPosition);
    // The static image must be valid and start at the device origin, because its pixel rows are
    // matched directly with those of the traces.
    if (! staticImage.isValid() || staticPosition != juce::Point<int>())
        return false;

    // The bands extend the lane and the peak plot by the strokes' reach, so that lines along an
    // edge are not cut. The two gradients have to equal those of the full drawing, or the fills
    // would change when a frame falls back to it.
    ScrollingTraces::Layout layout;
    layout.deviceScale = deviceScale;
    layout.step = step;
    layout.plotLeft = plotLeft;
    layout.plotRight = right;
    layout.width = width;
    layout.height = height;
    layout.laneTop = laneTop;
    layout.laneBandTop = laneTop - TracePainter::strokeReach;
    layout.laneBandBottom = laneTop + laneHeight + TracePainter::strokeReach;
    layout.peakBandTop = peakTop - TracePainter::strokeReach;
    layout.outputArea = juce::ColourGradient (outputAreaColour.withAlpha (0.3f), 0.0f, peakY (0.0f, height),
                                              outputAreaColour.withAlpha (0.05f), 0.0f, height, false);
    const auto gradientEnd = reductionY (-reductionFadeDepth * grRange, grRange);
    layout.reductionArea = juce::ColourGradient (reductionAreaColour.withAlpha (0.2f), 0.0f, laneTop,
                                                 reductionAreaColour.withAlpha (0.05f), 0.0f, gradientEnd, false);
    layout.rangeDb = grRange;
    layout.backdropWidth = staticImage.getWidth();
    layout.backdropHeight = staticImage.getHeight();
    if (! scrollingTraces.setLayout (layout))
        return false;

    // The backdrop goes first: the ceiling overlay is limited to its bounds, and a change of the
    // backdrop can void the overlay's key.
    updateBackdrop (staticImage, deviceScale);
    updateCeilingOverlay (deviceScale);

    const auto backlog = (float) (received - position);
    // The newest point on or beyond the right edge. With 500 received and position at 497.4 the
    // backlog is 2.6, so this is point 500 - 1 - 2 = 497, 0.6 steps beyond the edge; point 496
    // lies 0.4 steps inside.
    const auto newestShown = (std::int64_t) received - 1 - (std::int64_t) std::floor (backlog);
    scrollingTraces.update (pointZeroPixels (deviceScale), newestShown);

    // The boxes lie under the traces in the backdrop, unless something drawn later reaches them:
    // then the traces go over the plain static layer and the boxes over everything, as drawn
    // afresh.
    const auto boxesOnTop = overlaysReachTheBoxes();
    ScreenCompositor::Layers layers;
    layers.backdrop = boxesOnTop ? &backdrop.withoutBoxes() : &backdrop.withBoxes();
    layers.traces = &scrollingTraces;
    layers.ceiling = &ceilingOverlay;
    layers.ceilingArea = ceilingOverlayArea;
    compositor.paint (g, *this, deviceScale, layers);

    if (showLoudnessLine)
        drawLoudnessLine (g, scale);

    if (boxesOnTop)
    {
        drawCachedBox (g, loudnessBox, getLoudnessBoxArea(), scale, loudnessBoxKey(), &TarvoScreen::drawLoudnessBox);
        drawCachedBox (g, grBox, getGrBoxArea(), scale, { { grText }, {}, 0.0f, 0 }, &TarvoScreen::drawGrBox);
    }

    if (hoverText.isNotEmpty())
        drawRoleText (g, hoverText, hoverTextArea().toFloat(), 0.7f, 12.0f, juce::Justification::centredLeft, 2);
    return true;
}

// Keeps the ceiling line, bead and tag as a small pixel layer, redrawn only when its key changes,
// so that scrolling frames need not draw them again. updateBackdrop has to run before it.
void TarvoScreen::updateCeilingOverlay (float deviceScale)
{
    const auto active = hoverOnCeiling || dragging;
    // The last number packs two values: the skin takes the even steps and the active state adds 1,
    // so different pairs give different numbers.
    const CachedLayer::Key key { { ceilingTag },
                                 getLocalBounds().toFloat(),
                                 deviceScale,
                                 (int) varnel::currentPalette().skin * 2 + (active ? 1 : 0) };
    if (key == ceilingOverlayKey)
        return;
    ceilingOverlayKey = key;

    // Drawn on the device grid, as drawCeiling would draw it over the traces.
    ceilingOverlayArea = (ceilingBounds().expanded (2.0f) * deviceScale)
                             .getSmallestIntegerContainer()
                             .getIntersection (backdrop.withBoxes().getBounds());
    // An area outside the screen may be empty, but a JUCE image needs at least one pixel each way.
    // The overlay below still gets the true size, and then no rows are copied. The software type
    // keeps the pixels in memory where they can be read.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, ceilingOverlayArea.getWidth()),
                       juce::jmax (1, ceilingOverlayArea.getHeight()), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        // Scales to device pixels first and then moves the area's corner to the image's origin;
        // the offset is therefore in pixels, not units.
        g.addTransform (juce::AffineTransform::scale (deviceScale)
                            .translated ((float) -ceilingOverlayArea.getX(), (float) -ceilingOverlayArea.getY()));
        drawCeiling (g);
    }

    ceilingOverlay.setSize (ceilingOverlayArea.getWidth(), ceilingOverlayArea.getHeight());
    // Read after the block above has closed its Graphics, so that the drawing is finished.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    jassert (pixels.pixelStride == PremultipliedRows::bytesPerPixel);
    for (int y = 0; y < ceilingOverlayArea.getHeight(); ++y)
        ceilingOverlay.storeRow (y, 0, pixels.getLinePointer (y), ceilingOverlayArea.getWidth());
}

void TarvoScreen::drawOverlays (juce::Graphics& g, float scale)
{
    // The loudness line goes over the ceiling, in the same order as on the scrolling path.
    drawCeiling (g);

    if (showLoudnessLine)
        drawLoudnessLine (g, scale);
}

// Fills the dashes that buildLoudnessLine made earlier in the same paint and, while the pointer is
// over the plot, adds the LUFS scale at the right.
void TarvoScreen::drawLoudnessLine (juce::Graphics& g, float scale)
{
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.fillPath (loudnessDashes);

    if (hoverX >= 0.0f)
    {
        const auto height = (float) getHeight();
        const auto right = (float) getWidth() - rightInset;
        const auto ya = peakY (lufsScaleTopDb, height);
        const auto yb = peakY (lufsScaleBottomDb, height);
        // The scale's text is fixed, so the key needs only the area and scale that drawCachedBox
        // adds. The rectangle has to equal the one drawLufsScale fills; a smaller one here would
        // cut the drawing.
        drawCachedBox (g, lufsScale, { right - 42.0f, ya - 30.0f, 40.0f, yb - ya + 40.0f }, scale, {},
                       &TarvoScreen::drawLufsScale);
    }
}

// Decides whether the boxes can be part of the backdrop under the traces. If the ceiling, the
// loudness line or the LUFS scale touches them, they have to be drawn last instead, or these would
// show on top of the boxes. It reads loudnessDashes, so the line has to be built first.
bool TarvoScreen::overlaysReachTheBoxes() const
{
    // The ceiling, the loudness line and the LUFS scale are drawn before the boxes.
    const auto boxes = getGrBoxArea().getUnion (getLoudnessBoxArea()).expanded (1.0f);
    if (ceilingBounds().intersects (boxes))
        return true;

    if (showLoudnessLine && loudnessDashes.getBounds().expanded (1.0f).intersects (boxes))
        return true;

    // Compares only heights, not columns. At worst this draws the boxes on top without need, which
    // costs time but looks right.
    const auto height = (float) getHeight();
    const auto lufsTop = peakY (lufsScaleTopDb, height) - 30.0f;
    return showLoudnessLine && hoverX >= 0.0f && lufsTop < boxes.getBottom();
}

// Hands the static layer and both boxes to the backdrop. The generation numbers tell it which
// images have changed, so the boxes have to be prepared before this call.
void TarvoScreen::updateBackdrop (const juce::Image& staticImage, float deviceScale)
{
    ScreenBackdrop::Layer grLayer, loudnessLayer;
    grLayer.image = &grBox.forDevice (deviceScale, grLayer.position);
    grLayer.generation = grBox.getGeneration();
    loudnessLayer.image = &loudnessBox.forDevice (deviceScale, loudnessLayer.position);
    loudnessLayer.generation = loudnessBox.getGeneration();

    // A new size moves the ceiling overlay's limits: drawn again.
    if (backdrop.update ({ &staticImage, {}, staticLayer.getGeneration() }, loudnessLayer, grLayer))
        ceilingOverlayKey = {};
}

// Gives the scrolling traces the heights of a point by its running number, which stays the same
// while the ring moves on. Numbers not yet received give the newest point, and those older than
// the ring its oldest slot.
ScrollingTraces::Heights TarvoScreen::heightsOfPoint (std::int64_t n) const noexcept
{
    // Point n of the history is received - 1 - n places behind the newest one.
    const auto behind =
        juce::jlimit ((std::int64_t) 0, (std::int64_t) historyCapacity - 1, (std::int64_t) received - 1 - n);
    return placeTrace (pointBehind ((int) behind));
}

// The one place where a point becomes heights, shared by both paint paths so that they agree.
// Peaks are clamped to the plot, and bottom is never above peakTop, so the limits stay in order on
// a very low screen.
ScrollingTraces::Heights TarvoScreen::placeTrace (const MeterPoint& point) const noexcept
{
    const auto height = (float) getHeight();
    const auto bottom = juce::jmax (peakTop, height);
    return { juce::jlimit (peakTop, bottom, peakY (point.inputPeakDb, height)),
             juce::jlimit (peakTop, bottom, peakY (point.outputPeakDb, height)),
             reductionY (point.gainReductionDb, grRange) };
}

// Fills the trace arrays from the oldest point at the left to the newest shown at the right, one
// point more than visiblePoints. The extra one lies at or beyond an edge, so the traces span the
// full plot whatever the fraction of the backlog is.
void TarvoScreen::buildTraces (float shift)
{
    // A screen narrower than its plot squeezes every point onto the plot's left edge.
    const auto right = juce::jmax (plotLeft, (float) getWidth() - rightInset);
    const auto step = (right - plotLeft) / (float) (visiblePoints - 1);
    const auto backlog = (float) (received - position);
    const auto newest = (int) std::floor (backlog);

    traces.setNumPoints (TracePainter::numPoints);
    for (int j = 0; j <= visiblePoints; ++j)
    {
        // The fraction of the backlog shifts every x by part of a step, so the traces move
        // smoothly from frame to frame (moved by `shift` onto whole device pixels when asked).
        // The newest shown point lies on or beyond the right edge: it is drawn on the edge.
        const auto u = newest + visiblePoints - j;
        // With a backlog of 2.6, newest is 2. The last entry takes the point 2 places back and is
        // held at the right edge, and the one before it, 3 places back, lies 0.4 steps further
        // left.
        const auto index = (size_t) j;
        const auto heights = placeTrace (pointBehind (u));
        traces.x[index] =
            j == visiblePoints ? right : juce::jlimit (plotLeft, right, right - ((float) u - backlog) * step + shift);
        traces.inputY[index] = heights.input;
        traces.outputY[index] = heights.output;
        traces.reductionY[index] = heights.reduction;
    }
}

// Builds the short-term loudness line with the same x positions as buildTraces, so that it stays
// in step with the peaks, and then its dashes.
void TarvoScreen::buildLoudnessLine (float shift)
{
    const auto height = (float) getHeight();
    const auto right = juce::jmax (plotLeft, (float) getWidth() - rightInset);
    const auto step = (right - plotLeft) / (float) (visiblePoints - 1);
    const auto backlog = (float) (received - position);
    const auto newest = (int) std::floor (backlog);

    // Cleared even when the line is hidden, so that no dashes of an earlier frame remain.
    loudnessPath.clear();
    loudnessDashes.clear();
    if (! showLoudnessLine)
        return;

    TraceBuilder loudness (loudnessPath);
    for (int j = 0; j <= visiblePoints; ++j)
    {
        const auto u = newest + visiblePoints - j;
        const auto& point = pointBehind (u);
        const auto x =
            j == visiblePoints ? right : juce::jlimit (plotLeft, right, right - ((float) u - backlog) * step + shift);

        // The pen lifts over missing loudness values (not clamped otherwise).
        if (point.shortTermLufs <= loudnessFloorLufs)
            loudness.lift();
        else
            loudness.add (x, peakY (point.shortTermLufs + loudnessOffsetDb, height));
    }
    loudness.finish();

    // The dashes start at the plot's left edge on every paint: they stay put while the line moves.
    loudnessStroke.create (loudnessDashes, loudnessPath);
}

// Used for direct drawing and for the overlay image alike. Whatever it draws has to stay within
// ceilingBounds, or the overlay would cut it off.
void TarvoScreen::drawCeiling (juce::Graphics& g)
{
    const auto active = hoverOnCeiling || dragging;
    const auto right = (float) getWidth() - rightInset;
    const auto y = peakY (ceilingDb, (float) getHeight());

    drawDashedLine (g, { plotLeft, y, right - lineEndFromRight, y }, active ? 0.95f : 0.8f, ceilingDash, ceilingGap);
    drawHandle (g, { right - beadFromRight, y }, beadSize, active);

    fillRounded (g, ceilingTagBox.translated (0.0f, y), 4.0f, juce::Colours::black.withAlpha (0.8f));
    drawRoleText (g, ceilingTag, ceilingTagText.translated (0.0f, y), active ? 0.95f : 0.85f, 13.0f,
                  juce::Justification::centredLeft, 3);
}

juce::Rectangle<float> TarvoScreen::ceilingBounds() const noexcept
{
    // The tag above the line, the line, and the bead enlarged while active with its ring.
    const auto right = (float) getWidth() - rightInset;
    const auto y = peakY (ceilingDb, (float) getHeight());
    // With a bead of 7 units this gives 7 x 1.2 + 2 = 10.4 units above and below the line.
    const auto beadReach = beadSize * 1.2f + 2.0f;
    return ceilingTagBox.getUnion (ceilingTagText)
        .translated (0.0f, y)
        .getUnion ({ plotLeft, y - beadReach, right - plotLeft, 2.0f * beadReach });
}

// The size, the scale and the lane's range decide what the static layer looks like; the tick
// labels depend on the range. The shaded layer uses the same key because it is made from this one.
CachedLayer::Key TarvoScreen::staticLayerKeyFor (float scale) const
{
    return { {}, getLocalBounds().toFloat(), scale, (int) grRange };
}

void TarvoScreen::renderShadedLayer (float scale)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    // A true copy, since juce::Image objects otherwise share their pixels and the gradient would
    // end up in the static layer too. That same sharing lets the image be handed to the layer
    // before it is drawn on.
    auto image = staticLayer.getImage().createCopy();
    shadedLayer.setImage (image, {}, scale);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto zeroDbY = peakY (0.0f, height);
    g.setGradientFill (juce::ColourGradient (outputAreaColour.withAlpha (0.3f), 0.0f, zeroDbY,
                                             outputAreaColour.withAlpha (0.05f), 0.0f, height, false));
    g.fillRect (juce::Rectangle<float> (plotLeft, peakTop, width - rightInset - plotLeft, height - peakTop));
}

// Renders what stays the same from frame to frame: background, grid, scale labels and the lane's
// ticks. The image has no alpha channel and is not cleared, so the background has to come first
// and fill all of it.
void TarvoScreen::renderStaticLayer (float scale)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto right = width - rightInset;

    juce::Image image (juce::Image::RGB, juce::jmax (1, juce::roundToInt (width * scale)),
                       juce::jmax (1, juce::roundToInt (height * scale)), false);
    staticLayer.setImage (image, {}, scale);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    drawScreenBackground (g, { 0.0f, 0.0f, width, height });

    constexpr float gridDb[] = { 0.0f, -6.0f, -12.0f, -18.0f, -24.0f };
    for (auto dB : gridDb)
    {
        // Rounding and adding half a unit puts the line's centre in the middle of a unit row, so a
        // line one unit thick stays sharp at whole scales.
        const auto y = std::round (peakY (dB, height)) + 0.5f;
        drawGridLine (g, { plotLeft, y, right - 40.0f, y }, 0.08f);
    }

    constexpr int timeDivisions = 6;
    // Five lines divide the plot into six equal parts; its two edges get none.
    for (int i = 1; i < timeDivisions; ++i)
    {
        const auto x = std::round ((float) i * (right - plotLeft) / (float) timeDivisions + plotLeft) + 0.5f;
        drawGridLine (g, { x, laneTop, x, height - 30.0f }, 0.07f);
    }

    for (auto dB : gridDb)
        drawRoleText (g, withTrueMinus (juce::String ((int) dB)), { 6.0f, peakY (dB, height) - 9.0f, 34.0f, 18.0f },
                      0.55f, 14.0f, juce::Justification::centredLeft, 2);

    drawRoleText (g, "dBFS", { 8.0f, 154.0f, 40.0f, 16.0f }, 0.45f, 12.0f, juce::Justification::centredLeft, 2);

    g.setColour (pearl.withAlpha (0.3f));
    g.fillRect (juce::Rectangle<float> (plotLeft, laneTop, right - plotLeft, 1.0f));

    g.setColour (axisColour.withAlpha (0.06f));
    g.fillRect (juce::Rectangle<float> (plotLeft - 1.0f, 0.0f, 1.0f, height));

    // Ticks at quarters of the range: 3, 6, 9 and 12 dB for a range of 12. The rule at the top of
    // the lane stands for 0.
    for (auto fraction : { 0.25f, 0.5f, 0.75f, 1.0f })
    {
        const auto tick = grRange * fraction;
        const auto y = reductionY (-tick, grRange);
        g.setColour (pearl.withAlpha (0.45f));
        g.fillRect (juce::Rectangle<float> (right - 8.0f, y, 6.0f, 1.0f));
        drawRoleText (g, formatLaneTick (tick), { right - 56.0f, y - 7.0f, 44.0f, 16.0f }, 0.45f, 12.0f,
                      juce::Justification::centredRight, 2);
    }

    drawEdgeLine (g, width - 1.0f, 0.0f, height);

    drawRoleText (g, "GR", { 8.0f, 15.0f, 30.0f, 18.0f }, 0.6f, 13.0f, juce::Justification::centredLeft, 3);
    drawRoleText (g, "range", { 5.0f, 64.0f, 38.0f, 14.0f }, 0.5f, 11.0f, juce::Justification::centred, 2);
}

void TarvoScreen::drawCachedBox (juce::Graphics& g, CachedLayer& box, juce::Rectangle<float> area, float scale,
                                 CachedLayer::Key key, BoxRoutine routine)
{
    prepareCachedBox (box, area, scale, std::move (key), routine);
    box.draw (g, *this);
}

// Holds what the box shows: the four texts and the hover state, which brightens its outline.
// Anything new that the box draws has to enter this key, or the cached image will not follow it.
CachedLayer::Key TarvoScreen::loudnessBoxKey() const
{
    return { { integratedText, momentaryText, shortTermText, rangeText }, {}, 0.0f, hoverOnLoudness ? 1 : 0 };
}

void TarvoScreen::prepareReadoutBoxes (float scale)
{
    prepareCachedBox (loudnessBox, getLoudnessBoxArea(), scale, loudnessBoxKey(), &TarvoScreen::drawLoudnessBox);
    prepareCachedBox (grBox, getGrBoxArea(), scale, { { grText }, {}, 0.0f, 0 }, &TarvoScreen::drawGrBox);
}

// Renders a box into its own image when its key has changed. The routine draws in screen
// coordinates, and the transform shifts them to the image, so the same code works for a box at any
// place.
void TarvoScreen::prepareCachedBox (CachedLayer& box, juce::Rectangle<float> area, float scale, CachedLayer::Key key,
                                    BoxRoutine routine)
{
    // Moves the image's origin back to a whole device pixel, so that blitting needs no resampling:
    // x 10.3 at a scale of 1.5 is pixel 15.45, which becomes 15, or 10.0 units.
    const auto ox = std::floor (area.getX() * scale) / scale;
    const auto oy = std::floor (area.getY() * scale) / scale;

    key.area = area;
    key.scale = scale;
    if (box.update (key))
    {
        // The size includes the part gained by moving the origin back, and two spare pixels for
        // soft edges. The image starts transparent, so the corners outside the rounded box let the
        // screen show through.
        juce::Image image (juce::Image::ARGB, (int) std::ceil ((area.getWidth() + area.getX() - ox) * scale) + 2,
                           (int) std::ceil ((area.getHeight() + area.getY() - oy) * scale) + 2, true);
        box.setImage (image, { ox, oy }, scale);
        juce::Graphics boxGraphics (image);
        boxGraphics.addTransform (juce::AffineTransform::translation (-ox, -oy).scaled (scale));
        (this->*routine) (boxGraphics);
    }
}

void TarvoScreen::drawGrBox (juce::Graphics& g)
{
    const auto x = (float) getWidth() - grBoxFromRight;

    fillRounded (g, { x, boxTop, grBoxWidth, boxHeight }, boxCorner, juce::Colours::black.withAlpha (boxFillAlpha));
    g.setColour (pearl.withAlpha (0.16f));
    g.drawRoundedRectangle (x + 0.5f, boxTop + 0.5f, grBoxWidth - 1.0f, boxHeight - 1.0f, boxCorner, 1.0f);

    g.setFont (varnel::fonts::label (11.0f, 3));
    g.setColour (pearl.withAlpha (0.55f));
    varnel::drawSingleLine (g, "GR", std::round (x + 10.0f), labelBaseline, juce::Justification::left);

    const auto valueFont = varnel::fonts::value (24.0f, 3);
    const auto valueX = std::round (x + 34.0f);
    g.setFont (valueFont);
    g.setColour (pearl.withAlpha (0.95f));
    varnel::drawSingleLine (g, grText, valueX, valueBaseline, juce::Justification::left);

    g.setFont (varnel::fonts::label (11.0f, 2));
    g.setColour (pearl.withAlpha (0.5f));
    // The unit follows the measured width of the value, so it moves when the number gets longer.
    varnel::drawSingleLine (g, "dB", valueX + std::round (valueFont.getStringWidthFloat (grText)) + unitGap,
                            valueBaseline, juce::Justification::left);
}

void TarvoScreen::drawLoudnessBox (juce::Graphics& g)
{
    const auto x = (float) getWidth() - loudnessBoxFromRight;

    fillRounded (g, { x, boxTop, loudnessBoxWidth, boxHeight }, boxCorner,
                 juce::Colours::black.withAlpha (boxFillAlpha));
    g.setColour (pearl.withAlpha (hoverOnLoudness ? 0.3f : 0.16f));
    g.drawRoundedRectangle (x + 0.5f, boxTop + 0.5f, loudnessBoxWidth - 1.0f, boxHeight - 1.0f, boxCorner, 1.0f);

    g.setColour (pearl.withAlpha (0.14f));
    for (auto divider : { 138.0f, 232.0f, 336.0f })
        g.fillRect (juce::Rectangle<float> (x + divider, 128.0f, 1.0f, 20.0f));

    // Empty texts occur before the first loudness update; a dash then fills the place.
    const auto orDash = [] (const juce::String& text) { return text.isEmpty() ? juce::String ("-") : text; };
    drawLoudnessCell (g, 12.0f, "INT", orDash (integratedText), "LUFS", true);
    drawLoudnessCell (g, 148.0f, "MOM", orDash (momentaryText), {}, false);
    drawLoudnessCell (g, 242.0f, "SHORT", orDash (shortTermText), {}, false);
    drawLoudnessCell (g, 346.0f, "LRA", rangeText.isEmpty() ? juce::String ("0.0") : rangeText, "LU", false);
}

// Draws one label, value and optional unit from left to right, each placed after the width of the
// one before. cellX counts from the box's left edge.
void TarvoScreen::drawLoudnessCell (juce::Graphics& g, float cellX, const juce::String& label,
                                    const juce::String& value, const juce::String& unit, bool big)
{
    const auto cx = (float) getWidth() - loudnessBoxFromRight + cellX;

    const auto labelFont = varnel::fonts::label (11.0f, 3);
    g.setFont (labelFont);
    g.setColour (pearl.withAlpha (0.55f));
    varnel::drawSingleLine (g, label, std::round (cx), labelBaseline, juce::Justification::left);

    // A label takes at least 6.4 units per character, so SHORT reserves 32 units even in a
    // narrower font; the value starts 8 units after that.
    const auto vx = cx + juce::jmax (labelFont.getStringWidthFloat (label), (float) label.length() * 6.4f) + 8.0f;
    const auto valueFont = varnel::fonts::value (big ? 24.0f : 17.0f, 3);
    g.setFont (valueFont);
    g.setColour (pearl.withAlpha (0.95f));
    varnel::drawSingleLine (g, value, std::round (vx), valueBaseline, juce::Justification::left);

    if (unit.isNotEmpty())
    {
        g.setFont (varnel::fonts::label (11.0f, 2));
        g.setColour (pearl.withAlpha (0.5f));
        varnel::drawSingleLine (g, unit, std::round (valueFont.getStringWidthFloat (value) + vx + unitGap),
                                valueBaseline, juce::Justification::left);
    }
}

void TarvoScreen::drawLufsScale (juce::Graphics& g)
{
    const auto height = (float) getHeight();
    const auto right = (float) getWidth() - rightInset;
    const auto ya = peakY (lufsScaleTopDb, height);
    const auto yb = peakY (lufsScaleBottomDb, height);

    fillRounded (g, { right - 42.0f, ya - 30.0f, 40.0f, yb - ya + 40.0f }, 4.0f, juce::Colours::black.withAlpha (0.8f));

    for (auto lufs : { -10, -14, -18 })
    {
        // Moves the label by the loudness offset, as the line itself is moved: -14 LUFS sits at
        // the height of -12 dB.
        const auto y = peakY ((float) lufs + loudnessOffsetDb, height);
        g.setColour (pearl.withAlpha (0.6f));
        g.fillRect (juce::Rectangle<float> (right - 8.0f, y, 6.0f, 1.0f));
        drawRoleText (g, withTrueMinus (juce::String (lufs)), { right - 44.0f, y - 7.0f, 32.0f, 16.0f }, 0.7f, 11.5f,
                      juce::Justification::centredRight, 2);
    }

    drawRoleText (g, "LUFS", { right - 44.0f, ya - 26.0f, 37.0f, 14.0f }, 0.6f, 11.0f,
                  juce::Justification::centredRight, 3);
}

//==============================================================================
void TarvoScreen::resized() { grRangeSwitch.setBounds (grRangeSwitchBounds); }

// The bead is tested first, with a circle larger than its drawing. The line counts within 6 units
// above and below, and only between the plot's left edge and the line's end; the tag is not part
// of the hit area.
bool TarvoScreen::hitsCeilingLine (juce::Point<float> p) const
{
    const auto right = (float) getWidth() - rightInset;
    const auto y = peakY (ceilingDb, (float) getHeight());

    if (p.getDistanceFrom ({ right - beadFromRight, y }) < beadHitRadius)
        return true;

    return p.x > plotLeft && p.x < right - lineEndFromRight && std::abs (p.y - y) < lineHitHalfHeight;
}

bool TarvoScreen::inGrBox (juce::Point<float> p) const noexcept
{
    // The left and top edges belong to the box, the right and bottom ones do not.
    const auto box = getGrBoxArea();
    return p.x >= box.getX() && p.x < box.getRight() && p.y >= box.getY() && p.y < box.getBottom();
}

bool TarvoScreen::inLoudnessBox (juce::Point<float> p) const noexcept
{
    const auto box = getLoudnessBoxArea();
    return p.x >= box.getX() && p.x < box.getRight() && p.y >= box.getY() && p.y < box.getBottom();
}

bool TarvoScreen::inPlot (juce::Point<float> p) const noexcept
{
    // Reaches from below the lane's top to the bottom of the screen, so the hover text also works
    // over the reduction lane.
    return p.x >= plotLeft && p.x <= (float) getWidth() - rightInset && p.y > laneTop;
}

void TarvoScreen::updateHelp()
{
    // A drag keeps the ceiling's text even when the pointer leaves the line. The comparison avoids
    // setting the same help again on each mouse move.
    const auto* text = (hoverOnCeiling || dragging) ? ceilingHelp : hoverOnLoudness ? loudnessHelp : screenHelp;
    if (getProperties()[varnel::helpProperty].toString() != text)
        varnel::setHelp (*this, text);
}

void TarvoScreen::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto onCeiling = hitsCeilingLine (p);
    // Where the ceiling line crosses the loudness box the line wins, as in mouseDown, so that the
    // cursor shows what a click will do.
    const auto onLoudness = ! onCeiling && inLoudnessBox (p);

    if (onCeiling != hoverOnCeiling || onLoudness != hoverOnLoudness)
    {
        hoverOnCeiling = onCeiling;
        hoverOnLoudness = onLoudness;
        updateHelp();
        repaintOutsideCutouts (getLocalBounds());
    }

    // Over the ceiling, the loudness box or outside the plot, x becomes -1, which hides the hover
    // text and the LUFS scale.
    const auto x = (onCeiling || onLoudness || ! inPlot (p)) ? -1.0f : p.x;
    const auto signChanged = (x < 0.0f) != (hoverX < 0.0f);
    // Movements of less than one unit are ignored until they add up, because hoverX keeps the last
    // accepted position.
    if (signChanged || std::abs (x - hoverX) >= 1.0f)
    {
        hoverX = x;
        // Any value beyond the 0.25 s period makes the next frame build the text at once.
        hoverTimer = 1.0;
        if (x < 0.0f)
            hoverText.clear();
        if (signChanged)
            repaintOutsideCutouts (getLocalBounds()); // the LUFS scale and the hover text come or go
    }

    setMouseCursor (onCeiling    ? juce::MouseCursor::UpDownResizeCursor
                    : onLoudness ? juce::MouseCursor::PointingHandCursor
                                 : juce::MouseCursor::NormalCursor);
}

void TarvoScreen::mouseExit (const juce::MouseEvent&)
{
    // Clears the hover state in full, since no further mouse move will do it; the help text
    // follows after the flags it depends on.
    hoverOnCeiling = false;
    hoverOnLoudness = false;
    hoverX = -1.0f;
    hoverText.clear();
    updateHelp();
    repaintOutsideCutouts (getLocalBounds());
}

void TarvoScreen::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;

    // The GR box is tested before the ceiling, so a click there resets the readout even when the
    // line runs through the box.
    if (inGrBox (p))
    {
        // Sets the value, its tenths and the text together, so that setGainReductionText sees a
        // consistent state. The next frame raises the readout again to whatever reduction is
        // present.
        grShown = 0.0f;
        grHoldTimer = 0.0;
        grShownTenths = 0;
        grText = "0.0";
        repaintOutsideCutouts (getGrBoxArea().getSmallestIntegerContainer());
        return;
    }

    const auto onCeiling = hitsCeilingLine (p);
    if (inLoudnessBox (p) && ! onCeiling)
    {
        // Only sets the meter's request flag. The timer is put past its period, so the next frame
        // reads the loudness values without waiting.
        processor.loudnessMeter.resetRequested.exchange (1);
        readoutTimer = 1.0;
        return;
    }

    if (onCeiling)
    {
        // Starts a drag from the current value. The gesture opened here stays open until mouseUp
        // ends it, and the hover text is removed for that time.
        dragging = true;
        hoverX = -1.0f;
        hoverText.clear();
        dragLastY = p.y;
        dragValue = ceilingDb;
        ceilingAttachment.beginGesture();
        updateHelp();
    }
}

void TarvoScreen::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto height = (float) getHeight();
    const auto factor = e.mods.isShiftDown() ? dragFineFactor : 1.0f;
    // Adds the movement since the last event, not since the start, so pressing or releasing Shift
    // during a drag changes the speed without a jump. Where 10 units are 1 dB, they move the
    // ceiling by 0.15 dB with Shift.
    auto value = (dbAtY (e.position.y, height) - dbAtY (dragLastY, height)) * factor + dragValue;

    const auto& range = ceilingParameter.range;
    value = value < range.start ? range.start : juce::jmin (juce::jmax (range.end, range.start), value);

    // Keeps the limited value, so after running against an end of the range the ceiling follows at
    // once when the pointer turns back.
    dragValue = value;
    dragLastY = e.position.y;
    ceilingAttachment.setValueAsPartOfGesture (value);
}

void TarvoScreen::mouseUp (const juce::MouseEvent&)
{
    // Other clicks end here too, and a gesture may only be ended if mouseDown has begun one.
    if (! dragging)
        return;

    dragging = false;
    ceilingAttachment.endGesture();
    updateHelp();
    repaintOutsideCutouts (getLocalBounds()); // the line is no longer drawn active
}

void TarvoScreen::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The parameter's default is normalised from 0 to 1, so it is converted to dB before it is set
    // as a gesture of its own.
    if (hitsCeilingLine (e.position))
        ceilingAttachment.setValueAsCompleteGesture (ceilingParameter.convertFrom0to1 (
            static_cast<juce::RangedAudioParameter&> (ceilingParameter).getDefaultValue()));
}

// Changes the ceiling from anywhere on the screen, without a hit test. A horizontal movement
// counts when there is no vertical one, and a reversed scrolling direction is turned back first.
void TarvoScreen::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    if (wheel.isReversed)
        delta = -delta;
    if (delta == 0.0f)
        return;

    // Small deltas (a trackpad) add up to whole steps; a turn the other way drops the fraction.
    auto remainder = wheelRemainder;
    if (remainder * delta < 0.0f)
        remainder = 0.0f;
    const auto total = remainder + delta / wheelNotch;
    // Truncates towards zero and keeps the rest with its sign: three turns of 0.4 notches give
    // 0.4, 0.8 and 1.2, so the third makes one step and leaves 0.2.
    const auto steps = (int) total;
    wheelRemainder = total - (float) steps;

    const auto& range = ceilingParameter.range;
    const auto stepToNextDb = varnel::wheel::linear (wheelStepDb);
    // Steps from value to value and limits each one, so several steps in one event end where
    // single ones would.
    auto value = ceilingDb;
    for (int i = 0; i < std::abs (steps); ++i)
        value = juce::jlimit (range.start, range.end, stepToNextDb (value, steps > 0 ? 1 : -1, e.mods.isShiftDown()));

    // At the end of the range nothing changes, and no empty gesture is sent to the host.
    if (value != ceilingDb)
        ceilingAttachment.setValueAsCompleteGesture (value);
}
} // namespace tarvo
