#pragma once

#include "framework/ui/FrameStep.h"
#include "framework/ui/WheelMappings.h"
#include "framework/ui/tessel/GrRangeSwitch.h"
#include "product/editor/screen/CachedLayer.h"
#include "product/editor/screen/DashedStroke.h"
#include "product/editor/screen/PremultipliedRows.h"
#include "product/editor/screen/ScreenBackdrop.h"
#include "product/editor/screen/ScreenCompositor.h"
#include "product/editor/screen/ScrollingTraces.h"
#include "product/editor/screen/TracePainter.h"
#include "product/editor/screen/TraceRepaints.h"
#include "product/editor/screen/GainReductionReadout.h"
#include "product/editor/screen/ReadoutBoxes.h"
#include "product/editor/screen/ScreenGeometry.h"
#include "product/editor/screen/ScreenHistory.h"
#include "product/engine/MeterPoint.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvo
{
class TarvoProcessor;

/** The limiter's meter screen: six seconds of input and output peaks, gain reduction and
    short-term loudness scrolling from right to left, a draggable ceiling line, and the gain
    reduction and loudness readouts.

    A thin component over host-free parts: the history (ScreenHistory: the ring of meter points
    and the display's pacing), the held gain-reduction value (GainReductionReadout), one geometry
    (ScreenGeometry: where everything lies), and the painters (ScreenScales, ReadoutBoxes,
    CeilingLine). The screen runs the frames, caches the painters' output, composes it and handles
    the mouse.

    Painting: the background and scales and each readout box are cached images at 2 to 4 pixels
    per unit. The peak and gain-reduction traces are drawn once into a scrolling image of device
    pixels as they arrive (ScrollingTraces) and composed over the background with the boxes every
    frame; the ceiling line, the loudness line (its dashes stay put while the history moves under
    them) and the hover readout are drawn over that on every paint. A frame repaints only what
    moves: block of columns by block, the rows the traces and the loudness line span now or
    spanned at the last frame (MovingRows); and it composes only the columns its clip reaches. Every repaint the screen asks for
    leaves out the cut-outs (the control plate's panel lies above the screen there).

    Settings kept in the processor's state (written without undo, read once at construction):
    "grRange" (6, 12, 24 or 48 dB) and "loudnessLine".

    Threads: message thread only. The engine's outputs are read lock-free (queue, relaxed atomic
    loads, the hold taken by exchange); the loudness restart request is raised by exchange.
*/
class TarvoScreen : public juce::Component
{
public:
    static constexpr int visiblePoints = ScreenHistory::visiblePoints;        ///< six seconds of points
    static constexpr double pointsPerSecond = ScreenHistory::pointsPerSecond; ///< nominal rate of the engine's points
    static constexpr int lag = ScreenHistory::lag; ///< most points the display may trail by (0.4 s)
    static constexpr int historyCapacity = ScreenHistory::capacity;
    static_assert (TracePainter::numPoints == visiblePoints + 1, "the traces draw every visible point and one more");
    /** The wheel delta of one standard notch (as JUCE reports it on Windows): one ceiling step. */
    static constexpr float wheelNotch = varnel::wheel::notchDelta;

    /** Builds the screen on the processor's meter outputs and its "ceiling" parameter. Allocates. */
    explicit TarvoScreen (TarvoProcessor& processor);
    ~TarvoScreen() override;

    //==============================================================================
    /** The per-frame update at `nowSeconds` (any monotonic clock; the first frame counts 1/60 s):
        drains the meter queue, paces the display, refreshes the readouts (4 Hz) and the held
        gain-reduction readout, and repaints what changed. No allocation on the data path. */
    void onVBlank (double nowSeconds);

    /** The ceiling attachment's callback: stores the ceiling (dB) and repaints. */
    void ceilingChanged (float valueDb);

    /** The gain-reduction lane's full scale in dB: 6, 12, 24 or 48. */
    float getGrRange() const noexcept { return grRange; }
    /** Sets the lane's full scale (dB), stores it in the state as "grRange" without undo and repaints. */
    void setGrRange (float rangeDb);

    /** Shows or hides the short-term loudness line; stores "loudnessLine" without undo and repaints. */
    void setLoudnessLineVisible (bool shouldBeVisible);
    bool isLoudnessLineVisible() const noexcept { return showLoudnessLine; }

    /** The hover readout for screen x: the age ("NOW" or seconds back), and the highest input and
        output peaks, the deepest reduction (and the short-term loudness) around that place. */
    juce::String describeHistoryAt (float x) const;

    /** Replaces the rectangles (screen coordinates) that the screen's repaints leave out, and repaints. */
    void setCutouts (const juce::Array<juce::Rectangle<int>>& newCutouts);
    const juce::Array<juce::Rectangle<int>>& getCutouts() const noexcept { return cutouts; }

    /** Every repaint the screen asks for goes through here: `area` less the cut-outs. */
    void repaintOutsideCutouts (juce::Rectangle<int> area);

    /** How the history's traces are painted. */
    enum class TraceDrawing
    {
        /** Drawn once into a scrolling image as they arrive, which moves under the plot by whole
            device pixels (the loudness line moves with it). */
        scrolling,
        /** Drawn afresh from the history on every paint at the display's exact, fractional
            position: the reference the scrolling image replaces. */
        fullRedraw,
        /** Drawn afresh on every paint, at the position rounded to whole device pixels as the
            scrolling image is; also how a screen too small for the image is drawn. */
        fullRedrawOnPixels
    };

    /** Chooses how the traces are painted (scrolling by default); the full redraws are references
        for comparisons. */
    void setTraceDrawing (TraceDrawing newDrawing) noexcept { traceDrawing = newDrawing; }
    TraceDrawing getTraceDrawing() const noexcept { return traceDrawing; }

    /** Whether a point lies on the ceiling line or its bead. */
    bool hitsCeilingLine (juce::Point<float> point) const;

    /** Sets the screen's help text for the present hover and drag state. */
    void updateHelp();

    //==============================================================================
    /** Readout state, for the editor and for tests. */
    double getPointsReceived() const noexcept { return history.getPointsReceived(); }
    double getDisplayPosition() const noexcept { return history.getDisplayPosition(); }
    double getPaceRate() const noexcept { return history.getPaceRate(); }
    float getCeilingDb() const noexcept { return ceilingDb; }
    float getShownGainReduction() const noexcept { return grReadout.getShownDb(); }
    const juce::String& getGrText() const noexcept { return grReadout.getText(); }
    const juce::String& getIntegratedText() const noexcept { return loudnessTexts.integrated; }
    const juce::String& getMomentaryText() const noexcept { return loudnessTexts.momentary; }
    const juce::String& getShortTermText() const noexcept { return loudnessTexts.shortTerm; }
    const juce::String& getRangeText() const noexcept { return loudnessTexts.range; }
    const juce::String& getHoverText() const noexcept { return hoverText; }
    const juce::String& getCeilingTag() const noexcept { return ceilingTag; }

    /** The gain-reduction range switch in the top-left corner (between the "GR" and "range" captions). */
    varnel::tessel::GrRangeSwitch& getGrRangeSwitch() noexcept { return grRangeSwitch; }

    /** The point k places behind the newest received one; beyond the oldest stored, the oldest. */
    const MeterPoint& pointBehind (int k) const noexcept { return history.pointBehind (k); }

    //==============================================================================
    // Geometry, in screen units (ScreenGeometry).
    static constexpr float plotLeft = ScreenGeometry::plotLeft;
    static constexpr float rightInset = ScreenGeometry::rightInset;
    static constexpr float peakTop = ScreenGeometry::peakTop; ///< y of +3 dB
    static constexpr float peakSpanInset =
        ScreenGeometry::peakSpanInset;                              ///< the peak scale spans height - 266 for 33 dB
    static constexpr float laneTop = ScreenGeometry::laneTop;       ///< y of no gain reduction
    static constexpr float laneHeight = ScreenGeometry::laneHeight; ///< the lane's full-range depth

    /** y of a peak level (dB) on a screen `height` high: +3 dB at 170, -30 dB at height - 96. Unclamped. */
    static float peakY (float dB, float height) noexcept { return ScreenGeometry::peakY (dB, height); }
    /** The level (dB) at y: the inverse of peakY. */
    static float dbAtY (float y, float height) noexcept { return ScreenGeometry::dbAtY (y, height); }
    /** y of a gain reduction (dB, 0 or negative) in a lane of `rangeDb`: 10 to 110. */
    static float reductionY (float reductionDb, float rangeDb) noexcept
    {
        return ScreenGeometry::reductionY (reductionDb, rangeDb);
    }

    /** The screen's geometry at its present size. */
    ScreenGeometry geometry() const noexcept { return { (float) getWidth(), (float) getHeight() }; }

    juce::Rectangle<float> getGrBoxArea() const noexcept { return geometry().grBox(); }
    juce::Rectangle<float> getLoudnessBoxArea() const noexcept { return geometry().loudnessBox(); }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void repaintMovingParts();
    TraceRepaints::PointRows rowsOfPoint (const MeterPoint& point) const noexcept;
    bool updateLoudnessReadouts();
    void updateGainReductionReadout (double dt);
    void updateHoverReadout (double dt, bool repaintAll);
    float wholePixelShift (float deviceScale) const noexcept;

    CachedLayer::Key staticLayerKeyFor (float scale) const;
    void renderStaticLayer (float scale);
    void renderShadedLayer (float scale);
    template <typename Draw>
    void prepareCachedBox (CachedLayer& box, juce::Rectangle<float> area, float scale, CachedLayer::Key key,
                           Draw&& draw);
    void prepareReadoutBoxes (float scale);
    void drawReadoutBoxes (juce::Graphics& g);
    CachedLayer::Key loudnessBoxKey() const;
    CachedLayer::Key grBoxKey() const;
    void buildTraces (float shift);
    void buildLoudnessLine (float shift);
    void drawLoudnessLine (juce::Graphics& g, float scale);
    void drawHoverText (juce::Graphics& g);
    void paintFully (juce::Graphics& g, float scale, float shift);
    bool paintScrolling (juce::Graphics& g, float scale);
    bool setScrollingLayout (const juce::Image& staticImage, float deviceScale);
    bool overlaysReachTheBoxes() const;
    void updateBackdrop (const juce::Image& staticImage, float deviceScale);
    void updateCeilingOverlay (float deviceScale);
    bool ceilingActive() const noexcept { return hoverOnCeiling || dragging; }
    void resetGainReductionReadout();
    void startCeilingDrag (juce::Point<float> p);

    //==============================================================================
    TarvoProcessor& processor;
    juce::AudioParameterFloat& ceilingParameter;
    juce::ParameterAttachment ceilingAttachment;
    float ceilingDb = -1.0f;
    juce::String ceilingTag; ///< "CEILING  -1.0 dBTP", rebuilt when the ceiling changes

    ScreenHistory history;

    float wheelRemainder = 0.0f;
    varnel::tessel::GrRangeSwitch grRangeSwitch;
    float grRange = 12.0f;
    bool showLoudnessLine = true;
    bool hoverOnCeiling = false;
    bool hoverOnLoudness = false;
    bool dragging = false;
    float dragLastY = 0.0f;
    float dragValue = 0.0f;
    float hoverX = -1.0f;
    juce::String hoverText;
    double hoverTimer = 1.0;

    LoudnessTexts loudnessTexts;
    double readoutTimer = 1.0;

    juce::Array<juce::Rectangle<int>> cutouts;
    juce::Array<juce::Rectangle<int>> repaintAreas; ///< scratch of repaintOutsideCutouts

    CachedLayer staticLayer; ///< background and scales, keyed by size, scale and range
    CachedLayer shadedLayer; ///< the static layer with the output area's gradient over the whole plot
    CachedLayer loudnessBox, lufsScale, grBox;

    GainReductionReadout grReadout;

    // Paint scratch, rebuilt on every paint from the ring without reallocating.
    TracePainter traces;
    juce::Path loudnessPath, loudnessDashes;
    DashedStroke loudnessStroke;

    TraceDrawing traceDrawing = TraceDrawing::scrolling;
    ScrollingTraces scrollingTraces;
    ScreenBackdrop backdrop; ///< the static layer with the readout boxes, on the device grid
    ScreenCompositor compositor;
    PremultipliedRows ceilingOverlay;        ///< the ceiling line, its bead and tag, as drawn over the traces
    juce::Rectangle<int> ceilingOverlayArea; ///< its device pixels
    CachedLayer::Key ceilingOverlayKey;
    TraceRepaints traceRepaints; ///< what each frame repaints

    varnel::FrameStep frameStep;
    varnel::FrameCallback frameCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvoScreen)
};
} // namespace tarvo
