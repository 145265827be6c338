/*
 * Draws the output meter and moves it on by frames. The frame callback calls update(), which
 * drains the level source, advances both channels and compares a snapshot of what would be visible
 * with the previous one; repaintChanges() then invalidates just the differing areas. paint() works
 * in layers: the cached static image, the readout, the lit clip lamps, then the bars, cut from a
 * second cached image. resized() sets the two well rectangles that dbToY() and the drawing code
 * depend on, and drops the cache, so layout has to come before painting. All levels pass through
 * dbToY(), which keeps bars, holds, marks and repaint areas on one scale.
 */
#include "framework/ui/tessel/OutputStrip.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Help.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/GlassWell.h"
#include "framework/ui/tessel/ValueText.h"

#include <cmath>
#include <optional>

namespace varnel::tessel
{
namespace
{
    // Layout in pixels; the plate is designed in units of 0.8 px.
    constexpr float designUnit = 0.8f;
    // Half of readoutWidth, which centres the well on the strip; change the two together.
    constexpr float readoutHalfWidth = 26.4f;
    constexpr float readoutTop = 32.8f;
    constexpr float readoutWidth = 52.8f;
    constexpr float readoutHeight = 20.8f;
    // The meter well has a fixed left edge, as have the bars and lamps below, while the readout,
    // caption and knobs follow the middle of the strip's width. Another strip width therefore
    // shifts them against each other.
    constexpr float meterLeft = 25.6f;
    constexpr float meterTop = 83.2f;
    constexpr float meterWidth = 44.0f;

    // What lies under the bar well, in design units: the channel captions alone, or the first
    // knob with its caption room, one pitch per further knob and the room for an extra component.
    constexpr float footWithoutKnobs = 40.0f;
    constexpr float footFirstKnob = 171.0f;
    // 127 units are 101.6 px, the same as knobPitch: each further knob takes from the well exactly
    // what the stack grows by. The two must change together.
    constexpr float footPerKnob = 127.0f;
    // 40 units are 32 px. The extra starts 9.6 px below the knob's reference line and is 22 px
    // high, so it ends 31.6 px below that line and just fits.
    constexpr float footExtra = 40.0f;

    constexpr float knobStackBottomInset = 14.4f;
    constexpr float knobHalfWidth = 30.0f;
    constexpr float knobAbove = 85.6f;
    constexpr float knobWidth = 60.0f;
    constexpr float knobHeight = 86.0f;
    constexpr float knobPitch = 101.6f;
    constexpr float extraHalfWidth = 25.6f;
    constexpr float extraBelowKnobTop = 95.2f;
    constexpr float extraWidth = 51.0f;
    constexpr float extraHeight = 22.0f;

    // The meter scale: the top 24 dB take 62 % of the usable height, the next 36 dB the rest.
    constexpr float scaleInset = 4.8f;
    constexpr float kneeDepthDb = 24.0f;
    constexpr float kneeShare = 0.62f;
    // Together with kneeDepthDb this has to span 60 dB, the depth of lowestShownDb; otherwise the
    // foot of the scale would no longer lie at share 1 in dbToY().
    constexpr float lowerSpanDb = 36.0f;

    // Well heights (design units) above which the denser sets of marks fit.
    constexpr float tallWell = 300.0f;
    // Design units again: the limits are 240 px for the tall well and 208 px for the middle one.
    constexpr float middleWell = 260.0f;

    constexpr float columnMargin = 4.0f;
    /** Around what a frame changed, for the top line, the hold's thickness and rounding. */
    constexpr float changeMargin = 2.0f;
    // Serves for the scale factor and also, in device pixels, for the sub-pixel phase.
    constexpr float scaleTolerance = 0.01f;

    // Channel bars and their lamps.
    constexpr std::array<float, 2> barLeft { 30.4f, 50.4f };
    // Half of it, 7.2 px, added to each barLeft gives channelCentre (30.4 + 7.2 = 37.6), which
    // keeps lamps and channel letters centred over and under their bars.
    constexpr float barWidth = 14.4f;
    constexpr std::array<float, 2> channelCentre { 37.6f, 57.6f };
    constexpr float lampY = 68.8f;
    constexpr float lampRadius = 2.6f;
    constexpr float minimumPixelScale = 0.5f;
    constexpr float barTopLineAlpha = 0.55f;
    constexpr float holdThickness = 1.5f;
    constexpr float holdAlpha = 0.95f;
    constexpr float trackAlpha = 0.07f;
    constexpr float trackGlossOpacity = 0.5f;

