/*
 * Lays out one panel, centred near the bottom of the component, and places the limiter's controls
 * at fixed offsets from its top-left corner. resized() computes the panel, and hitTest(), paint()
 * and the onLayout listener all work from that rectangle. Knobs and attachments tie the controls
 * to the processor's parameters. The four dither segments stand for two parameters, so choosing a
 * segment writes both and a change of either one reads both back.
 */
#include "product/editor/TarvoPlate.h"

#include "framework/ui/Help.h"
#include "framework/ui/WheelMappings.h"
#include "framework/ui/tessel/PlateRenderer.h"
#include "framework/ui/tessel/ValueText.h"
#include "product/engine/TarvoProcessor.h"

namespace tarvo
{
namespace
{
    /** Logical pixels per design unit. */
    constexpr float unit = 0.8f;
    /** Panels stand this many pixels above the bottom of their area. */
    constexpr float panelBottomMargin = 24.0f;

    constexpr float styleTextSize = 10.0f;
    constexpr float truePeakTextSize = 11.5f;
    constexpr float lookaheadWheelStepMs = 0.1f;

    // Control positions from the panel's top-left corner, in pixels.
    constexpr float styleX = 4.8f;
    constexpr float styleY = 72.0f;
    constexpr int styleWidth = 93;
    constexpr int dropdownHeight = 24;
    // Knob centres are in design units, unlike the pixel offsets around them: 88 units are 70.4
    // pixels, which leaves about 6 pixels between knobs 64 wide.
    constexpr float knobSpacingUnits = 88.0f;
    constexpr float firstKnobOffsetUnits = 126.0f;
    constexpr int knobWidth = 64;
    constexpr int knobHeight = 106;
    constexpr float knobY = 27.2f - 12.0f;
    constexpr float truePeakX = 472.8f;
    constexpr float truePeakY = 35.2f;
    constexpr int truePeakWidth = 46;
    constexpr float ditherX = 458.4f;
    constexpr float ditherY = 90.8f;
    constexpr int ditherWidth = 75;
    constexpr int ditherHeight = 20;

    // Captions and the divider of the right-hand column.
    constexpr float styleCaptionX = 51.2f;
    constexpr float styleCaptionBaseline = 65.6f;
    constexpr float styleCaptionSize = 11.5f;
    constexpr float styleCaptionAlpha = 0.92f;
    // The middle of both controls in this column: 472.8 + 46 / 2 = 495.8 for True Peak and 458.4 +
    // 75 / 2 = 495.9 for Dither. Move them together with their captions.
    constexpr float columnCaptionX = 496.0f;
    constexpr float truePeakCaptionBaseline = 28.8f;
    constexpr float ditherCaptionBaseline = 83.2f;
    constexpr float columnCaptionSize = 10.5f;
    constexpr float columnCaptionAlpha = 0.8f;
    constexpr float dividerX = 456.0f;
    constexpr float dividerY = 24.0f;
    constexpr float dividerHeight = 84.8f;
    constexpr float dividerShadeAlpha = 0.55f;
    const juce::Colour dividerLight { juce::Colour::fromRGB (235, 235, 242) };
    constexpr float dividerLightAlpha = 0.12f;

    // Positions in ditherLabels. The first three are also the dither parameter's indices; the last
    // exists only on the control and means 16 bit with noise shaping on.
    constexpr int ditherOff = 0;
    constexpr int dither16 = 2;
    constexpr int ditherNoiseShaped = 3;

    const juce::StringArray ditherLabels { "OFF", "24", "16", "NS" };

    const juce::StringArray styleHelp {
        "Style Transparent: clean, adaptive release",
        "Style Punchy: keeps transients",
        "Style Loud: soft clipper into the limiter",
        "Style Safe: gentle and slow, for buses",
    };

