#pragma once

#include "framework/ui/AutoReleaseLink.h"
#include "framework/ui/Knob.h"
#include "framework/ui/tessel/ChoiceAttachment.h"
#include "framework/ui/tessel/Finish.h"
#include "framework/ui/tessel/PlateCache.h"
#include "product/editor/CompactDropdown.h"
#include "product/editor/CompactSegments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tarvo
{
class TarvoProcessor;

/** The limiter's control plate: a machined panel 536 x 133 px (670 x 166 design units) centred
    near the bottom of the meter screen, carrying the Style selector, the Gain, Ceiling, Release,
    Lookahead and Link knobs and, behind a divider, the True Peak and Dither selectors. Every
    control writes its parameter through host gestures; the processor records each gesture as one
    undo step.

    The component covers the whole screen area but paints and takes the mouse only inside its
    panel, so the screen around the panel stays visible and usable. The editor sets `getFinish`
    and `onLayout`. Message thread only. */
class TarvoPlate : public juce::Component
{
public:
    /** Builds every control on `processor`'s parameters; the processor must outlive the plate. */
    explicit TarvoPlate (TarvoProcessor& processor);
    ~TarvoPlate() override;

    /** The finish of the plate and its selectors; Purple while empty. */
    std::function<varnel::tessel::Finish()> getFinish;
    /** Runs at the end of every layout (the editor recomputes the screen's cut-outs from the panel). */
    std::function<void()> onLayout;

    /** The finish from `getFinish`, Purple without one. */
    varnel::tessel::Finish finish() const;

    /** The user picked Dither segment `index` (0 OFF, 1 24, 2 16, 3 NS): Dither and Noise Shaping
        change as one undo step, each parameter written only when its value changes. */
    void ditherSegmentChosen (int index);

    /** Shows the parameters' Dither state in the segments, without running their change hook:
        the Dither choice, or NS for 16-bit with noise shaping on. */
    void refreshDitherSegment();

    /** The panel in plate coordinates; empty until the first layout. */
    juce::Rectangle<int> getPanel() const noexcept { return panel; }

    /** The controls, for the editor's focus order and for tests. */
    CompactDropdown& getStyleDropdown() noexcept { return styleDropdown; }
    CompactDropdown& getTruePeakDropdown() noexcept { return truePeakDropdown; }
    varnel::Knob& getGainKnob() noexcept { return gainKnob; }
    varnel::Knob& getCeilingKnob() noexcept { return ceilingKnob; }
    varnel::Knob& getReleaseKnob() noexcept { return releaseKnob; }
    varnel::Knob& getLookaheadKnob() noexcept { return lookaheadKnob; }
    varnel::Knob& getLinkKnob() noexcept { return linkKnob; }
    CompactSegments& getDitherSegments() noexcept { return ditherSegments; }
    /** The cached plate image and what it was rendered for. */
    const varnel::tessel::PlateCache& getPlateCache() const noexcept { return plateCache; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** True only inside the panel: clicks elsewhere reach the screen below. */
    bool hitTest (int x, int y) override;

    /** Seed of the plate's surface texture. */
    static constexpr int textureSeed = 23;
    /** The panel in design units (0.8 px each) and its distance from the next panel in a row. */
    static constexpr float panelWidthUnits = 670.0f;
    static constexpr float panelHeightUnits = 166.0f;
    static constexpr float panelGapUnits = 18.0f;

private:
    std::vector<juce::Component*> controlsInOrder();

    juce::Rectangle<int> panel;

    CompactDropdown styleDropdown;
    CompactDropdown truePeakDropdown;
    varnel::Knob gainKnob;
    varnel::Knob ceilingKnob;
    varnel::Knob releaseKnob;
    varnel::Knob lookaheadKnob;
    varnel::Knob linkKnob;
    CompactSegments ditherSegments;
    varnel::AutoReleaseLink releaseLink;
    varnel::tessel::ChoiceAttachment styleAttachment;
    varnel::tessel::ChoiceAttachment truePeakAttachment;
    juce::ParameterAttachment ditherAttachment;
    juce::ParameterAttachment noiseShapingAttachment;
    juce::AudioParameterChoice& ditherParameter;
    juce::AudioParameterBool& noiseShapingParameter;
    TarvoProcessor& processor;
    varnel::tessel::PlateCache plateCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvoPlate)
};

/** A row of panels, one per width in `widths` (design units), `height` design units high and `gap`
    design units apart, centred horizontally in `area` with their bottom edges 24 px above its
    bottom; in pixels, each value rounded to the nearest integer. */
std::vector<juce::Rectangle<int>> layoutPanelRow (juce::Rectangle<int> area, std::vector<float> widths, float height,
                                                  float gap);
} // namespace tarvo
