// Pictures of the output strip for a developer to look at, written to build/<preset>/tests/pictures:
// at rest, with signal, while clipping and with hosted knobs, in both finishes.
#include "framework/ui/Knob.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/OutputStrip.h"
#include "framework/ui/tessel/SegmentSwitch.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using varnel::tessel::Finish;
using varnel::tessel::OutputStrip;

constexpr float pictureScale = 2.0f;
constexpr int stripWidth = 76;
constexpr int stripHeight = 496;
constexpr int gap = 24;

void pushLevels (varnel::LevelMeterSource& source, double leftDb, double rightDb)
{
    juce::AudioBuffer<float> block (2, 32);
    block.clear();
    block.setSample (0, 3, (float) std::pow (10.0, leftDb / 20.0));
    block.setSample (1, 7, -(float) std::pow (10.0, rightDb / 20.0));
    source.push (block);
}

/** Four strips side by side on the editor's background: at rest, with signal (bars under their
    holds), clipping (lamps lit, red holds, a red true-peak number) and one hosting two knobs with a
    switch under the first. */
struct Row : juce::Component
{
    tarvo::TarvoProcessor processor;
    varnel::Knob gain { param (tarvo::ids::gain), &processor.undoManager, "Gain", varnel::Knob::Style::fromMinimum };
    varnel::Knob ceiling { param (tarvo::ids::ceiling), &processor.undoManager, "Ceiling",
                           varnel::Knob::Style::fromMinimum };
    varnel::tessel::SegmentSwitch offOn { { "OFF", "ON" }, "Auto" };

    std::array<varnel::LevelMeterSource, 4> sources;
    OutputStrip rest { sources[0], {}, "True Peak" };
    OutputStrip signal { sources[1], {}, "True Peak" };
    OutputStrip clipping { sources[2], {}, "True Peak" };
    OutputStrip hosting { sources[3], { &gain, &ceiling }, "Output" };

    explicit Row (Finish finish)
    {
        setSize (4 * stripWidth + 5 * gap, stripHeight + 2 * gap);
        offOn.getFinish = [finish] { return finish; };
        offOn.setIndexWithoutNotification (1);
        hosting.setExtra (&offOn, 0);

        int x = gap;
        for (auto* strip : { &rest, &signal, &clipping, &hosting })
        {
            strip->getFinish = [finish] { return finish; };
            addAndMakeVisible (strip);
            strip->setBounds (x, gap, stripWidth, stripHeight);
            x += stripWidth + gap;
        }

        // Frames at 60 Hz: levels arrive, then the bars fall for a while under their holds.
        double now = 1.0;
        const auto run = [&now] (OutputStrip& strip, double seconds)
        {
            for (int i = 0; i < (int) std::lround (seconds * 60.0); ++i)
                strip.update (now += 1.0 / 60.0);
        };

        pushLevels (sources[1], -3.2, -5.1);
        run (signal, 0.1);
        pushLevels (sources[1], -9.0, -14.0);
        run (signal, 0.3);

        clipping.setPeakSource ([] { return 0.4f; }, {});
        pushLevels (sources[2], 0.3, 0.0);
        run (clipping, 0.25);

        pushLevels (sources[3], -1.5, -2.5);
        run (hosting, 0.2);
    }

    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }

    void paint (juce::Graphics& g) override { g.fillAll (varnel::tessel::glassBlack); }
};

class OutputStripPictures : public ::testing::Test
{
protected:
    halvex::test::ScopedPalette restore;

    OutputStripPictures()
    {
        varnel::Accent accent {};
        varnel::applySkin (varnel::Skin::blackGlass, accent);
    }
};
} // namespace

TEST_F (OutputStripPictures, RestSignalClippingAndKnobsInBothFinishes)
{
    for (const auto finish : { Finish::purple, Finish::black })
    {
        Row row (finish);
        ASSERT_TRUE (row.clipping.getChannel (0).clip);
        ASSERT_TRUE (row.clipping.getChannel (1).clip);

        const auto image = row.createComponentSnapshot (row.getLocalBounds(), true, pictureScale);
        const juce::String name = finish == Finish::purple ? "purple" : "black";
        EXPECT_TRUE (halvex::test::writePicture (image, "tessel_output_strip_" + name));

        // The readout, lamps and the top of the bars up close.
        const auto closeUp =
            row.clipping.createComponentSnapshot ({ 0, 0, stripWidth, 120 }, true, 2.0f * pictureScale);
        EXPECT_TRUE (halvex::test::writePicture (closeUp, "tessel_output_strip_clipping_top_" + name));
    }
}