    // Bar colours from the foot of the scale to its top, with the stops at -24 and -9 dB.
    const juce::Colour barFoot { 0xFF6E6A80 };
    const juce::Colour barAt24 { 0xFFA6A2B6 };
    const juce::Colour barAt9 { 0xFFD6D3E0 };
    const juce::Colour barTop { 0xFFF6F4FA };
    constexpr float upperStopDb = -9.0f;

    // The caption shade, caption, channel letters and scale marks.
    constexpr float shadeCentreY = 24.0f;
    constexpr float shadeRadius = 32.0f;
    constexpr float shadeAlpha = 0.45f;
    constexpr float shadeTop = 14.4f;
    constexpr float shadeHeight = 17.6f;
    constexpr float captionBaseline = 27.2f;
    constexpr float captionSize = 11.5f;
    constexpr float captionAlpha = 0.92f;
    constexpr float captionMaxWidth = 65.6f;
    constexpr float channelCaptionBelow = 14.4f;
    constexpr float channelCaptionSize = 9.0f;
    constexpr float channelCaptionAlpha = 0.7f;
    constexpr float readoutSize = 13.5f;

    const juce::Colour markColour { 0xFFF2F2F5 };
    constexpr float markGap = 5.0f;
    constexpr float markHalfHeight = 6.0f;
    constexpr float markHeight = 11.0f;
    constexpr float markShadowDrop = 0.6f;
    constexpr float markShadowAlpha = 0.35f;
    constexpr float markZeroAlpha = 0.9f;
    constexpr float markAlpha = 0.6f;
    constexpr float tickLeftOfWell = 3.5f;
    constexpr float tickWidth = 2.5f;
    constexpr float tickThickness = 0.8f;
    constexpr float tickAlpha = 0.35f;
    constexpr float condensedMarkSize = 11.0f;
    constexpr float geistMarkSize = 11.88f;
    constexpr int markWeight = 3;

    // Lamps: shadow, bezel, glow and core, in multiples of the radius.
    constexpr float lampShadowDiameter = 2.8f;
    constexpr float lampShadowDrop = 1.0f;
    constexpr float lampShadowAlpha = 0.6f;
    constexpr float lampBezelDiameter = 2.6f;
    const juce::Colour lampBezel { 0xFFB9B9BE };
    constexpr float lampGlowRadius = 3.5f;
    constexpr float clipGlowAlpha = 0.5f;
    constexpr float whiteGlowAlpha = 0.45f;
    constexpr float lampCoreDiameter = 2.0f;
    constexpr float lampHighlightOffset = 1.0f;
    constexpr double lampMiddleStop = 0.4;
    constexpr float clipCoreBrighter = 0.6f;
    constexpr float clipCoreDarker = 0.4f;
    const juce::Colour litMiddle { 0xFFE8E8EC };
    const juce::Colour litEdge { 0xFF9A9AA2 };
    const juce::Colour unlitCentre { 0xFF58585E };
    const juce::Colour unlitMiddle { 0xFF2C2C30 };
    const juce::Colour unlitEdge { 0xFF141416 };

    // The gloss across a bar: a dark ink with one white stop.
    const juce::Colour glossInk { 16, 14, 24 };
    struct GlossStop
    {
        double position;
        bool white;
        float alpha;
    };
    // Positions run across the bar from its left edge (0) to its right edge (1). barGloss() starts
    // from a gradient without colours, so the table has to supply both end stops itself.
    constexpr std::array<GlossStop, 6> glossStops { { { 0.0, false, 0.34f },
                                                      { 0.16, false, 0.08f },
                                                      { 0.36, true, 0.16f },
                                                      { 0.58, false, 0.0f },
                                                      { 0.84, false, 0.18f },
                                                      { 1.0, false, 0.42f } } };

    const juce::String minusSign = juce::String::charToString ((juce::juce_wchar) 0x2212);

