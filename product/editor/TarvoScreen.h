#pragma once

#include "framework/ui/FrameStep.h"
#include "framework/ui/tessel/GrRangeSwitch.h"
#include "product/editor/CachedLayer.h"
#include "product/editor/DashedStroke.h"
#include "product/editor/PremultipliedRows.h"
#include "product/editor/ScreenBackdrop.h"
#include "product/editor/ScreenCompositor.h"
#include "product/editor/ScrollingTraces.h"
#include "product/editor/TracePainter.h"
#include "product/editor/TraceRepaints.h"
#include "product/engine/MeterPoint.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <limits>

namespace tarvo
{
class TarvoProcessor;

/** The limiter's meter screen: six seconds of input and output peaks, gain reduction and
    short-term loudness scrolling from right to left, a draggable ceiling line, and the gain
    reduction and loudness readouts.

    Data: the engine pushes about 120 meter points per second, in bursts of one audio block,
    into its lock-free queue; every display frame drains the queue into a fixed ring and paces
    the display position against the number of points received, so the picture scrolls steadily,
    never passes the newest point and trails it by at most `lag` points. Once a second the pace
    rate is nudged from the smallest backlog seen, keeping the display about two points behind.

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
    static constexpr int visiblePoints = 720;        ///< six seconds at 120 points per second
    static constexpr double pointsPerSecond = 120.0; ///< nominal rate of the engine's points
    static constexpr int lag = 48;                   ///< most points the display may trail by (0.4 s)
    static constexpr int historyCapacity = visiblePoints + lag + 2;
    static_assert (TracePainter::numPoints == visiblePoints + 1, "the traces draw every visible point and one more");
    /** The wheel delta of one standard notch (as JUCE reports it on Windows): one ceiling step. */
    static constexpr float wheelNotch = 0.234375f;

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
    double getPointsReceived() const noexcept { return received; }
    double getDisplayPosition() const noexcept { return position; }
    double getPaceRate() const noexcept { return rate; }
    float getCeilingDb() const noexcept { return ceilingDb; }
    float getShownGainReduction() const noexcept { return grShown; }
    const juce::String& getGrText() const noexcept { return grText; }
    const juce::String& getIntegratedText() const noexcept { return integratedText; }
    const juce::String& getMomentaryText() const noexcept { return momentaryText; }
    const juce::String& getShortTermText() const noexcept { return shortTermText; }
    const juce::String& getRangeText() const noexcept { return rangeText; }
    const juce::String& getHoverText() const noexcept { return hoverText; }
    const juce::String& getCeilingTag() const noexcept { return ceilingTag; }

    /** The gain-reduction range switch in the top-left corner (between the "GR" and "range" captions). */
    varnel::tessel::GrRangeSwitch& getGrRangeSwitch() noexcept { return grRangeSwitch; }

    /** The point k places behind the newest received one; beyond the oldest stored, the oldest. */
    const MeterPoint& pointBehind (int k) const noexcept;

    //==============================================================================
    // Geometry, in screen units.
    static constexpr float plotLeft = 44.0f;
    static constexpr float rightInset = 4.0f;
    static constexpr float peakTop = 170.0f;       ///< y of +3 dB
    static constexpr float peakSpanInset = 266.0f; ///< the peak scale spans height - 266 for 33 dB
    static constexpr float laneTop = 10.0f;        ///< y of no gain reduction
    static constexpr float laneHeight = 100.0f;    ///< the lane's full-range depth

    /** y of a peak level (dB) on a screen `height` high: +3 dB at 170, -30 dB at height - 96. Unclamped. */
    static float peakY (float dB, float height) noexcept;
    /** The level (dB) at y: the inverse of peakY. */
    static float dbAtY (float y, float height) noexcept;
    /** y of a gain reduction (dB, 0 or negative) in a lane of `rangeDb`: 10 to 110. */
    static float reductionY (float reductionDb, float rangeDb) noexcept;

