#include "product/editor/screen/TarvoScreen.h"

#include "framework/ui/CurrentValue.h"
#include "framework/processor/StateKeys.h"
#include "framework/ui/Help.h"
#include "framework/ui/Palette.h"
#include "framework/ui/WheelMappings.h"
#include "product/editor/screen/ScreenDrawing.h"
#include "product/editor/screen/ScreenText.h"
#include "product/editor/screen/SoftwareTarget.h"
#include "product/editor/screen/TraceBuilder.h"
#include "product/editor/screen/TracePainter.h"
#include "product/editor/screen/CeilingLine.h"
#include "product/editor/screen/ScreenScales.h"
#include "product/engine/TarvoProcessor.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
namespace
{
    // Timers compare against their period with a little slack, so that a whole number of frames
    // whose steps add up to the period in exact arithmetic also reaches it in doubles.
    constexpr double timerSlack = 1.0e-9;
    constexpr double readoutSeconds = 0.25;

    constexpr float shownAsNowBelow = 0.05f; ///< seconds back that the hover readout calls "NOW"

    constexpr float silentPeakDb = -119.0f; ///< hover peaks at or below read "-inf"
    constexpr int hoverHalfWindow = 60;     ///< points each side of the hovered one
    constexpr float hoverTextAlpha = 0.7f, hoverTextHeight = 12.0f;

    constexpr float defaultGrRange = 12.0f;
    constexpr auto allowedGrRanges = varnel::tessel::GrRangeSwitch::ranges;

    constexpr float loudnessThickness = 1.4f;
    constexpr float loudnessDash = 5.0f, loudnessGap = 4.0f;
    constexpr float loudnessLineAlpha = 0.75f;

    /** The caches render at the device's pixel scale, within these limits. */
    constexpr float smallestCacheScale = 2.0f, largestCacheScale = 4.0f;
    /** Device pixels a cached box's image reaches beyond its area (rounding, antialiasing). */
    constexpr int cachedBoxMargin = 2;
    /** Units the ceiling overlay's image reaches beyond the ceiling's bounds (antialiasing). */
    constexpr float ceilingOverlayMargin = 2.0f;
    /** A hovering pointer moves the readout's place once it has moved this far (units). */
    constexpr float hoverMoveUnits = 1.0f;

    /** Columns (units) of the blocks whose moving rows a frame repaints. */
    constexpr float movingBlockWidth = 16.0f;
    /** The smallest step the repaints reckon with (a screen narrower than its plot has none). */
    constexpr float smallestRepaintStep = 0.01f;
    /** How far left of the plot the scrolling traces' drawing reaches: their image starts at the
        plot's edge, the loudness line's first dash ends there square; a unit for antialiasing. */
    constexpr float antialiasReach = 1.0f;
    /** The plain layer above the output trace reaches this far above the shaded plot, so that a
        device row the plot's top edge only partly covers is not left partly shaded. */
    constexpr float unshadedReach = 1.0f;
    /** How near the boxes something drawn before them may come before they are drawn on top. */
    constexpr float boxClearance = 1.0f;

    constexpr float dragFineFactor = 0.15f;
    constexpr float wheelStepDb = 1.0f; ///< one wheel step: to the next whole dB (0.2 dB with Shift)

    const juce::Rectangle<int> grRangeSwitchBounds { 3, 40, 38, 22 };

    const char* const ceilingHelp =
        "Ceiling: drag the line or its bead, wheel = 1 dB, Shift = fine, double-click = default (-1 dBTP)";
    const char* const loudnessHelp = "Loudness (EBU R128): integrated, momentary (0.4 s), short-term (3 s), "
                                     "loudness range. Click to start measuring again";
    const char* const screenHelp =
        "Peaks: input grey, output pearl, cut peaks lit, gain reduction from the top, short-term loudness dashed "
        "(LUFS scale on hover). GR readout: deepest reduction, held 1.5 s, click to reset";

    bool isAllowedGrRange (float rangeDb)
    {
        return std::find (allowedGrRanges.begin(), allowedGrRanges.end(), rangeDb) != allowedGrRanges.end();
    }

    juce::String hoverValue (float value)
    {
        return value <= silentPeakDb ? juce::String ("-inf") : withTrueMinus (oneDecimal (value));
    }
} // namespace