    const juce::StringArray truePeakHelp {
        "True Peak Off: sample peaks only (a short guard still catches peaks between samples)",
        "True Peak 2x: oversampling catches most peaks between samples",
        "True Peak 4x: oversampling that catches peaks between samples (recommended)",
        "True Peak 8x: finer, more CPU",
        "True Peak 16x: finest, most CPU",
    };

    const char* const gainHelp =
        "Gain: drives the signal into the limiter. This is how you add loudness (up to +30 dB). "
        "Negative values (down to -12 dB) trim a mix that arrives too hot";
    const char* const ceilingHelp =
        "Ceiling: the output never goes above this level. -1 dBTP is safe for streaming. Drag the dashed line too";
    // The footer shows two lines: the details of the Style factors and the slow-down are in the README.
    const char* const releaseHelp =
        "Release: how fast gain reduction recovers (shorter = louder, may distort); the Style scales it, long "
        "limiting slows it. All the way down = Auto: 60 ms after short peaks, up to 0.8 s sustained";
    const char* const lookaheadHelp = "Lookahead: longer = smoother, shorter = punchier (adds latency; changed while "
                                      "playing, the sound dips out for a few ms)";
    const char* const ditherHelp =
        "Dither: only for the final bounce. 16-bit for CD, else Off or 24-bit. NS: 16-bit with noise shaping (the "
        "noise moved up above 15 kHz, about 18 dB quieter where the ear is most sensitive; 44.1 / 48 kHz)";
    const char* const linkHelp = "Link: 100 % = both channels limited together (the stereo image stays put). Lower = "
                                 "each channel more on its own (a loud side no longer pulls the other down; the image "
                                 "may move)";