    // The lower limit keeps the scale usable as a divisor: snapToPixels() and the one-pixel top
    // line both divide by it, and a context may report 0.
    float pixelScale (juce::Graphics& g)
    {
        return juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), minimumPixelScale);
    }

    // Rounds to whole device pixels counted from the strip's top, so that horizontal edges stay
    // sharp. At scale 2, y = 10.3 becomes 20.6, rounds to 21 and returns as 10.5.
    float snapToPixels (float y, float scale) { return (float) std::round (y * scale) / scale; }

    /** A disc of `diameter` centred `drop` pixels below `centre`. */
    juce::Rectangle<float> discAround (juce::Point<float> centre, float diameter, float drop = 0.0f)
    {
        return juce::Rectangle<float> (diameter, diameter).withCentre (centre.translated (0.0f, drop));
    }

    /** A lamp of radius `r`: its drop shadow and bezel, the glow when there is one (from `glow` at
        the centre to clear at 3.5 r), then the core, lit from its upper left: `inner` through
        `middle` to `outer`. */
    void paintLamp (juce::Graphics& g, juce::Point<float> centre, float r, std::optional<juce::Colour> glow,
                    juce::Colour inner, juce::Colour middle, juce::Colour outer)
    {
        // The order matters: the glow reaches 3.5 r and so tints the bezel, which ends at 1.3 r,
        // while the core comes last and stays clear of it. For r = 2.6 the diameters are 7.28
        // (shadow), 6.76 (bezel), 18.2 (glow) and 5.2 (core).
        g.setColour (juce::Colours::black.withAlpha (lampShadowAlpha));
        g.fillEllipse (discAround (centre, lampShadowDiameter * r, lampShadowDrop));
        g.setColour (lampBezel);
        g.fillEllipse (discAround (centre, lampBezelDiameter * r));

        if (glow.has_value())
        {
            g.setGradientFill (juce::ColourGradient (*glow, centre, glow->withAlpha (0.0f),
                                                     centre.translated (lampGlowRadius * r, 0.0f), true));
            g.fillEllipse (discAround (centre, 2.0f * lampGlowRadius * r));
        }

        // The bright point sits a fixed 1 px up and left of the centre, whatever the radius.
        juce::ColourGradient core (inner, centre.translated (-lampHighlightOffset, -lampHighlightOffset), outer,
                                   centre.translated (r, r), true);
        core.addColour (lampMiddleStop, middle);
        g.setGradientFill (core);
        g.fillEllipse (discAround (centre, lampCoreDiameter * r));
    }

    // Builds the horizontal shading for a bar whose left edge is at x. `opacity` scales the alpha
    // of each stop, so 0.5 turns the edge's 0.34 into 0.17.
    juce::ColourGradient barGloss (float x, float opacity)
    {
        juce::ColourGradient gloss;
        gloss.point1 = { x, 0.0f };
        gloss.point2 = { x + barWidth, 0.0f };
        gloss.isRadial = false;
        for (const auto& stop : glossStops)
            gloss.addColour (stop.position,
                             (stop.white ? juce::Colours::white : glossInk).withAlpha (stop.alpha * opacity));
        return gloss;
    }
} // namespace

//==============================================================================
bool OutputStrip::Shown::operator== (const Shown& other) const noexcept
{
    return bar == other.bar && hold == other.hold && clip == other.clip && readout == other.readout;
}

OutputStrip::OutputStrip (LevelMeterSource& levelSource, std::vector<juce::Component*> hostedKnobs,
                          const juce::String& labelText)
    : source (levelSource), knobs (std::move (hostedKnobs)), label (labelText),
      frameCallback (*this, [this] (double now) { update (now); })
{
    // The pointers are used unchecked here and in resized(), so none may be null, and each
    // component has to stay alive as long as the strip can be laid out.
    for (auto* knob : knobs)
        addAndMakeVisible (knob);

    setHelp (*this, defaultHelp);
    // A default Shown holds bars at 0 dB, which would look like a change on the first frame.
    // Starting from the real state avoids that repaint.
    lastShown = shownNow();
}

OutputStrip::~OutputStrip() = default;

void OutputStrip::setPeakSource (std::function<float()> peak, std::function<void()> reset)
{
    peakSource = std::move (peak);
    onReset = std::move (reset);
}

void OutputStrip::setExtra (juce::Component* component, int knobIndex)
{
    // The old extra leaves even when the new one turns out not to be placeable. The strip keeps
    // the bare pointer and moves it in resized(), so call this with null before destroying an
    // extra.
    if (extra != nullptr)
        removeChildComponent (extra);

    // An extra belongs under a hosted knob; without a valid one there is nowhere to put it.
    const bool placeable = component != nullptr && knobIndex >= 0 && knobIndex < (int) knobs.size();
    extra = placeable ? component : nullptr;
    extraIndex = placeable ? knobIndex : -1;

    if (extra != nullptr)
        addAndMakeVisible (extra);

    // The size is unchanged, so no layout would follow by itself; the well height and the knob
    // positions depend on the extra.
    resized();
}