//==============================================================================
TarvoScreen::TarvoScreen (TarvoProcessor& processorToShow)
    : processor (processorToShow), ceilingParameter (*processorToShow.ceiling),
      ceilingAttachment (
          *processorToShow.ceiling, [this] (float valueDb) { ceilingChanged (valueDb); }, nullptr),
      loudnessStroke (loudnessThickness, loudnessDash, loudnessGap),
      scrollingTraces ([this] (std::int64_t n) { return geometry().place (history.point (n), grRange); }),
      traceRepaints ([this] (const MeterPoint& point) { return rowsOfPoint (point); }),
      frameCallback (*this, [this] (double nowSeconds) { onVBlank (nowSeconds); })
{
    setOpaque (true);
    ceilingChanged (varnel::currentPlainValue (ceilingParameter));
    ceilingAttachment.sendInitialUpdate();

    // Reductions from before the screen existed are not shown.
    processor.gainReductionHoldDb.exchange (0.0f);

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
    const auto dt = frameStep.next (nowSeconds);

    const auto drained = history.drain (processor.meterFifo);
    const auto moved = history.pace (dt);
    const auto repaintAll = dragging; // the ceiling follows the pointer

    readoutTimer += dt;
    if (readoutTimer >= readoutSeconds - timerSlack)
    {
        readoutTimer = 0.0;
        if (updateLoudnessReadouts() && ! repaintAll)
            repaintOutsideCutouts (getLoudnessBoxArea().getSmallestIntegerContainer());
    }

    updateGainReductionReadout (dt);
    updateHoverReadout (dt, repaintAll);

    if (repaintAll)
        repaintOutsideCutouts (getLocalBounds());
    else if (drained > 0 || moved)
        repaintMovingParts();
}

void TarvoScreen::updateHoverReadout (double dt, bool repaintAll)
{
    hoverTimer += dt;
    if (hoverX < 0.0f || hoverTimer < readoutSeconds - timerSlack)
        return;

    hoverTimer = 0.0;
    auto text = describeHistoryAt (hoverX);
    if (text != hoverText)
    {
        hoverText = std::move (text);
        // A display that stands still would otherwise never show the new readout.
        if (! repaintAll)
            repaintOutsideCutouts (geometry().hoverTextArea());
    }
}

void TarvoScreen::repaintMovingParts()
{
    // What new points and a moving display change (TraceRepaints): from where the strokes reach
    // left of the plot (the scrolling traces start at its edge) to the right edge.
    const auto layout = geometry();
    const auto scrolls = traceDrawing == TraceDrawing::scrolling && scrollingTraces.isValid();

    TraceRepaints::Frame frame;
    frame.reach = TracePainter::strokeReach;
    frame.left = scrolls ? plotLeft - antialiasReach : plotLeft - frame.reach;
    frame.right = layout.pointsRight();
    frame.width = layout.width;
    frame.step = juce::jmax (smallestRepaintStep, layout.step());
    frame.backlog = (float) history.backlog();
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
    if (! traceRepaints.frame (frame, history.view(), repaintArea))
        repaintOutsideCutouts (getLocalBounds());
}

TraceRepaints::PointRows TarvoScreen::rowsOfPoint (const MeterPoint& point) const noexcept
{
    const auto layout = geometry();
    TraceRepaints::PointRows rows { layout.place (point, grRange), std::nullopt };
    if (showLoudnessLine && point.shortTermLufs > loudnessFloorLufs)
        rows.loudness = layout.loudnessY (point.shortTermLufs);
    return rows;
}

bool TarvoScreen::updateLoudnessReadouts()
{
    const auto& meter = processor.loudnessMeter;
    LoudnessTexts texts { formatLoudness (meter.integratedLufs.load (std::memory_order_relaxed)),
                          formatLoudness (meter.momentaryLufs.load (std::memory_order_relaxed)),
                          formatLoudness (meter.shortTermLufs.load (std::memory_order_relaxed)),
                          juce::String (meter.loudnessRangeLu.load (std::memory_order_relaxed), 1) };

    const auto changed = texts.integrated != loudnessTexts.integrated || texts.momentary != loudnessTexts.momentary
                         || texts.shortTerm != loudnessTexts.shortTerm || texts.range != loudnessTexts.range;

    loudnessTexts = std::move (texts);
    return changed;
}

void TarvoScreen::updateGainReductionReadout (double dt)
{
    const auto current = processor.gainReductionDb.load (std::memory_order_relaxed);
    const auto held = processor.gainReductionHoldDb.exchange (0.0f);
    if (grReadout.update (current, held, dt))
        repaintOutsideCutouts (getGrBoxArea().getSmallestIntegerContainer());
}