    int rounded (float value) { return juce::roundToInt (value); }
} // namespace

// Widths, height and gap are in design units, the area and the result in pixels. Widths { 100, 200
// }, height 150 and gap 10 in a 500 x 400 area at (0, 0) take 310 units = 248 pixels, so x starts
// at 250 - 124 = 126 and y is 400 - 24 - 120 = 256. The panels are (126, 256, 80, 120) and (214,
// 256, 160, 120). No widths give no panels.
std::vector<juce::Rectangle<int>> layoutPanelRow (juce::Rectangle<int> area, std::vector<float> widths, float height,
                                                  float gap)
{
    auto total = 0.0f;
    for (const auto w : widths)
        total += w;
    // The size is unsigned, so without this test an empty list would wrap to a huge number of
    // gaps.
    if (! widths.empty())
        total += (float) (widths.size() - 1) * gap;

    auto x = (float) (area.getWidth() / 2 + area.getX()) - total * unit * 0.5f;
    const auto y = (float) area.getY() + (float) area.getHeight() - panelBottomMargin - height * unit;

    std::vector<juce::Rectangle<int>> panels;
    panels.reserve (widths.size());
    for (const auto w : widths)
    {
        // Only the stored rectangle is rounded; x runs on unrounded, so rounding errors do not add
        // up along the row.
        panels.emplace_back (rounded (x), rounded (y), rounded (w * unit), rounded (height * unit));
        x += (w + gap) * unit;
    }

    return panels;
}

TarvoPlate::TarvoPlate (TarvoProcessor& p)
    : gainKnob (*p.gain, &p.undoManager, "Gain", varnel::Knob::Style::fromMinimum),
      ceilingKnob (*p.ceiling, &p.undoManager, "Ceiling", varnel::Knob::Style::fromMinimum),
      releaseKnob (*p.release, &p.undoManager, "Release", varnel::Knob::Style::fromMinimum),
      lookaheadKnob (*p.lookahead, &p.undoManager, "Lookahead", varnel::Knob::Style::fromMinimum),
      linkKnob (*p.link, &p.undoManager, "Link", varnel::Knob::Style::fromMinimum),
      ditherSegments (ditherLabels, "Dither"),
      // The processor's gesture listener records the undo steps: the attachments get no undo manager.
      releaseLink (releaseKnob, *p.release, *p.autoRelease, nullptr),
      styleAttachment (styleDropdown, *p.style, nullptr, styleHelp),
      truePeakAttachment (truePeakDropdown, *p.oversampling, nullptr, truePeakHelp),
      ditherAttachment (
          *p.dither, [this] (float) { refreshDitherSegment(); }, nullptr),
      noiseShapingAttachment (
          *p.noiseShaping, [this] (float) { refreshDitherSegment(); }, nullptr),
      ditherParameter (*p.dither), noiseShapingParameter (*p.noiseShaping), processor (p)
{
    styleDropdown.textSize = styleTextSize;
    truePeakDropdown.textSize = truePeakTextSize;

    styleDropdown.getFinish = [this] { return finish(); };
    truePeakDropdown.getFinish = [this] { return finish(); };
    ditherSegments.getFinish = [this] { return finish(); };
    ditherSegments.onChange = [this] (int index) { ditherSegmentChosen (index); };

    // The two attachment callbacks ignore the value they are given and read both parameters again,
    // so the order of the initial updates does not matter.
    refreshDitherSegment();
    ditherAttachment.sendInitialUpdate();
    noiseShapingAttachment.sendInitialUpdate();

    // The two dropdowns are not in this list: their attachments were given a help text per choice
    // instead.
    varnel::setHelp (gainKnob, gainHelp);
    varnel::setHelp (ceilingKnob, ceilingHelp);
    varnel::setHelp (releaseKnob, releaseHelp);
    varnel::setHelp (lookaheadKnob, lookaheadHelp);
    varnel::setHelp (ditherSegments, ditherHelp);
    varnel::setHelp (linkKnob, linkHelp);

    lookaheadKnob.wheelMapping = varnel::wheel::linear (lookaheadWheelStepMs);

    for (auto* control : controlsInOrder())
        addAndMakeVisible (control);
}

TarvoPlate::~TarvoPlate() = default;

// The constructor adds and shows exactly these, so a new control must be listed here to appear.
std::vector<juce::Component*> TarvoPlate::controlsInOrder()
{
    return { &styleDropdown, &gainKnob, &ceilingKnob,      &releaseKnob,
             &lookaheadKnob, &linkKnob, &truePeakDropdown, &ditherSegments };
}

// Purple stands in until the owner sets getFinish. The child controls ask through this method, so
// they pick up a getFinish set after construction.
varnel::tessel::Finish TarvoPlate::finish() const { return getFinish ? getFinish() : varnel::tessel::Finish::purple; }

// Splits a segment into the two parameters: "NS" (3) gives dither 2 with noise shaping on, "24"
// (1) gives dither 1 with it off.
void TarvoPlate::ditherSegmentChosen (int index)
{
    const auto segment = juce::jlimit (ditherOff, ditherNoiseShaped, index);
    const auto wantNoiseShaping = segment == ditherNoiseShaped;

    // The dither gesture opens the undo step; the noise-shaping gesture inside it joins that step.
    ditherAttachment.beginGesture();

    // An unchanged noise-shaping value gets no gesture of its own.
    if (noiseShapingParameter.get() != wantNoiseShaping)
        noiseShapingAttachment.setValueAsCompleteGesture (wantNoiseShaping ? 1.0f : 0.0f);

    ditherAttachment.setValueAsPartOfGesture ((float) juce::jmin (segment, dither16));
    ditherAttachment.endGesture();

    // Between the two writes the parameters can describe a segment nobody chose: going from "OFF"
    // to "NS", noise shaping is on while dither is still 0. This last refresh shows the final
    // pair.
    refreshDitherSegment();
}

void TarvoPlate::refreshDitherSegment()
{
    auto segment = ditherParameter.getIndex();
    // Noise shaping counts only at 16 bit: dither 1 with noise shaping on still shows "24".
    if (segment == dither16 && noiseShapingParameter.get())
        segment = ditherNoiseShaped;

    // Without a notification, a parameter change from elsewhere does not come back through
    // onChange and get written again.
    ditherSegments.setIndexWithoutNotification (segment);
}

void TarvoPlate::resized()
{
    // One width gives exactly one panel, so front() is valid and the gap plays no part.
    panel = layoutPanelRow (getLocalBounds(), { panelWidthUnits }, panelHeightUnits, panelGapUnits).front();
    // The corner is already rounded to whole pixels, so each control is rounded once more at most
    // and keeps its place on the panel to within a pixel.
    const auto px = (float) panel.getX();
    const auto py = (float) panel.getY();

    styleDropdown.setBounds (rounded (px + styleX), rounded (py + styleY), styleWidth, dropdownHeight);

    varnel::Knob* const knobs[] = { &gainKnob, &ceilingKnob, &releaseKnob, &lookaheadKnob, &linkKnob };
    for (int i = 0; i < (int) std::size (knobs); ++i)
    {
        // The first centre is 0.5 x 88 + 126 = 170 units = 136 pixels, so that knob starts 104
        // pixels into the panel. The fifth is at 417.6 and its knob ends at about 450, just left
        // of the divider at 456.
        const auto centreUnits = ((float) i + 0.5f) * knobSpacingUnits + firstKnobOffsetUnits;
        knobs[i]->setBounds (rounded (centreUnits * unit + px - (float) knobWidth / 2.0f), rounded (py + knobY),
                             knobWidth, knobHeight);
    }

    truePeakDropdown.setBounds (rounded (px + truePeakX), rounded (py + truePeakY), truePeakWidth, dropdownHeight);
    ditherSegments.setBounds (rounded (px + ditherX), rounded (py + ditherY), ditherWidth, ditherHeight);

    // Comes last so that the listener reads the new panel; the editor passes it on to the screen
    // as cutouts.
    if (onLayout)
        onLayout();
}

// Outside the panel the mouse goes to whatever lies behind the plate. JUCE asks this before it
// looks at the children, so a control placed outside the panel would get no clicks.
bool TarvoPlate::hitTest (int x, int y) { return panel.contains (x, y); }

void TarvoPlate::paint (juce::Graphics& g)
{
    // The plate spans the whole screen but draws only its panel and the shadows around it (the
    // plate image's bleed, placed to a device pixel). The screen's frames repaint around the
    // panel: those that reach the shadows must draw them again.
    if (! g.clipRegionIntersects (panel.expanded (varnel::tessel::plate::bleedPixels + 1)))
        return;

    // The plate image goes down first, as the captions and the divider are drawn on top of it. A
    // clip that touches only the shadows needs nothing more.
    plateCache.draw (g, *this, panel, finish(), textureSeed);
    if (! g.clipRegionIntersects (panel)) // the captions and the divider lie on the panel
        return;

    const auto px = (float) panel.getX();
    const auto py = (float) panel.getY();

    varnel::tessel::drawCaption (g, "Style", px + styleCaptionX, py + styleCaptionBaseline, styleCaptionSize,
                                 styleCaptionAlpha, 0.0f);

    // The divider is two lines side by side, each one pixel wide: a dark one at 456 and a faint
    // light one at 457.
    g.setColour (juce::Colours::black.withAlpha (dividerShadeAlpha));
    g.fillRect (juce::Rectangle<float> (px + dividerX, py + dividerY, 1.0f, dividerHeight));
    g.setColour (dividerLight.withAlpha (dividerLightAlpha));
    g.fillRect (juce::Rectangle<float> (px + dividerX + 1.0f, py + dividerY, 1.0f, dividerHeight));

    varnel::tessel::drawCaption (g, "True Peak", px + columnCaptionX, py + truePeakCaptionBaseline, columnCaptionSize,
                                 columnCaptionAlpha, 0.0f);
    varnel::tessel::drawCaption (g, "Dither", px + columnCaptionX, py + ditherCaptionBaseline, columnCaptionSize,
                                 columnCaptionAlpha, 0.0f);
}
} // namespace tarvo