//==============================================================================
void OutputStrip::update (double nowSeconds)
{
    const auto dt = frameStep.next (nowSeconds);
    clock += dt;

    // A mono source shows two equal bars.
    std::array<LevelMeterSource::Reading, 2> readings;
    readings[0] = source.takeChannel (0);
    // The first reading is copied rather than taken twice: taking resets the source's fields, and
    // a second take would find them empty.
    readings[1] = source.numChannels.load() >= 2 ? source.takeChannel (1) : readings[0];

    for (size_t ch = 0; ch < channels.size(); ++ch)
    {
        auto& channel = channels[ch];
        const bool hasData = readings[ch].sampleCount > 0;
        const auto level = gainToDb (readings[ch].peak);

        // The highest of three wins: the floor, the old bar after its fall, and the new peak. A
        // frame of 1/60 s lowers the bar by 0.25 dB, the longest step of 0.1 s by 1.5 dB. Without
        // samples the bar simply goes on falling.
        channel.bar = juce::jmax (silenceDb, channel.bar - fallDbPerSecond * (float) dt, hasData ? level : silenceDb);

        // An expired hold drops to where the bar is now and starts a new period, so it descends in
        // steps. After a peak at -6 dB followed by silence, the bar has fallen 22.5 dB when the
        // hold expires: the hold jumps to about -28.5 dB, then 1.5 s later to about -51 dB. Since
        // it is set from the bar and otherwise stays put, the hold is not below the bar after a
        // frame.
        if (level >= channel.hold || clock - channel.holdTime > holdSeconds)
        {
            channel.hold = channel.bar;
            channel.holdTime = clock;
        }

        // Nothing in update() switches the lamp off again; only reset() does, and a signal still
        // at the threshold relights it on the next frame.
        if (hasData && level >= clipThresholdDb)
            channel.clip = true;

        if (hasData && peakSource == nullptr)
            shownMax = juce::jmax (shownMax, level);
    }

    // The source's value replaces the shown one each frame and is not accumulated here, so the
    // readout may also go down without a click.
    if (peakSource != nullptr)
        shownMax = peakSource();

    const auto shown = shownNow();
    if (! (shown == lastShown))
    {
        // The old snapshot is needed for the areas to clear, so it is overwritten only after this
        // call.
        repaintChanges (lastShown, shown);
        lastShown = shown;
    }
}

void OutputStrip::repaintChanges (const Shown& before, const Shown& after)
{
    // Only what moved: a bar's pixels below both of its tops are the same, cut from the same
    // lit-bar image, so a falling bar repaints the few rows between its old and new top.
    const auto column = getColumnArea();
    for (size_t ch = 0; ch < channels.size(); ++ch)
    {
        const auto rowsBetween = [&] (float dB1, float dB2)
        {
            // y grows downwards, so the louder level has the smaller y; taking minimum and maximum
            // makes rising and falling alike. With 200 px of usable height, a fall from -12 to
            // -12.25 dB moves the top about 1.3 px, and the margins make that a strip of about 5.3
            // px.
            const auto top = juce::jmin (dbToY (dB1), dbToY (dB2)) - changeMargin;
            const auto bottom = juce::jmax (dbToY (dB1), dbToY (dB2)) + changeMargin;
            const juce::Rectangle<float> rows (barLeft[ch] - changeMargin, top, barWidth + 2.0f * changeMargin,
                                               bottom - top);
            repaint (rows.getSmallestIntegerContainer().getIntersection (column));
        };

        if (before.bar[ch] != after.bar[ch])
            rowsBetween (before.bar[ch], after.bar[ch]);
        if (before.hold[ch] != after.hold[ch])
            rowsBetween (before.hold[ch], after.hold[ch]);
    }

    for (size_t ch = 0; ch < channels.size(); ++ch)
        if (before.clip[ch] != after.clip[ch])
            repaint (discAround ({ channelCentre[ch], lampY }, 2.0f * lampGlowRadius * lampRadius)
                         .expanded (changeMargin)
                         .getSmallestIntegerContainer());

    if (before.readout != after.readout)
        repaint (readoutArea.expanded (changeMargin).getSmallestIntegerContainer());
}

OutputStrip::Shown OutputStrip::shownNow() const noexcept
{
    // Levels under the foot of the scale all look the same, and so do readouts at or below its floor.
    Shown shown;
    // Clamping keeps update() from repainting while a bar or hold goes on falling below the
    // visible scale.
    for (size_t ch = 0; ch < channels.size(); ++ch)
    {
        shown.bar[ch] = juce::jmax (lowestShownDb, channels[ch].bar);
        shown.hold[ch] = juce::jmax (lowestShownDb, channels[ch].hold);
        shown.clip[ch] = channels[ch].clip;
    }
    // Written as "greater than, else floor" so that a NaN from a peak source becomes the floor. A
    // NaN kept in the snapshot would compare unequal to itself and repaint every frame.
    shown.readout = shownMax > readoutFloorDb ? shownMax : readoutFloorDb;
    return shown;
}