void TarvoScreen::resetGainReductionReadout()
{
    grReadout.reset();
    repaintOutsideCutouts (getGrBoxArea().getSmallestIntegerContainer());
}

//==============================================================================
void TarvoScreen::ceilingChanged (float valueDb)
{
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
    processor.parameters.state.setProperty (varnel::keys::grRange, rangeDb, nullptr);
    grRangeSwitch.repaint();
    repaintOutsideCutouts (getLocalBounds());
}

void TarvoScreen::setLoudnessLineVisible (bool shouldBeVisible)
{
    showLoudnessLine = shouldBeVisible;
    processor.parameters.state.setProperty (varnel::keys::loudnessLine, shouldBeVisible, nullptr);
    repaintOutsideCutouts (getLocalBounds());
}

//==============================================================================
juce::String TarvoScreen::describeHistoryAt (float x) const
{
    const auto back = geometry().pointsBack (x);
    const auto around = history.summarise (back, hoverHalfWindow);

    const auto seconds = back / (float) pointsPerSecond;
    auto text =
        seconds < shownAsNowBelow ? juce::String ("NOW") : withTrueMinus ("-" + juce::String (seconds, 1)) + " S";
    text << "   IN " << hoverValue (around.inputPeakDb) << "   OUT " << hoverValue (around.outputPeakDb) << "   GR "
         << hoverValue (around.gainReductionDb);

    if (showLoudnessLine)
        text << "   ST " << formatLoudness (around.shortTermLufs);

    return text;
}

//==============================================================================
void TarvoScreen::setCutouts (const juce::Array<juce::Rectangle<int>>& newCutouts)
{
    cutouts = newCutouts;
    repaint();
}