    juce::Rectangle<float> getGrBoxArea() const noexcept;
    juce::Rectangle<float> getLoudnessBoxArea() const noexcept;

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
    using BoxRoutine = void (TarvoScreen::*) (juce::Graphics&);

    int drainQueue();
    void repaintMovingParts();
    bool pace (double dt);
    bool updateLoudnessReadouts();
    void updateGainReductionReadout (double dt);
    void setGainReductionText (float shownDb);
    juce::Rectangle<int> hoverTextArea() const noexcept;

    CachedLayer::Key staticLayerKeyFor (float scale) const;
    void renderStaticLayer (float scale);
    void renderShadedLayer (float scale);
    void prepareCachedBox (CachedLayer& box, juce::Rectangle<float> area, float scale, CachedLayer::Key key,
                           BoxRoutine routine);
    void drawCachedBox (juce::Graphics& g, CachedLayer& box, juce::Rectangle<float> area, float scale,
                        CachedLayer::Key key, BoxRoutine routine);
    void prepareReadoutBoxes (float scale);
    CachedLayer::Key loudnessBoxKey() const;
    void drawGrBox (juce::Graphics& g);
    void drawLufsScale (juce::Graphics& g);
    void drawLoudnessBox (juce::Graphics& g);
    void drawLoudnessCell (juce::Graphics& g, float cellX, const juce::String& label, const juce::String& value,
                           const juce::String& unit, bool big);
    ScrollingTraces::Heights placeTrace (const MeterPoint& point) const noexcept;
    ScrollingTraces::Heights heightsOfPoint (std::int64_t n) const noexcept;
    double pointZeroPixels (float deviceScale) const noexcept;
    float wholePixelShift (float deviceScale) const noexcept;
    void buildTraces (float shift);
    void buildLoudnessLine (float shift);
    void drawCeiling (juce::Graphics& g);
    juce::Rectangle<float> ceilingBounds() const noexcept;
    void drawOverlays (juce::Graphics& g, float scale);
    void drawLoudnessLine (juce::Graphics& g, float scale);
    void paintFully (juce::Graphics& g, float scale, float shift);
    bool paintScrolling (juce::Graphics& g, float scale);
    bool overlaysReachTheBoxes() const;
    void updateBackdrop (const juce::Image& staticImage, float deviceScale);
    void updateCeilingOverlay (float deviceScale);

    bool inGrBox (juce::Point<float> p) const noexcept;
    bool inLoudnessBox (juce::Point<float> p) const noexcept;
    bool inPlot (juce::Point<float> p) const noexcept;

    //==============================================================================
    TarvoProcessor& processor;
    juce::AudioParameterFloat& ceilingParameter;
    juce::ParameterAttachment ceilingAttachment;
    float ceilingDb = -1.0f;
    juce::String ceilingTag; ///< "CEILING  -1.0 dBTP", rebuilt when the ceiling changes

    alignas (32) std::array<MeterPoint, historyCapacity> history;
    int writeIndex = 0;
    double received = 0.0;
    double position = 0.0;
    double rate = 1.0;
    double minBacklog = 1.0e9;
    double rateTimer = 0.0;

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

    juce::String integratedText, momentaryText, shortTermText, rangeText;
    double readoutTimer = 1.0;

    juce::Array<juce::Rectangle<int>> cutouts;
    juce::Array<juce::Rectangle<int>> repaintAreas; ///< scratch of repaintOutsideCutouts

    CachedLayer staticLayer; ///< background and scales, keyed by size, scale and range
    CachedLayer shadedLayer; ///< the static layer with the output area's gradient over the whole plot
    CachedLayer loudnessBox, lufsScale, grBox;

    float grShown = 0.0f;
    double grHoldTimer = 0.0;
    int grShownTenths = 0; ///< grShown in tenths of a dB as last written into grText
    juce::String grText { "0.0" };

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