void OutputStrip::reset()
{
    for (auto& channel : channels)
    {
        // The hold goes down to the bar, not to silence, since a marker below the top of its bar
        // would make no sense. The new time gives it a full 1.5 s there.
        channel.hold = channel.bar;
        channel.clip = false;
        channel.holdTime = clock;
    }

    shownMax = silenceDb;

    if (onReset != nullptr)
        onReset();

    // The whole strip is repainted below, so the snapshot is brought level with it; the next
    // update() then reports only changes made after the click.
    lastShown = shownNow();
    repaint();
}

void OutputStrip::mouseDown (const juce::MouseEvent&) { reset(); }

//==============================================================================
float OutputStrip::dbToY (float dB) const noexcept
{
    // Two straight pieces that meet at 24 dB: -12 dB gives 12 / 24 * 0.62 = 0.31 of the usable
    // height, -42 dB gives 0.62 + 18 / 36 * 0.38 = 0.81. Levels above 0 dB give a negative share,
    // which the limit puts at the top.
    const auto depth = -dB;
    const auto share = depth < kneeDepthDb ? depth / kneeDepthDb * kneeShare
                                           : kneeShare + (depth - kneeDepthDb) / lowerSpanDb * (1.0f - kneeShare);
    const auto usable = meterArea.getHeight() - 2.0f * scaleInset;
    return meterArea.getY() + scaleInset + usable * juce::jlimit (0.0f, 1.0f, share);
}

std::vector<int> OutputStrip::scaleMarks (float wellHeight)
{
    const auto designHeight = wellHeight / designUnit;
    if (designHeight > tallWell)
        return { 0, 3, 6, 9, 12, 18, 24, 36, 48, 60 };
    if (designHeight > middleWell)
        return { 0, 3, 6, 12, 18, 24, 36, 60 };
    return { 0, 6, 12, 24, 60 };
}

juce::String OutputStrip::readoutText (float levelDb)
{
    // The negated comparison also sends NaN to "-", which `levelDb <= readoutFloorDb` would let
    // through.
    if (! (levelDb > readoutFloorDb))
        return "-";

    // For example -12.34 becomes "12.3" behind a U+2212 sign; levels above 0 carry no plus sign.
    return juce::String (levelDb, 1).replace ("-", minusSign);
}

juce::Colour OutputStrip::readoutColour (float levelDb) { return levelDb >= clipThresholdDb ? clipRed : pearlBright; }

juce::Rectangle<int> OutputStrip::getColumnArea() const noexcept
{
    // Ends 4 px below the well, above the baseline of the channel letters: those belong to the
    // static layer and need no repaint from a frame. The rounding at the end goes outwards, so no
    // partly covered pixel is lost.
    auto column =
        juce::Rectangle<float> (meterArea.getX() - columnMargin, 0.0f, meterArea.getWidth() + 2.0f * columnMargin,
                                meterArea.getBottom() + columnMargin);
    if (! readoutArea.isEmpty() && ! meterArea.isEmpty())
        column = column.getUnion (readoutArea);

    return column.getSmallestIntegerContainer();
}

//==============================================================================
void OutputStrip::resized()
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto cx = width / 2.0f;
    const auto numKnobs = (int) knobs.size();
    const auto extraRoom = extra != nullptr ? footExtra : 0.0f;

    readoutArea = { cx - readoutHalfWidth, readoutTop, readoutWidth, readoutHeight };
    // StaticKey cannot notice every new layout: setExtra() changes the well's height while width
    // and height stay equal. Dropping the image here forces the next paint to render again.
    staticLayer = {}; // the wells, marks and bars move with the layout

    // Two knobs and an extra need 127 + 171 + 40 = 338 units, or 270.4 px. A strip 500 px high
    // then keeps 500 - 83.2 - 270.4 = 146.4 px for the well; one that is too short gets a well of
    // height 0.
    const auto foot =
        numKnobs == 0 ? footWithoutKnobs : footPerKnob * (float) (numKnobs - 1) + footFirstKnob + extraRoom;
    meterArea = { meterLeft, meterTop, meterWidth, juce::jmax (0.0f, height - meterTop - designUnit * foot) };

    // The stack is built upwards from the last knob. y is the reference line of the current knob,
    // whose box runs from 85.6 px above it to 0.4 px below.
    auto y = height - knobStackBottomInset;
    for (int i = numKnobs - 1; i >= 0; --i)
    {
        // Raising y before placing this knob lifts it by 32 px and, as y carries on through the
        // loop, all knobs above it too; those below are already placed.
        if (i == extraIndex)
            y -= designUnit * extraRoom;

        knobs[(size_t) i]->setBounds (
            juce::Rectangle<float> (cx - knobHalfWidth, y - knobAbove, knobWidth, knobHeight).toNearestInt());

        if (i == extraIndex && extra != nullptr)
            extra->setBounds (
                juce::Rectangle<float> (cx - extraHalfWidth, y - knobAbove + extraBelowKnobTop, extraWidth, extraHeight)
                    .toNearestInt());

        y -= knobPitch;
    }
}

