#pragma once

#include "framework/processor/Decibels.h"
#include "framework/processor/LevelMeterSource.h"
#include "framework/ui/FrameStep.h"
#include "framework/ui/tessel/Finish.h"
#include "framework/ui/tessel/PlateCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace varnel::tessel
{
/** The black glass output meter: a narrow column on its own plate with a caption, a peak readout
    in a glass well, two clip lamps and a two-channel sample-peak meter with hold markers; hosted
    knobs, when there are any, stack at its foot.

    Once per display frame update() takes the level source's fields with atomic exchanges against
    0 and runs the ballistics: instant rise, a fall of 15 dB per second, holds that stay 1.5 s after
    their last rise, clip lamps that latch from -0.001 dB until the strip is clicked. The readout
    shows the highest level since the last click, or, with a peak source, that source's value. A
    click with any button resets holds, lamps and readout and runs the reset hook.

    Message thread only; the level source is filled by the audio thread.
*/
class OutputStrip : public juce::Component
{
public:
    /** Ballistics of one channel, levels in dB. */
    struct Channel
    {
        float bar = silenceDb;  ///< the bar's level
        float hold = silenceDb; ///< the hold marker's level
        double holdTime = 0.0;  ///< strip clock (s) when the hold was last set
        bool clip = false;      ///< the clip lamp; latched until a click
    };

    static constexpr float silenceDb = floorDb;       ///< no level, and the floor of every level
    static constexpr float fallDbPerSecond = 15.0f;   ///< how fast a bar falls without new highs
    static constexpr double holdSeconds = 1.5;        ///< how long a hold stays after its last rise
    static constexpr float clipThresholdDb = -0.001f; ///< a peak at or above this lights the lamp
    static constexpr float readoutFloorDb = -100.0f;  ///< at or below, the readout shows "-"
    static constexpr float lowestShownDb = -60.0f;    ///< the foot of the meter scale
    static constexpr int plateSeed = 37;              ///< the strip's own plate texture

    /** The default help text, replaced by products that show a number of their own. */
    static constexpr const char* defaultHelp = "Output: peak meter. Click it to reset the peak and the clip lamps";

    /** Builds the strip on `source` (not owned, must outlive the strip), hosting `knobs` (not
        owned; any components, knobs as a rule) as visible children stacked at its foot, with `label` as the caption. Sets the
        default help text. Allocates. */
    OutputStrip (LevelMeterSource& source, std::vector<juce::Component*> knobs, const juce::String& label);
    ~OutputStrip() override;

    /** The plate finish, asked at every paint; empty means Purple. */
    std::function<Finish()> getFinish;

    /** Replaces the readout's number source (dB, asked every frame) and the reset hook (run once
        per click). Either may be empty: without a number source the readout shows the highest
        sample peak since the last click. Both run on the message thread. */
    void setPeakSource (std::function<float()> peak, std::function<void()> reset);

    /** Places `component` (not owned; null removes it) under the hosted knob at `knobIndex`, moving
        the knobs above it up to make room, and lays the strip out again. */
    void setExtra (juce::Component* component, int knobIndex);

    /** The per-frame step at time `nowSeconds`: takes the source's levels, advances the ballistics
        by the frame step (1/60 s on the first frame, 0 backwards, at most 0.1 s) and repaints the
        parts of the meter column whose drawing changed. Allocates nothing of its own. */
    void update (double nowSeconds);

    /** The y position (pixels) of a level in dB: 0 dB 4.8 px below the well's top, -24 dB at 62 %
        of the usable height, -60 dB (and anything below) 4.8 px above its bottom. */
    float dbToY (float dB) const noexcept;

    /** The scale marks (dB below 0, unsigned) for a bar well of the given height in pixels: ten on a
        tall well, eight on a middle one, five on a short one. */
    static std::vector<int> scaleMarks (float wellHeight);

    /** The readout's text for a level: one decimal with the minus sign U+2212, or "-" at or below -100 dB. */
    static juce::String readoutText (float levelDb);

    /** The readout's colour: clip red at or above -0.001 dB, else pearl. */
    static juce::Colour readoutColour (float levelDb);

    const Channel& getChannel (int index) const noexcept { return channels[(size_t) index]; }
    /** The level the readout shows, in dB. */
    float getShownMax() const noexcept { return shownMax; }
    /** Seconds of frame steps since construction. */
    double getClock() const noexcept { return clock; }
    juce::Rectangle<float> getMeterArea() const noexcept { return meterArea; }
    juce::Rectangle<float> getReadoutArea() const noexcept { return readoutArea; }
    /** The meter column from the top with the readout: what update() may repaint parts of. */
    juce::Rectangle<int> getColumnArea() const noexcept;

    /** The layer that changes only with the size, scale, finish and skin: the plate, caption shade
        and caption, both wells, the unlit lamps, the scale marks, the empty bar tracks and the
        channel captions. paint() draws it from an image kept at the device scale. */
    void paintStaticLayer (juce::Graphics& g, Finish finish);

    /** Resets holds, lamps and the readout and runs the reset hook; any mouse button. */
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** What the column shows, so that a frame repaints only when it changes. */
    struct Shown
    {
        std::array<float, 2> bar {}, hold {};
        std::array<bool, 2> clip {};
        float readout = silenceDb;

        bool operator== (const Shown& other) const noexcept;
    };

    /** What the static layer image was rendered for. */
    struct StaticKey
    {
        int width = 0, height = 0;
        float scale = 0.0f;       ///< device pixels per pixel
        juce::Point<float> phase; ///< sub-pixel offset of the strip's origin on the device
        int finish = -1, skin = -1;

        bool matches (const StaticKey& other) const noexcept;
    };

    Shown shownNow() const noexcept;
    /** Repaints what differs between two frames: the rows between a bar's or hold's old and new
        places, a lamp that changed and the readout. */
    void repaintChanges (const Shown& before, const Shown& after);
    void reset();
    /** Blits the static layer, rendering it (and the lit bars) first when its key changed.
        Returns false when the context has no usable scale and the layer was drawn directly. */
    bool drawStaticLayer (juce::Graphics& g, Finish finish);
    /** Fills both channels' bars over the whole scale, colours at `alpha` under the gloss at
        `glossOpacity`: faint, the empty tracks; whole, the image the lit bars are cut from. */
    void paintFullBars (juce::Graphics& g, float alpha, float glossOpacity) const;
    /** The bars, their top lines and the holds; the bars cut from the lit-bar image when `cached`. */
    void paintBars (juce::Graphics& g, bool cached);
    /** The bar colours over the scale from -60 to 0 dB at x, alphas multiplied by `alpha`. */
    juce::ColourGradient barGradient (float x, float alpha) const;
    /** Fills `bar` with the bar colours at `alpha` under the gloss at `glossOpacity`. */
    void fillBar (juce::Graphics& g, juce::Rectangle<float> bar, float alpha, float glossOpacity) const;

    static void drawClipLamp (juce::Graphics& g, juce::Point<float> centre, float radius);
    static void drawLamp (juce::Graphics& g, juce::Point<float> centre, bool lit, float radius);

    LevelMeterSource& source;
    std::vector<juce::Component*> knobs;
    juce::String label;
    juce::Component* extra = nullptr;
    std::int32_t extraIndex = -1;
    std::function<float()> peakSource;
    std::function<void()> onReset;
    std::array<Channel, 2> channels {};
    float shownMax = silenceDb;
    double clock = 0.0;
    juce::Rectangle<float> meterArea;
    juce::Rectangle<float> readoutArea;
    PlateCache plate;
    juce::Image staticLayer;            ///< paintStaticLayer at the device scale; invalid until painted
    juce::Image litBars;                ///< paintFullBars on the same pixel grid
    juce::AffineTransform layerToLocal; ///< from those images' pixels to the strip's coordinates
    StaticKey staticKey;
    FrameStep frameStep;
    FrameCallback frameCallback;
    Shown lastShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputStrip)
};
} // namespace varnel::tessel
