// A VST3 host on Linux builds the plug-in's view on its own thread, holding the message manager's
// lock, while the plug-in runs its message loop on another thread. Parameter attachments then
// answer their first update only later, through a posted message: the editor must still open
// showing the instance's values, not sweep to them from the ranges' minimums.
#include "product/editor/TarvoEditor.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct Shown
{
    float gain = 0, release = 0, link = 0, gainAnimated = 0, ceilingDb = 0;
    int ditherSegment = -1;
    bool bypassOn = false;
    float bypassAmount = 0;
    juce::String styleHelp;
};

/** Builds the editor on a thread of its own under the message manager's lock, as such a host
    does, and reads what it shows before any posted message could have run. */
Shown buildOffTheMessageThread (tarvo::TarvoProcessor& processor)
{
    Shown shown;
    std::atomic<bool> done { false };
    std::thread host (
        [&]
        {
        {
            const juce::MessageManagerLock lock;
            std::unique_ptr<tarvo::TarvoEditor> editor (dynamic_cast<tarvo::TarvoEditor*> (processor.createEditor()));
            auto& plate = editor->getPlate();
            shown.gain = plate.getGainKnob().getNormalisedValue();
            shown.gainAnimated = plate.getGainKnob().getValueAnimation().current;
            shown.release = plate.getReleaseKnob().getNormalisedValue();
            shown.link = plate.getLinkKnob().getNormalisedValue();
            shown.ditherSegment = plate.getDitherSegments().getSelectedIndex();
            shown.styleHelp = plate.getStyleDropdown().getDescription();
            shown.ceilingDb = editor->getScreen().getCeilingDb();
            shown.bypassOn = editor->bypassChip.on;
            shown.bypassAmount = editor->bypassChip.onAnim.current;
            processor.editorBeingDeleted (editor.get());
        }
        done = true;
    });

    EXPECT_TRUE (halvex::test::pumpMessagesUntil ([&] { return done.load(); }));
    host.join();
    return shown;
}

float normalised (const juce::RangedAudioParameter& p)
{
    return p.convertTo0to1 (p.convertFrom0to1 (((const juce::AudioProcessorParameter&) p).getValue()));
}

void setPlain (juce::RangedAudioParameter& p, float plain) { p.setValueNotifyingHost (p.convertTo0to1 (plain)); }
} // namespace

TEST (TarvoEditorOffThread, OpensShowingTheInstancesValues)
{
    halvex::test::ScopedPalette palette;
    tarvo::TarvoProcessor processor;
    setPlain (*processor.gain, 21.6f);
    setPlain (*processor.release, 300.0f);
    setPlain (*processor.link, 40.0f);
    setPlain (*processor.ceiling, -6.0f);
    setPlain (*processor.dither, 2.0f); // 16-bit with noise shaping: the "NS" segment
    processor.noiseShaping->setValueNotifyingHost (1.0f);
    setPlain (*processor.style, 2.0f);
    processor.bypassParameter->setValueNotifyingHost (1.0f);

    const auto shown = buildOffTheMessageThread (processor);

    EXPECT_FLOAT_EQ (shown.gain, normalised (*processor.gain));
    EXPECT_FLOAT_EQ (shown.gainAnimated, normalised (*processor.gain)) << "no sweep in from the minimum";
    EXPECT_FLOAT_EQ (shown.release, normalised (*processor.release));
    EXPECT_FLOAT_EQ (shown.link, normalised (*processor.link));
    EXPECT_FLOAT_EQ (shown.ceilingDb, -6.0f);
    EXPECT_EQ (shown.ditherSegment, 3);
    EXPECT_EQ (shown.styleHelp, "Style Loud: soft clipper into the limiter");
    EXPECT_TRUE (shown.bypassOn);
    EXPECT_FLOAT_EQ (shown.bypassAmount, 1.0f);
}