//==============================================================================
void OutputStrip::paint (juce::Graphics& g)
{
    const auto finish = getFinish != nullptr ? getFinish() : Finish::purple;
    // Goes first because it covers the whole strip. The result tells paintBars() whether litBars
    // and layerToLocal fit this context; after false they may be empty or stale.
    const auto cached = drawStaticLayer (g, finish);

    // A frame that moves only the bars leaves the readout out of its clip: its text would be laid
    // out for nothing.
    if (g.clipRegionIntersects (readoutArea.getSmallestIntegerContainer()))
        drawValueText (g, readoutArea, readoutText (shownMax), readoutSize, {}, 1.0f, juce::Justification::centred,
                       readoutColour (shownMax));

    // Unlit lamps are part of the static layer, so a lit one is just painted over its dark twin.
    for (size_t ch = 0; ch < channels.size(); ++ch)
        if (channels[ch].clip)
            drawClipLamp (g, { channelCentre[ch], lampY }, lampRadius);

    paintBars (g, cached);
}

juce::ColourGradient OutputStrip::barGradient (float x, float alpha) const
{
    const auto top = dbToY (0.0f);
    const auto foot = dbToY (lowestShownDb);
    juce::ColourGradient gradient (barFoot.withMultipliedAlpha (alpha), x, foot, barTop.withMultipliedAlpha (alpha), x,
                                   top, false);

    const auto height = foot - top;
    // A well of height 0 leaves a usable height of -9.6 px, which puts the foot above the top. The
    // check keeps such a height, and one near 0, out of the divisions.
    if (height > 1.0f)
    {
        // Positions count from the foot: -24 dB lies at 1 - 0.62 = 0.38 and -9 dB at 1 - 0.2325 =
        // 0.7675. Taking them from dbToY() ties each colour to its level, whatever the well's
        // height.
        gradient.addColour ((foot - dbToY (-kneeDepthDb)) / height, barAt24.withMultipliedAlpha (alpha));
        gradient.addColour ((foot - dbToY (upperStopDb)) / height, barAt9.withMultipliedAlpha (alpha));
    }

    return gradient;
}

void OutputStrip::fillBar (juce::Graphics& g, juce::Rectangle<float> bar, float alpha, float glossOpacity) const
{
    g.setGradientFill (barGradient (bar.getX(), alpha));
    g.fillRect (bar);
    g.setGradientFill (barGloss (bar.getX(), glossOpacity));
    g.fillRect (bar);
}

bool OutputStrip::StaticKey::matches (const StaticKey& other) const noexcept
{
    // Scale and phase come from float arithmetic and may differ in the last digits between paints;
    // an exact comparison could render the layer again each time. Phases just either side of a
    // whole pixel (0.999 and 0.001) count as different, which costs one extra rendering and
    // nothing else.
    return width == other.width && height == other.height && std::abs (scale - other.scale) <= scaleTolerance
           && phase.getDistanceFrom (other.phase) <= scaleTolerance && finish == other.finish && skin == other.skin;
}

