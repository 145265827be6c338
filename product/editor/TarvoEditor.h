#pragma once

#include "framework/ui/VarnelEditor.h"
#include "framework/ui/tessel/Finish.h"
#include "framework/ui/tessel/OutputStrip.h"
#include "product/editor/TarvoPlate.h"
#include "product/editor/screen/TarvoScreen.h"

namespace tarvo
{
class TarvoProcessor;

/** The plate finish stored in the instance state: "tesselFinish" 1 (or missing) is Purple, any
    other value Black. */
varnel::tessel::Finish readFinish (const juce::ValueTree& state);

/** Adds `panel` less its bevelled corners to `list`, as two rectangles; the corner inset is 10
    for panels under 120 px wide, else 15. */
void addPanelCutout (juce::RectangleList<int>& list, juce::Rectangle<int> panel);

/** The limiter's editor window, on the framework's editor shell: the meter screen, the control
    plate over its lower part and the true-peak output strip in a column at the right.
    Message thread only. */
class TarvoEditor : public varnel::VarnelEditor
{
public:
    /** The limiter's accent colours (the black glass skin shows its own). */
    static varnel::Accent accentColours();

    /** Called only by TarvoProcessor::createEditor (in the plug-in entry). */
    explicit TarvoEditor (TarvoProcessor& processor);
    ~TarvoEditor() override;

    void layoutContent (juce::Rectangle<int> area) override;

    /** The strip's number: the loudness meter's held true peak in dBTP; -120 while a reset
        that the audio thread has not taken yet is pending, so a reset shows at once. */
    float heldTruePeak() const;
    /** The strip's reset: asks the audio thread to restart the held true peak. */
    void resetTruePeak();
    /** The finish the plate and the strip draw, read from the state at every paint. */
    varnel::tessel::Finish currentFinish() const;
    /** Gives the screen the plate's panel, in the screen's coordinates, to leave out of its repaints. */
    void updateScreenCutouts();
    /** The settings-menu extras: the finish submenu and "Short-term loudness line". */
    void addSettingsMenuItems (juce::PopupMenu& menu);

    TarvoScreen& getScreen() noexcept { return screen; }
    TarvoPlate& getPlate() noexcept { return plate; }
    varnel::tessel::OutputStrip& getStrip() noexcept { return strip; }

    /** Width of the strip's column and the strip's insets in it, in content pixels. */
    static constexpr int columnWidth = 88;
    static constexpr int stripInsetX = 6;
    static constexpr int stripInsetY = 10;

private:
    TarvoProcessor& limiter;
    TarvoScreen screen;
    TarvoPlate plate;
    varnel::tessel::OutputStrip strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvoEditor)
};
} // namespace tarvo