void TarvoScreen::repaintOutsideCutouts (juce::Rectangle<int> area)
{
    if (cutouts.isEmpty())
    {
        repaint (area);
        return;
    }

    repaintAreas.clearQuick();
    if (! area.isEmpty())
        repaintAreas.add (area);

    for (const auto& cut : cutouts)
    {
        for (int i = repaintAreas.size(); --i >= 0;)
        {
            const auto r = repaintAreas.getUnchecked (i);
            const auto overlap = r.getIntersection (cut);
            if (overlap.isEmpty())
                continue;

            // The parts of r outside the cut-out: the bands above and below it, then left and right.
            repaintAreas.remove (i);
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
void TarvoScreen::paint (juce::Graphics& g)
{
    const auto scale = cachedPaintScale (g, *this, smallestCacheScale, largestCacheScale);

    if (staticLayer.update (staticLayerKeyFor (scale)))
        renderStaticLayer (scale);

    // The traces move by whole device pixels, also when a frame falls back to drawing them afresh.
    const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto shift = traceDrawing == TraceDrawing::fullRedraw ? 0.0f : wholePixelShift (deviceScale);

    buildLoudnessLine (shift);
    prepareReadoutBoxes (scale);

    if (traceDrawing != TraceDrawing::scrolling || ! paintScrolling (g, scale))
        paintFully (g, scale, shift);
}

float TarvoScreen::wholePixelShift (float deviceScale) const noexcept
{
    if (deviceScale <= 0.0f)
        return 0.0f;

    const auto exact = geometry().pointZeroPixels (history.getDisplayPosition(), deviceScale);
    return (float) ((std::floor (exact + 0.5) - exact) / deviceScale);
}

void TarvoScreen::paintFully (juce::Graphics& g, float scale, float shift)
{
    buildTraces (shift);

    // The output area: the shaded layer (the static layer with the area's gradient over the whole
    // plot) everywhere, then the plain static layer again above the output trace: two blits
    // instead of blending the gradient into most of the plot on every frame.
    if (shadedLayer.update (staticLayerKeyFor (scale)))
        renderShadedLayer (scale);
    shadedLayer.draw (g, *this);

    const auto slabs = TracePainter::slabsFor (traces.crowding(), g.getInternalContext().getPhysicalPixelScaleFactor());
    traces.paintPeaks (g, slabs, peakTop - unshadedReach, [&] { staticLayer.draw (g, *this); });

    drawCeilingLine (g, geometry(), ceilingDb, ceilingTag, ceilingActive());
    if (showLoudnessLine)
        drawLoudnessLine (g, scale);

    traces.paintReduction (g, slabs, laneTop, reductionAreaGradient (grRange));

    drawReadoutBoxes (g);
    drawHoverText (g);
}

bool TarvoScreen::paintScrolling (juce::Graphics& g, float scale)
{
    const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (deviceScale <= 0.0f)
        return false;

    // The traces are composed over the static layer's pixels as they are blitted.
    juce::Point<int> staticPosition;
    const auto& staticImage = staticLayer.forDevice (deviceScale, staticPosition);
    if (! staticImage.isValid() || staticPosition != juce::Point<int>())
        return false;

    if (! setScrollingLayout (staticImage, deviceScale))
        return false;

    updateBackdrop (staticImage, deviceScale);
    updateCeilingOverlay (deviceScale);

    const auto received = history.getPointsReceived();
    const auto newestShown = (std::int64_t) received - 1 - (std::int64_t) std::floor ((float) history.backlog());
    scrollingTraces.update (geometry().pointZeroPixels (history.getDisplayPosition(), deviceScale), newestShown);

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
        drawReadoutBoxes (g);

    drawHoverText (g);
    return true;
}

bool TarvoScreen::setScrollingLayout (const juce::Image& staticImage, float deviceScale)
{
    const auto layout = geometry();

    ScrollingTraces::Layout traceLayout;
    traceLayout.deviceScale = deviceScale;
    traceLayout.step = layout.step();
    traceLayout.plotLeft = plotLeft;
    traceLayout.plotRight = layout.right();
    traceLayout.width = layout.width;
    traceLayout.height = layout.height;
    traceLayout.laneTop = laneTop;
    traceLayout.laneBandTop = laneTop - TracePainter::strokeReach;
    traceLayout.laneBandBottom = laneTop + laneHeight + TracePainter::strokeReach;
    traceLayout.peakBandTop = peakTop - TracePainter::strokeReach;
    traceLayout.outputArea = outputAreaGradient (layout);
    traceLayout.reductionArea = reductionAreaGradient (grRange);
    traceLayout.rangeDb = grRange;
    traceLayout.backdropWidth = staticImage.getWidth();
    traceLayout.backdropHeight = staticImage.getHeight();
    return scrollingTraces.setLayout (traceLayout);
}

void TarvoScreen::drawHoverText (juce::Graphics& g)
{
    if (hoverText.isNotEmpty())
        drawRoleText (g, hoverText, geometry().hoverTextArea().toFloat(), hoverTextAlpha, hoverTextHeight,
                      juce::Justification::centredLeft, 2);
}

void TarvoScreen::updateCeilingOverlay (float deviceScale)
{
    const auto active = ceilingActive();
    const CachedLayer::Key key { { ceilingTag },
                                 getLocalBounds().toFloat(),
                                 deviceScale,
                                 (int) varnel::currentPalette().skin * 2 + (active ? 1 : 0) };
    if (key == ceilingOverlayKey)
        return;
    ceilingOverlayKey = key;

    // Drawn on the device grid, as the full redraw draws it over the traces.
    ceilingOverlayArea = (geometry().ceilingBounds (ceilingDb).expanded (ceilingOverlayMargin) * deviceScale)
                             .getSmallestIntegerContainer()
                             .getIntersection (backdrop.withBoxes().getBounds());
    juce::Image image (juce::Image::ARGB, juce::jmax (1, ceilingOverlayArea.getWidth()),
                       juce::jmax (1, ceilingOverlayArea.getHeight()), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (deviceScale)
                            .translated ((float) -ceilingOverlayArea.getX(), (float) -ceilingOverlayArea.getY()));
        drawCeilingLine (g, geometry(), ceilingDb, ceilingTag, active);
    }

    ceilingOverlay.setSize (ceilingOverlayArea.getWidth(), ceilingOverlayArea.getHeight());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    jassert (pixels.pixelStride == PremultipliedRows::bytesPerPixel);
    for (int y = 0; y < ceilingOverlayArea.getHeight(); ++y)
        ceilingOverlay.storeRow (y, 0, pixels.getLinePointer (y), ceilingOverlayArea.getWidth());
}

void TarvoScreen::drawLoudnessLine (juce::Graphics& g, float scale)
{
    g.setColour (juce::Colours::white.withAlpha (loudnessLineAlpha));
    g.fillPath (loudnessDashes);

    if (hoverX >= 0.0f)
    {
        const auto layout = geometry();
        prepareCachedBox (lufsScale, layout.lufsScaleBox(), scale, {},
                          [layout] (juce::Graphics& boxGraphics) { drawLufsScale (boxGraphics, layout); });
        lufsScale.draw (g, *this);
    }
}

bool TarvoScreen::overlaysReachTheBoxes() const
{
    // The ceiling, the loudness line and the LUFS scale are drawn before the boxes.
    const auto layout = geometry();
    const auto boxes = layout.grBox().getUnion (layout.loudnessBox()).expanded (boxClearance);
    if (layout.ceilingBounds (ceilingDb).intersects (boxes))
        return true;

    if (showLoudnessLine && loudnessDashes.getBounds().expanded (boxClearance).intersects (boxes))
        return true;

    return showLoudnessLine && hoverX >= 0.0f && layout.lufsScaleBox().getY() < boxes.getBottom();
}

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

void TarvoScreen::buildTraces (float shift)
{
    const auto layout = geometry();
    const auto backlog = (float) history.backlog();
    const auto newest = (int) std::floor (backlog);

    traces.setNumPoints (TracePainter::numPoints);
    for (int j = 0; j <= visiblePoints; ++j)
    {
        // The fraction of the backlog shifts every x by part of a step, so the traces move
        // smoothly from frame to frame (moved by `shift` onto whole device pixels when asked).
        const auto u = newest + visiblePoints - j;
        const auto index = (size_t) j;
        const auto heights = layout.place (history.pointBehind (u), grRange);
        traces.x[index] = layout.pointX (u, backlog, shift, j == visiblePoints);
        traces.inputY[index] = heights.input;
        traces.outputY[index] = heights.output;
        traces.reductionY[index] = heights.reduction;
    }
}

void TarvoScreen::buildLoudnessLine (float shift)
{
    loudnessPath.clear();
    loudnessDashes.clear();
    if (! showLoudnessLine)
        return;

    const auto layout = geometry();
    const auto backlog = (float) history.backlog();
    const auto newest = (int) std::floor (backlog);

    TraceBuilder loudness (loudnessPath);
    for (int j = 0; j <= visiblePoints; ++j)
    {
        const auto u = newest + visiblePoints - j;
        const auto& point = history.pointBehind (u);

        // The pen lifts over missing loudness values (not clamped otherwise).
        if (point.shortTermLufs <= loudnessFloorLufs)
            loudness.lift();
        else
            loudness.add (layout.pointX (u, backlog, shift, j == visiblePoints),
                          layout.loudnessY (point.shortTermLufs));
    }
    loudness.finish();

    // The dashes start at the plot's left edge on every paint: they stay put while the line moves.
    loudnessStroke.create (loudnessDashes, loudnessPath);
}

//==============================================================================
CachedLayer::Key TarvoScreen::staticLayerKeyFor (float scale) const
{
    return { {}, getLocalBounds().toFloat(), scale, (int) grRange };
}

void TarvoScreen::renderShadedLayer (float scale)
{
    auto image = staticLayer.getImage().createCopy();
    shadedLayer.setImage (image, {}, scale);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    drawOutputShade (g, geometry());
}

void TarvoScreen::renderStaticLayer (float scale)
{
    const auto layout = geometry();
    juce::Image image (juce::Image::RGB, juce::jmax (1, juce::roundToInt (layout.width * scale)),
                       juce::jmax (1, juce::roundToInt (layout.height * scale)), false);
    staticLayer.setImage (image, {}, scale);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    drawScreenScales (g, layout, grRange);
}

CachedLayer::Key TarvoScreen::loudnessBoxKey() const
{
    return { { loudnessTexts.integrated, loudnessTexts.momentary, loudnessTexts.shortTerm, loudnessTexts.range },
             {},
             0.0f,
             hoverOnLoudness ? 1 : 0 };
}

CachedLayer::Key TarvoScreen::grBoxKey() const { return { { grReadout.getText() }, {}, 0.0f, 0 }; }

void TarvoScreen::prepareReadoutBoxes (float scale)
{
    const auto loudnessArea = getLoudnessBoxArea();
    prepareCachedBox (loudnessBox, loudnessArea, scale, loudnessBoxKey(),
                      [this, loudnessArea] (juce::Graphics& g)
                      { drawLoudnessBox (g, loudnessArea, loudnessTexts, hoverOnLoudness); });

    const auto grArea = getGrBoxArea();
    prepareCachedBox (grBox, grArea, scale, grBoxKey(),
                      [this, grArea] (juce::Graphics& g) { tarvo::drawGrBox (g, grArea, grReadout.getText()); });
}

void TarvoScreen::drawReadoutBoxes (juce::Graphics& g)
{
    // Prepared for this paint by prepareReadoutBoxes.
    loudnessBox.draw (g, *this);
    grBox.draw (g, *this);
}

template <typename Draw>
void TarvoScreen::prepareCachedBox (CachedLayer& box, juce::Rectangle<float> area, float scale, CachedLayer::Key key,
                                    Draw&& draw)
{
    const auto ox = std::floor (area.getX() * scale) / scale;
    const auto oy = std::floor (area.getY() * scale) / scale;

    key.area = area;
    key.scale = scale;
    if (box.update (key))
    {
        juce::Image image (juce::Image::ARGB,
                           (int) std::ceil ((area.getWidth() + area.getX() - ox) * scale) + cachedBoxMargin,
                           (int) std::ceil ((area.getHeight() + area.getY() - oy) * scale) + cachedBoxMargin, true);
        box.setImage (image, { ox, oy }, scale);
        juce::Graphics boxGraphics (image);
        boxGraphics.addTransform (juce::AffineTransform::translation (-ox, -oy).scaled (scale));
        draw (boxGraphics);
    }
}

//==============================================================================
void TarvoScreen::resized() { grRangeSwitch.setBounds (grRangeSwitchBounds); }

bool TarvoScreen::hitsCeilingLine (juce::Point<float> p) const { return geometry().hitsCeiling (p, ceilingDb); }

void TarvoScreen::updateHelp()
{
    const auto* text = ceilingActive() ? ceilingHelp : hoverOnLoudness ? loudnessHelp : screenHelp;
    if (getProperties()[varnel::helpProperty].toString() != text)
        varnel::setHelp (*this, text);
}

void TarvoScreen::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto onCeiling = hitsCeilingLine (p);
    const auto onLoudness = ! onCeiling && geometry().inLoudnessBox (p);

    if (onCeiling != hoverOnCeiling || onLoudness != hoverOnLoudness)
    {
        hoverOnCeiling = onCeiling;
        hoverOnLoudness = onLoudness;
        updateHelp();
        repaintOutsideCutouts (getLocalBounds());
    }

    const auto x = (onCeiling || onLoudness || ! geometry().inPlot (p)) ? -1.0f : p.x;
    const auto signChanged = (x < 0.0f) != (hoverX < 0.0f);
    if (signChanged || std::abs (x - hoverX) >= hoverMoveUnits)
    {
        hoverX = x;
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

    if (geometry().inGrBox (p))
    {
        resetGainReductionReadout();
        return;
    }

    const auto onCeiling = hitsCeilingLine (p);
    if (geometry().inLoudnessBox (p) && ! onCeiling)
    {
        processor.loudnessMeter.resetRequested.exchange (1);
        readoutTimer = 1.0;
        return;
    }

    if (onCeiling)
        startCeilingDrag (p);
}

void TarvoScreen::startCeilingDrag (juce::Point<float> p)
{
    dragging = true;
    hoverX = -1.0f;
    hoverText.clear();
    dragLastY = p.y;
    dragValue = ceilingDb;
    ceilingAttachment.beginGesture();
    updateHelp();
}

void TarvoScreen::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto height = (float) getHeight();
    const auto factor = e.mods.isShiftDown() ? dragFineFactor : 1.0f;
    auto value = (dbAtY (e.position.y, height) - dbAtY (dragLastY, height)) * factor + dragValue;

    const auto& range = ceilingParameter.range;
    value = value < range.start ? range.start : juce::jmin (juce::jmax (range.end, range.start), value);

    dragValue = value;
    dragLastY = e.position.y;
    ceilingAttachment.setValueAsPartOfGesture (value);
}

void TarvoScreen::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;
    ceilingAttachment.endGesture();
    updateHelp();
    repaintOutsideCutouts (getLocalBounds()); // the line is no longer drawn active
}

void TarvoScreen::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (hitsCeilingLine (e.position))
        ceilingAttachment.setValueAsCompleteGesture (ceilingParameter.convertFrom0to1 (
            static_cast<juce::RangedAudioParameter&> (ceilingParameter).getDefaultValue()));
}

void TarvoScreen::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto steps = varnel::wheel::takeNotches (wheel, wheelRemainder);

    const auto& range = ceilingParameter.range;
    const auto stepToNextDb = varnel::wheel::linear (wheelStepDb);
    auto value = ceilingDb;
    for (int i = 0; i < std::abs (steps); ++i)
        value = juce::jlimit (range.start, range.end, stepToNextDb (value, steps > 0 ? 1 : -1, e.mods.isShiftDown()));

    if (value != ceilingDb)
        ceilingAttachment.setValueAsCompleteGesture (value);
}
} // namespace tarvo