bool OutputStrip::drawStaticLayer (juce::Graphics& g, Finish finish)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (scale > 0.0f))
    {
        paintStaticLayer (g, finish);
        return false;
    }

    // The layer is rendered on the device's pixel grid, with the strip's sub-pixel position baked
    // in, so that every frame blits it 1:1 instead of redrawing the plate, wells and marks; the lit
    // bars likewise, so that a frame cuts them out instead of filling two gradients per bar.
    // The top-level window's device pixels are its own units times the scale of the context
    // without the transforms between it and the strip (an editor scales its content as one).
    const auto* topLevel = getTopLevelComponent();
    // For example, a context scale of 3 made of a display scale of 2 and an editor transform of
    // 1.5: ownScale is 1.5 and topLevelScale 2. If the strip's origin is at (15.3, 30) in the
    // window, it falls on device pixel (30.6, 60), and the phase is (0.6, 0).
    const auto ownScale = juce::Component::getApproximateScaleFactorForComponent (this)
                          / juce::Component::getApproximateScaleFactorForComponent (topLevel);
    const auto topLevelScale = ownScale > 0.0f ? scale / ownScale : scale;
    const auto deviceOrigin = topLevel->getLocalPoint (this, juce::Point<float>()) * topLevelScale;
    // floor() instead of a cast keeps the phase from 0 up to 1 for negative positions too: -0.25
    // gives 0.75.
    const juce::Point<float> phase (deviceOrigin.x - std::floor (deviceOrigin.x),
                                    deviceOrigin.y - std::floor (deviceOrigin.y));

    const StaticKey key { getWidth(), getHeight(), scale, phase, (int) finish, (int) currentPalette().skin };
    if (! staticLayer.isValid() || ! key.matches (staticKey))
    {
        staticKey = key;
        // The strip's origin lands at `phase` inside the image. Drawn back through the inverse,
        // image pixel n falls on a whole device pixel, which makes the blit 1:1.
        const auto localToLayer = juce::AffineTransform::scale (scale).translated (phase);
        layerToLocal = localToLayer.inverted();
        // The phase pushes the content right and down, so it counts towards the size: 96 px at
        // scale 1.25 with phase 0.5 need 120.5, hence 121 pixels. The minimum of 1 keeps the image
        // valid for an empty strip.
        const auto width = juce::jmax (1, (int) std::ceil ((float) getWidth() * scale + phase.x));
        const auto height = juce::jmax (1, (int) std::ceil ((float) getHeight() * scale + phase.y));

        staticLayer = juce::Image (juce::Image::ARGB, width, height, true);
        juce::Graphics layer (staticLayer);
        layer.addTransform (localToLayer);
        paintStaticLayer (layer, finish);

        // Same size and transform as the static layer, so that layerToLocal serves both images. It
        // is rendered in the same branch because it goes stale under the same key.
        litBars = juce::Image (juce::Image::ARGB, width, height, true);
        juce::Graphics bars (litBars);
        bars.addTransform (localToLayer);
        paintFullBars (bars, 1.0f, 1.0f);
    }

    // Only the part the clip reaches: a frame repaints a few rows of the bars, and the renderer
    // would otherwise prepare the whole layer's height for them.
    const auto reached = (g.getClipBounds().toFloat().transformedBy (layerToLocal.inverted()))
                             .getSmallestIntegerContainer()
                             .expanded (1)
                             .getIntersection (staticLayer.getBounds());
    // Nothing to blit, but the images are up to date, so the bars may still use them.
    if (reached.isEmpty())
        return true;

    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // The clipped image starts at its own (0, 0); the translation returns it to its place in the
    // layer before the mapping to strip coordinates.
    g.drawImageTransformed (
        staticLayer.getClippedImage (reached),
        juce::AffineTransform::translation ((float) reached.getX(), (float) reached.getY()).followedBy (layerToLocal));
    return true;
}

void OutputStrip::paintStaticLayer (juce::Graphics& g, Finish finish)
{
    plate.draw (g, *this, getLocalBounds(), finish, plateSeed);

    const auto cx = (float) getWidth() / 2.0f;
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (shadeAlpha), cx, shadeCentreY,
                                             juce::Colours::transparentBlack, cx + shadeRadius, shadeCentreY, true));
    // The radial shade is cut to a band from 14.4 to 32 px, which ends just above the readout well
    // at 32.8 px.
    g.fillRect (juce::Rectangle<float> (cx - shadeRadius, shadeTop, 2.0f * shadeRadius, shadeHeight));

    drawCaption (g, label, cx, captionBaseline, captionSize, captionAlpha, captionMaxWidth);

    drawGlassWell (g, readoutArea, finish);
    drawGlassWell (g, meterArea, finish);

    for (const auto x : channelCentre)
        drawLamp (g, { x, lampY }, false, lampRadius);

    // Scale marks: the number right-aligned left of the well, over a shadow copy, and a tick.
    g.setFont (currentPalette().skin == Skin::blackGlass ? fonts::condensed (condensedMarkSize, markWeight, true)
                                                         : fonts::geist (geistMarkSize, markWeight, true));
    for (const auto mark : scaleMarks (meterArea.getHeight()))
    {
        const auto y = dbToY ((float) -mark);
        const juce::Rectangle<float> area (0.0f, y - markHalfHeight, meterArea.getX() - markGap, markHeight);
        const auto text = juce::String (mark);

        g.setColour (juce::Colours::black.withAlpha (markShadowAlpha));
        drawTextFitted (g, text, area.translated (0.0f, markShadowDrop), juce::Justification::centredRight, true);
        g.setColour (markColour.withAlpha (mark == 0 ? markZeroAlpha : markAlpha));
        drawTextFitted (g, text, area, juce::Justification::centredRight, true);

        g.setColour (markColour.withAlpha (tickAlpha));
        g.fillRect (juce::Rectangle<float> (meterArea.getX() - tickLeftOfWell, y - tickThickness / 2.0f, tickWidth,
                                            tickThickness));
    }

    // Empty tracks: the bar's full height, faint.
    paintFullBars (g, trackAlpha, trackGlossOpacity);

    const auto captionY = meterArea.getBottom() + channelCaptionBelow;
    drawCaption (g, "L", channelCentre[0], captionY, channelCaptionSize, channelCaptionAlpha, 0.0f);
    drawCaption (g, "R", channelCentre[1], captionY, channelCaptionSize, channelCaptionAlpha, 0.0f);
}

