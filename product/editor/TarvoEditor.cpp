/*
 * Puts the limiter's window together: the screen and the plate get the same bounds with the plate
 * in front, and the strip stands in a column at their right. The parts talk through callbacks set
 * in the constructor: a new plate layout becomes the screen's cutouts, and the plate and the strip
 * fetch the finish from the parameter state when they need it. A true-peak reset reaches the
 * loudness meter as an atomic flag.
 */
#include "product/editor/TarvoEditor.h"

#include "framework/ui/Help.h"
#include "product/engine/TarvoProcessor.h"

namespace tarvo
{
namespace
{
    constexpr int designWidth = 820;
    constexpr int designHeight = 600;
    constexpr int narrowPanelWidth = 120;
    constexpr int narrowPanelCorner = 10;
    constexpr int widePanelCorner = 15;

    const char* const stripHelp = "Output: bars = sample peak, number = highest true peak in dBTP (4x oversampled), "
                                  "held. Click to reset";
    // What the settings menu holds with the limiter's extras (the limiter forces its skin).
    const char* const settingsHelp = "Settings: interface size, plate colour, loudness line and default preset";
} // namespace

varnel::tessel::Finish readFinish (const juce::ValueTree& state) { return varnel::tessel::finishFromState (state); }

void addPanelCutout (juce::RectangleList<int>& list, juce::Rectangle<int> panel)
{
    const auto r = panel.getWidth() < narrowPanelWidth ? narrowPanelCorner : widePanelCorner;
    // This rectangle loses r at the left and right, the next one at the top and bottom, so just
    // the four r x r corner squares stay out. A 100 x 60 panel at (0, 0) has r = 10 and gives (10,
    // 0, 80, 60) and (0, 10, 100, 40).
    list.add ({ panel.getX() + r, panel.getY(), juce::jmax (0, panel.getWidth() - 2 * r),
                juce::jmax (0, panel.getHeight()) });
    list.add ({ panel.getX(), panel.getY() + r, juce::jmax (0, panel.getWidth()),
                juce::jmax (0, panel.getHeight() - 2 * r) });
}

varnel::Accent TarvoEditor::accentColours()
{
    return { juce::Colour (0xFFFF5C5C), juce::Colour (0xFFD61F69), juce::Colour (0xFFE8423F),
             juce::Colour (0xFFE2A8B0) };
}

TarvoEditor::TarvoEditor (TarvoProcessor& processorToEdit)
    : varnel::VarnelEditor (processorToEdit, "Tarvo", accentColours(), designWidth, designHeight),
      limiter (processorToEdit), screen (processorToEdit), plate (processorToEdit),
      strip (processorToEdit.outputMeter, {}, "True Peak")
{
    // Index -1 puts each child in front of those added before it, so the plate lies over the
    // screen.
    for (auto* child : { (juce::Component*) &screen, (juce::Component*) &plate, (juce::Component*) &strip })
        content.addAndMakeVisible (child, -1);

    strip.setPeakSource ([this] { return heldTruePeak(); }, [this] { resetTruePeak(); });
    varnel::setHelp (strip, stripHelp);

    plate.getFinish = [this] { return currentFinish(); };
    strip.getFinish = [this] { return currentFinish(); };
    plate.onLayout = [this] { updateScreenCutouts(); };
    header.settingsMenuExtras = [this] (juce::PopupMenu& menu) { addSettingsMenuItems (menu); };
    varnel::setHelp (header.settingsButton, settingsHelp);

    finishSetup();
}

TarvoEditor::~TarvoEditor() = default;

void TarvoEditor::layoutContent (juce::Rectangle<int> area)
{
    const auto column = juce::jmin (columnWidth, area.getWidth());
    const auto left = area.withWidth (area.getWidth() - column);
    // The screen moves first: plate.setBounds() can reach updateScreenCutouts() through onLayout,
    // and that needs the screen's new position.
    screen.setBounds (left);
    plate.setBounds (left);
    // In an area 820 wide at x = 0 the strip starts at 820 - 88 + 6 = 738 and is 76 wide.
    strip.setBounds (area.getX() + area.getWidth() - column + stripInsetX, area.getY() + stripInsetY,
                     juce::jmax (0, column - 2 * stripInsetX), juce::jmax (0, area.getHeight() - 2 * stripInsetY));
}

float TarvoEditor::heldTruePeak() const
{
    const auto& meter = limiter.loudnessMeter;
    if (meter.truePeakResetRequested.load() != 0)
        return LoudnessMeter::noMeasurement;

    return meter.truePeakMaxDb.load();
}

// Clicks repeated before the flag is taken leave it at 1 and count as one reset.
void TarvoEditor::resetTruePeak() { limiter.loudnessMeter.truePeakResetRequested.exchange (1); }

varnel::tessel::Finish TarvoEditor::currentFinish() const { return readFinish (limiter.parameters.state); }

void TarvoEditor::updateScreenCutouts()
{
    juce::RectangleList<int> panel;
    addPanelCutout (panel, plate.getPanel());
    // From the plate's coordinates to the screen's; with equal bounds the offset is (0, 0).
    panel.offsetAll (plate.getPosition() - screen.getPosition());

    juce::Array<juce::Rectangle<int>> cutouts;
    for (const auto& r : panel)
        cutouts.add (r);

    screen.setCutouts (cutouts); // repaints the screen
}

void TarvoEditor::addSettingsMenuItems (juce::PopupMenu& menu)
{
    // The editor can be deleted before a menu item is chosen; the pointer is then null and the
    // callbacks do nothing.
    juce::Component::SafePointer<TarvoEditor> safeThis (this);

    varnel::tessel::addFinishMenu (menu, limiter.parameters.state,
                                   [safeThis]
                                   {
        if (safeThis != nullptr)
            safeThis->content.repaint();
    });

    menu.addItem ("Short-term loudness line", true, screen.isLoudnessLineVisible(),
                  [safeThis]
                  {
        if (safeThis != nullptr)
            safeThis->screen.setLoudnessLineVisible (! safeThis->screen.isLoudnessLineVisible());
    });
}
} // namespace tarvo
