// Pictures of the output strip for a developer to look at, written to build/<preset>/tests/pictures:
// at rest, with signal, while clipping and with hosted knobs, in both finishes.
#include "framework/ui/Knob.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/OutputStrip.h"
#include "framework/ui/tessel/SegmentSwitch.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/PictureChecks.h"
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

        // In strip coordinates: the lower part of the left bar, the left clip lamp, the readout.
        const auto in = [&] (OutputStrip& strip, juce::Rectangle<int> r)
        { return ((r + strip.getPosition()).toFloat() * pictureScale).toNearestInt(); };
        const juce::Rectangle<int> lowerBar (34, 300, 8, 100), lamp (33, 64, 8, 10), readout (14, 32, 48, 20);
        const auto brightness = [&] (OutputStrip& strip, juce::Rectangle<int> r)
        { return halvex::test::meanColour (image, in (strip, r)).getBrightness(); };
        const auto redPixels = [&] (OutputStrip& strip, juce::Rectangle<int> r)
        {
            int red = 0;
            const auto area = in (strip, r);
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    red += image.getPixelAt (x, y).getRed() > image.getPixelAt (x, y).getGreen() + 80 ? 1 : 0;
            return red;
        };

        // At rest the bars are dark; with signal and clipping they are lit. Only the clipping
        // strip lights its lamps and shows its number in red.
        EXPECT_LT (brightness (row.rest, lowerBar), 0.25f);
        EXPECT_GT (brightness (row.signal, lowerBar), 0.6f);
        EXPECT_GT (brightness (row.clipping, lowerBar), 0.6f);
        EXPECT_GT (redPixels (row.clipping, lamp), 10);
        EXPECT_EQ (redPixels (row.rest, lamp), 0);
        EXPECT_EQ (redPixels (row.signal, lamp), 0);
        EXPECT_GT (redPixels (row.clipping, readout), 20);
        EXPECT_EQ (redPixels (row.signal, readout), 0);

        // The readout, lamps and the top of the bars up close.
        const auto closeUp =
            row.clipping.createComponentSnapshot ({ 0, 0, stripWidth, 120 }, true, 2.0f * pictureScale);
        EXPECT_TRUE (halvex::test::writePicture (closeUp, "tessel_output_strip_clipping_top_" + name));
    }
}