void OutputStrip::paintFullBars (juce::Graphics& g, float alpha, float glossOpacity) const
{
    // Snaps top and foot just as paintBars() does, so that a bar cut from the full image ends on
    // the same row as the track beneath it.
    const auto scale = pixelScale (g);
    const auto top = snapToPixels (dbToY (0.0f), scale);
    const auto foot = snapToPixels (dbToY (lowestShownDb), scale);

    for (const auto x : barLeft)
        fillBar (g, { x, top, barWidth, foot - top }, alpha, glossOpacity);
}

void OutputStrip::paintBars (juce::Graphics& g, bool cached)
{
    const auto scale = pixelScale (g);
    const auto foot = snapToPixels (dbToY (lowestShownDb), scale);

    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    for (size_t ch = 0; ch < channels.size(); ++ch)
    {
        const auto& channel = channels[ch];
        const auto x = barLeft[ch];

        // At or below -60 dB the bar would have no height, and its top line alone would leave a
        // stray stroke at the foot.
        if (channel.bar > lowestShownDb)
        {
            const auto top = snapToPixels (dbToY (channel.bar), scale);
            const juce::Rectangle<float> bar (x, top, barWidth, foot - top);

            // The bar's colours belong to the scale, not to the bar: cut it from the full bar
            // (as far as the clip reaches: the rest would be prepared for nothing).
            if (cached)
            {
                // The image acts as a brush fixed in strip coordinates: whatever rectangle is
                // filled shows the pixels belonging to that spot. A rising bar thus uncovers
                // brighter colours instead of stretching its own.
                g.setFillType (juce::FillType (litBars, layerToLocal));
                g.fillRect (bar.getIntersection (g.getClipBounds().toFloat()));
            }
            else
            {
                fillBar (g, bar, 1.0f, 1.0f);
            }

            g.setColour (juce::Colours::white.withAlpha (barTopLineAlpha));
            // One device pixel high: 0.5 px at scale 2.
            g.fillRect (juce::Rectangle<float> (x, top, barWidth, 1.0f / scale));
        }

        // Tested apart from the bar, as a hold often remains visible after its bar has left the
        // scale. Drawn after the bar, it also stays on top where the two meet.
        if (channel.hold > lowestShownDb)
        {
            g.setColour (channel.hold >= clipThresholdDb ? clipRed : juce::Colours::white.withAlpha (holdAlpha));
            g.fillRect (juce::Rectangle<float> (x, snapToPixels (dbToY (channel.hold), scale) - holdThickness / 2.0f,
                                                barWidth, holdThickness));
        }
    }
}

//==============================================================================
void OutputStrip::drawClipLamp (juce::Graphics& g, juce::Point<float> centre, float r)
{
    paintLamp (g, centre, r, clipRed.withAlpha (clipGlowAlpha), clipRed.brighter (clipCoreBrighter), clipRed,
               clipRed.darker (clipCoreDarker));
}

void OutputStrip::drawLamp (juce::Graphics& g, juce::Point<float> centre, bool lit, float r)
{
    if (lit)
        paintLamp (g, centre, r, juce::Colours::white.withAlpha (whiteGlowAlpha), juce::Colours::white, litMiddle,
                   litEdge);
    else
        paintLamp (g, centre, r, std::nullopt, unlitCentre, unlitMiddle, unlitEdge);
}
} // namespace varnel::tessel
