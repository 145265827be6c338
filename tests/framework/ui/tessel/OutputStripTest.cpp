// The output strip: its scale and layout, the ballistics driven by synthetic frame times, the
// readout, the click reset, what a paint draws (read back through a recording context), and the
// strip on a real limiter processor.
#include "framework/ui/Help.h"
#include "framework/ui/Knob.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/OutputStrip.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/RecordingContext.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/ScopedPalette.h"
#include "tests/support/SinePlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using varnel::tessel::OutputStrip;

constexpr int stripWidth = 76;
constexpr int stripHeight = 496;
constexpr double frameSeconds = 1.0 / 60.0;
constexpr float levelTolerance = 1.0e-3f;

const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

float amplitudeOf (double dB) { return (float) std::pow (10.0, dB / 20.0); }

/** A block of `channels` whose largest magnitude is the level given for each channel. */
void pushLevels (varnel::LevelMeterSource& source, std::initializer_list<double> levelsDb)
{
    juce::AudioBuffer<float> block ((int) levelsDb.size(), 64);
    block.clear();
    int ch = 0;
    for (const auto dB : levelsDb)
    {
        block.setSample (ch, 10, amplitudeOf (dB) * 0.5f);
        block.setSample (ch++, 20, -amplitudeOf (dB));
    }
    source.push (block);
}

juce::MouseEvent pressWith (juce::Component& component, juce::ModifierKeys::Flags button)
{
    return halvex::test::mouseEventAt (component, { 40.0f, 200.0f }, juce::ModifierKeys (button));
}

struct OutputStripTest : ::testing::Test
{
    halvex::test::ScopedPalette restore;
    varnel::LevelMeterSource source;
    OutputStrip strip { source, {}, "True Peak" };
    double now = 100.0;

    OutputStripTest()
    {
        varnel::Accent accent {};
        varnel::applySkin (varnel::Skin::blackGlass, accent);
        strip.setSize (stripWidth, stripHeight);
        strip.update (now); // the first frame: the clock starts at 1/60 s
    }

    void frame (double seconds = frameSeconds)
    {
        now += seconds;
        strip.update (now);
    }

    /** Frames of `seconds` each until `total` seconds have passed. */
    void frames (double total, double seconds)
    {
        for (int i = 0; i < (int) std::lround (total / seconds); ++i)
            frame (seconds);
    }

    const OutputStrip::Channel& left() const { return strip.getChannel (0); }
    const OutputStrip::Channel& right() const { return strip.getChannel (1); }
};
} // namespace

//==============================================================================
TEST_F (OutputStripTest, TheScalePutsZeroMinus24AndMinus60WhereTheWellAsks)
{
    EXPECT_NEAR (strip.dbToY (0.0f), 88.0f, levelTolerance);
    EXPECT_NEAR (strip.dbToY (-24.0f), 318.144f, levelTolerance);
    EXPECT_NEAR (strip.dbToY (-60.0f), 459.2f, levelTolerance);

    // Nothing is drawn outside the scale: levels beyond either end sit at that end.
    EXPECT_NEAR (strip.dbToY (-90.0f), 459.2f, levelTolerance);
    EXPECT_NEAR (strip.dbToY (6.0f), 88.0f, levelTolerance);
}

TEST_F (OutputStripTest, TheWellsAndTheRepaintedColumnSitWhereTheLayoutPutsThem)
{
    const auto readout = strip.getReadoutArea();
    EXPECT_NEAR (readout.getX(), 11.6f, levelTolerance);
    EXPECT_NEAR (readout.getY(), 32.8f, levelTolerance);
    EXPECT_NEAR (readout.getWidth(), 52.8f, levelTolerance);
    EXPECT_NEAR (readout.getHeight(), 20.8f, levelTolerance);

    const auto meter = strip.getMeterArea();
    EXPECT_NEAR (meter.getX(), 25.6f, levelTolerance);
    EXPECT_NEAR (meter.getY(), 83.2f, levelTolerance);
    EXPECT_NEAR (meter.getWidth(), 44.0f, levelTolerance);
    EXPECT_NEAR (meter.getHeight(), 380.8f, levelTolerance);

    // A frame repaints the readout and the bars with 4 px around them, not the whole strip.
    const auto column = strip.getColumnArea();
    EXPECT_TRUE (column.toFloat().contains (readout));
    EXPECT_TRUE (column.toFloat().contains (meter.expanded (4.0f).withTop (0.0f)));
    EXPECT_EQ (column, juce::Rectangle<int> (11, 0, 63, 468));
}

TEST_F (OutputStripTest, AFrameRepaintsOnlyWhereABarOrHoldMovedAndTheReadoutWhenItsNumberChanged)
{
    pushLevels (source, { -10.0, -20.0 });
    frame();
    strip.setVisible (true); // only a visible component passes its repaints on
    auto& recorder = halvex::test::RepaintRecorder::install (strip);

    // Falling bars under their holds: a few rows at each bar's top, nothing else.
    frame();
    ASSERT_EQ (recorder.areas.size(), 2u);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const auto area = recorder.areas[ch];
        const auto top = strip.dbToY (strip.getChannel ((int) ch).bar);
        EXPECT_TRUE (area.toFloat().contains (juce::Rectangle<float> (30.4f + 20.0f * (float) ch, top, 14.4f, 1.0f)))
            << area.toString();
        EXPECT_LT (area.getHeight(), 12) << area.toString();
        EXPECT_LE (area.getWidth(), 20) << area.toString();
    }

    // A new highest peak: the left bar and its hold jump, the readout changes, the right bar falls.
    recorder.areas.clear();
    pushLevels (source, { -3.0, -120.0 });
    frame();
    const auto readout = strip.getReadoutArea();
    EXPECT_EQ (std::count_if (recorder.areas.begin(), recorder.areas.end(),
                              [&] (auto a) { return a.toFloat().contains (readout); }),
               1);
    for (const auto& area : recorder.areas)
        EXPECT_TRUE (area.toFloat().contains (readout) || area.getWidth() <= 20) << area.toString();

    // Nothing moves once everything has fallen and the holds have dropped: no repaint at all.
    frames (6.0, 0.1);
    recorder.areas.clear();
    frame();
    EXPECT_TRUE (recorder.areas.empty());
}

TEST_F (OutputStripTest, ATallWellCarriesTenMarksAndShorterOnesFewer)
{
    EXPECT_EQ (OutputStrip::scaleMarks (strip.getMeterArea().getHeight()),
               (std::vector<int> { 0, 3, 6, 9, 12, 18, 24, 36, 48, 60 }));

    struct Case
    {
        int height;
        std::vector<int> marks;
    };
    for (const auto& c : { Case { 340, { 0, 3, 6, 12, 18, 24, 36, 60 } }, Case { 300, { 0, 6, 12, 24, 60 } } })
    {
        strip.setSize (stripWidth, c.height);
        EXPECT_EQ (OutputStrip::scaleMarks (strip.getMeterArea().getHeight()), c.marks) << c.height;
    }
}

TEST_F (OutputStripTest, HostedKnobsStackAtTheFootWithTheExtraUnderItsKnob)
{
    tarvo::TarvoProcessor processor;
    const auto makeKnob = [&processor] (const char* id)
    {
        auto& parameter = *processor.parameters.getParameter (id);
        return std::make_unique<varnel::Knob> (parameter, &processor.undoManager, parameter.getName (64),
                                               varnel::Knob::Style::fromMinimum);
    };
    auto gain = makeKnob (tarvo::ids::gain);
    auto ceiling = makeKnob (tarvo::ids::ceiling);

    {
        OutputStrip one (source, { gain.get() }, "Out");
        one.setSize (stripWidth, stripHeight);
        EXPECT_EQ (gain->getParentComponent(), &one);
        EXPECT_TRUE (gain->isVisible());
        EXPECT_EQ (gain->getBounds(), juce::Rectangle<int> (8, 396, 60, 86));
        EXPECT_NEAR (one.getMeterArea().getHeight(), 276.0f, levelTolerance);
    }

    OutputStrip two (source, { gain.get(), ceiling.get() }, "Out");
    juce::Component extra;
    two.setExtra (&extra, 0);
    two.setSize (stripWidth, stripHeight);

    EXPECT_EQ (ceiling->getBounds(), juce::Rectangle<int> (8, 396, 60, 86));
    EXPECT_EQ (gain->getBounds(), juce::Rectangle<int> (8, 262, 60, 86));
    EXPECT_EQ (extra.getParentComponent(), &two);
    EXPECT_EQ (extra.getBounds(), juce::Rectangle<int> (12, 358, 51, 22));
    EXPECT_NEAR (two.getMeterArea().getHeight(), 142.4f, levelTolerance);

    // The extra fits between its knob and the next, and the bars end above the first knob.
    EXPECT_LE (gain->getBottom(), extra.getY());
    EXPECT_LE (extra.getBottom(), ceiling->getY());
    EXPECT_LT (two.getMeterArea().getBottom() + 14.4f, (float) gain->getY());

    // An extra with no knob to go under is not placed.
    juce::Component stray;
    two.setExtra (&stray, 5);
    EXPECT_EQ (stray.getParentComponent(), nullptr);
    EXPECT_EQ (extra.getParentComponent(), nullptr);
    EXPECT_NEAR (two.getMeterArea().getHeight(), 142.4f + 32.0f, levelTolerance);
}

TEST_F (OutputStripTest, TheStripCarriesItsHelpText)
{
    EXPECT_EQ (varnel::findHelp (&strip), "Output: peak meter. Click it to reset the peak and the clip lamps");
    EXPECT_EQ (strip.getDescription(), "Output: peak meter. Click it to reset the peak and the clip lamps");
}

//==============================================================================
TEST_F (OutputStripTest, BarsRiseAtOnceAndFallFifteenDecibelsPerSecond)
{
    pushLevels (source, { -6.0, -20.0 });
    frame();
    EXPECT_NEAR (left().bar, -6.0f, levelTolerance);
    EXPECT_NEAR (right().bar, -20.0f, levelTolerance);

    frame (0.1);
    EXPECT_NEAR (left().bar, -7.5f, levelTolerance);
    EXPECT_NEAR (right().bar, -21.5f, levelTolerance);

    frames (0.3, 0.1);
    EXPECT_NEAR (left().bar, -12.0f, levelTolerance);

    // A quieter block doesn't stop the fall; a louder one lifts the bar at once.
    pushLevels (source, { -30.0, -10.0 });
    frame (0.1);
    EXPECT_NEAR (left().bar, -13.5f, levelTolerance);
    EXPECT_NEAR (right().bar, -10.0f, levelTolerance);

    // Without audio the bars fall to silence and stay there.
    frames (10.0, 0.1);
    EXPECT_EQ (left().bar, OutputStrip::silenceDb);
    EXPECT_EQ (right().bar, OutputStrip::silenceDb);
}

TEST_F (OutputStripTest, AFrameStepIsAtMostATenthOfASecondAndNothingWhenTimeRunsBackwards)
{
    struct Case
    {
        double gap;
        float fallDb;
    };
    for (const auto& c : { Case { 5.0, 1.5f }, Case { 0.1, 1.5f }, Case { 0.05, 0.75f }, Case { -3.0, 0.0f } })
    {
        pushLevels (source, { 0.0, 0.0 });
        frame();
        const auto clockBefore = strip.getClock();

        frame (c.gap);
        EXPECT_NEAR (left().bar, -c.fallDb, levelTolerance) << c.gap;
        EXPECT_NEAR (strip.getClock() - clockBefore, c.fallDb / 15.0f, 1.0e-6) << c.gap;
    }
}

TEST_F (OutputStripTest, AHoldStaysOneAndAHalfSecondsAfterItsLastRiseThenDropsToTheBar)
{
    pushLevels (source, { -3.0, -3.0 });
    frame (0.1);
    EXPECT_NEAR (left().hold, -3.0f, levelTolerance);

    frames (1.4, 0.1);
    EXPECT_NEAR (left().hold, -3.0f, levelTolerance);
    EXPECT_NEAR (left().bar, -24.0f, levelTolerance);

    frame (0.05);
    EXPECT_NEAR (left().hold, -3.0f, levelTolerance);
    frame (0.1);
    EXPECT_EQ (left().hold, left().bar);
    const auto dropped = left().hold;

    // A lower peak leaves the hold where it is; a higher one lifts it at once.
    pushLevels (source, { -40.0, -1.0 });
    frame (0.1);
    EXPECT_EQ (left().hold, dropped);
    EXPECT_NEAR (right().hold, -1.0f, levelTolerance);
}

TEST_F (OutputStripTest, APeakFromMinusAThousandthOfADecibelUpLightsTheLampUntilAClick)
{
    struct Case
    {
        double levelDb;
        bool lights;
    };
    for (const auto& c : { Case { 3.0, true }, Case { 0.0, true }, Case { -0.0005, true }, Case { -0.00099, true },
                           Case { -0.002, false }, Case { -0.1, false }, Case { -12.0, false } })
    {
        varnel::LevelMeterSource levels;
        OutputStrip fresh (levels, {}, "Out");
        fresh.setSize (stripWidth, stripHeight);

        pushLevels (levels, { c.levelDb, -20.0 });
        fresh.update (1.0);
        EXPECT_EQ (fresh.getChannel (0).clip, c.lights) << c.levelDb;
        EXPECT_FALSE (fresh.getChannel (1).clip) << c.levelDb;

        // Latched through a long silence.
        for (int i = 1; i <= 100; ++i)
            fresh.update (1.0 + 0.1 * i);
        EXPECT_EQ (fresh.getChannel (0).clip, c.lights) << c.levelDb;

        fresh.mouseDown (pressWith (fresh, juce::ModifierKeys::leftButtonModifier));
        EXPECT_FALSE (fresh.getChannel (0).clip) << c.levelDb;
    }
}

TEST_F (OutputStripTest, AMonoSourceShowsTwoEqualBars)
{
    pushLevels (source, { 0.5 });
    frame();
    EXPECT_NEAR (left().bar, 0.5f, levelTolerance);
    EXPECT_EQ (left().bar, right().bar);
    EXPECT_EQ (left().hold, right().hold);
    EXPECT_TRUE (left().clip);
    EXPECT_TRUE (right().clip);
}

//==============================================================================
TEST_F (OutputStripTest, TheReadoutWritesOneDecimalWithATrueMinusSignAndADashForNothing)
{
    struct Case
    {
        float levelDb;
        juce::String text;
    };
    for (const auto& c : { Case { -3.04f, minus + "3.0" }, Case { -0.96f, minus + "1.0" }, Case { 0.0f, "0.0" },
                           Case { 2.5f, "2.5" }, Case { -99.9f, minus + "99.9" }, Case { -100.0f, "-" },
                           Case { -120.0f, "-" }, Case { std::nanf (""), "-" } })
        EXPECT_EQ (OutputStrip::readoutText (c.levelDb), c.text) << c.levelDb;

    EXPECT_EQ (OutputStrip::readoutColour (-0.001f), varnel::tessel::clipRed);
    EXPECT_EQ (OutputStrip::readoutColour (0.0f), varnel::tessel::clipRed);
    EXPECT_EQ (OutputStrip::readoutColour (-0.002f), varnel::tessel::pearlBright);
    EXPECT_EQ (OutputStrip::readoutColour (std::nanf ("")), varnel::tessel::pearlBright);
}

TEST_F (OutputStripTest, WithoutAPeakSourceTheReadoutHoldsTheHighestPeakSinceTheLastClick)
{
    EXPECT_EQ (strip.getShownMax(), OutputStrip::silenceDb);

    for (const auto& [level, shown] : { std::pair { -12.0, -12.0f }, { -20.0, -12.0f }, { -6.0, -6.0f } })
    {
        pushLevels (source, { level, -50.0 });
        frame();
        EXPECT_NEAR (strip.getShownMax(), shown, levelTolerance) << level;
    }

    // Long after the bars have fallen, the highest peak stays.
    frames (5.0, 0.1);
    EXPECT_NEAR (strip.getShownMax(), -6.0f, levelTolerance);

    strip.mouseDown (pressWith (strip, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (strip.getShownMax(), OutputStrip::silenceDb);
    EXPECT_EQ (OutputStrip::readoutText (strip.getShownMax()), "-");
}

TEST_F (OutputStripTest, WithAPeakSourceTheReadoutFollowsItEveryFrame)
{
    float productPeak = -3.0f;
    strip.setPeakSource ([&productPeak] { return productPeak; }, {});

    frame();
    EXPECT_EQ (strip.getShownMax(), -3.0f);

    // The strip's own peaks no longer count, and the source may fall.
    productPeak = -10.0f;
    pushLevels (source, { 0.0, 0.0 });
    frame();
    EXPECT_EQ (strip.getShownMax(), -10.0f);
    EXPECT_TRUE (left().clip);
}

TEST_F (OutputStripTest, AClickWithAnyButtonResetsHoldsLampsAndReadoutAndRunsTheResetOnce)
{
    for (const auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier,
                               juce::ModifierKeys::middleButtonModifier })
    {
        int resets = 0;
        strip.setPeakSource ({}, [&resets] { ++resets; });

        pushLevels (source, { 0.0, -2.0 });
        frame();
        frames (0.5, 0.1);
        ASSERT_TRUE (left().clip);
        ASSERT_NEAR (left().hold, 0.0f, levelTolerance);
        ASSERT_NEAR (left().bar, -7.5f, 0.3f);

        strip.mouseDown (pressWith (strip, button));
        EXPECT_EQ (resets, 1);
        EXPECT_FALSE (left().clip);
        EXPECT_EQ (left().hold, left().bar);
        EXPECT_EQ (right().hold, right().bar);
        EXPECT_EQ (strip.getShownMax(), OutputStrip::silenceDb);

        // The hold restarts its 1.5 s from the click.
        const auto heldAt = left().hold;
        frames (1.4, 0.1);
        EXPECT_EQ (left().hold, heldAt);
        EXPECT_EQ (resets, 1);
    }
}

//==============================================================================
namespace
{
using halvex::test::RecordingContext;

const juce::Colour markColour { 0xFFF2F2F5 };

/** The strip painted at twice its size into a recording context. */
struct Painted
{
    juce::Image image;
    RecordingContext context;

    /** The strip's paint, or only its static layer (which paint() blits from an image). */
    explicit Painted (OutputStrip& strip, bool staticLayerOnly = false)
        : image (juce::Image::ARGB, strip.getWidth() * 2, strip.getHeight() * 2, true), context (image)
    {
        juce::Graphics g (context);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        if (staticLayerOnly)
            strip.paintStaticLayer (g, varnel::tessel::Finish::purple);
        else
            strip.paint (g);
    }

    size_t shapesIn (juce::Colour colour) const { return context.shapesOf (colour).size(); }

    /** The shapes filled with a radial gradient that starts in this colour: the lamps' glows. */
    size_t glowsOf (juce::Colour colour) const
    {
        size_t count = 0;
        for (const auto& s : context.shapes)
            if (s.fill.isGradient() && s.fill.gradient->isRadial && s.fill.gradient->getColour (0) == colour)
                ++count;
        return count;
    }

    size_t glyphsIn (juce::Colour colour) const { return context.glyphsOf (colour).size(); }
};
} // namespace

TEST_F (OutputStripTest, AtRestTheStripDrawsItsTenMarksAndNoBarsLampsOrNumber)
{
    const Painted layer (strip, true);
    EXPECT_EQ (layer.shapesIn (markColour.withAlpha (0.35f)), 10u); // one tick per mark
    EXPECT_EQ (layer.glyphsIn (markColour.withAlpha (0.9f)), 1u);   // "0" is the brightest

    const Painted painted (strip);
    EXPECT_EQ (painted.shapesIn (juce::Colours::white.withAlpha (0.55f)), 0u);
    EXPECT_EQ (painted.shapesIn (varnel::tessel::clipRed), 0u);
    EXPECT_EQ (painted.glowsOf (varnel::tessel::clipRed.withAlpha (0.5f)), 0u);
    EXPECT_FALSE (painted.context.glyphsOf (varnel::tessel::pearlBright).empty()); // the readout's "-"
    EXPECT_TRUE (painted.context.glyphsOf (varnel::tessel::clipRed).empty());
}

TEST_F (OutputStripTest, AClippingStripLightsBothLampsAndDrawsRedHoldsAndARedNumber)
{
    pushLevels (source, { 0.0, 0.0 });
    frame();
    frames (0.5, 0.1);
    const Painted painted (strip);

    EXPECT_EQ (painted.glowsOf (varnel::tessel::clipRed.withAlpha (0.5f)), 2u);
    EXPECT_EQ (painted.shapesIn (varnel::tessel::clipRed), 2u);                // the two hold markers at 0 dB
    EXPECT_EQ (painted.shapesIn (juce::Colours::white.withAlpha (0.55f)), 2u); // the bars' top lines
    EXPECT_FALSE (painted.context.glyphsOf (varnel::tessel::clipRed).empty());
    EXPECT_TRUE (painted.context.glyphsOf (varnel::tessel::pearlBright).empty());
}

TEST_F (OutputStripTest, BelowMinus60TheBarsAndHoldsAreNotDrawn)
{
    pushLevels (source, { -61.0, -30.0 });
    frame();
    const Painted painted (strip);

    EXPECT_EQ (painted.shapesIn (juce::Colours::white.withAlpha (0.55f)), 1u);
    EXPECT_EQ (painted.shapesIn (juce::Colours::white.withAlpha (0.95f)), 1u);
}

namespace
{
/** The largest difference of any channel of any pixel in `area` (device pixels) of two images. */
int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int largest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(),
                                  p.getAlpha() - q.getAlpha() })
                largest = juce::jmax (largest, std::abs (d));
        }
    return largest;
}
} // namespace

TEST_F (OutputStripTest, RepaintingOnlyWhatEachFrameAsksForShowsWhatAWholePaintShows)
{
    strip.setVisible (true); // only a visible component passes its repaints on
    for (const auto scale : { 1.0f, 2.0f })
    {
        auto window = strip.createComponentSnapshot (strip.getLocalBounds(), true, scale);
        auto& recorder = halvex::test::RepaintRecorder::install (strip);

        const double levels[][2] = { { -6.0, -9.0 }, { -1.0, -30.0 }, { 0.0, -3.0 }, { -40.0, -12.0 } };
        for (int f = 0; f < 200; ++f)
        {
            if (f % 25 == 0)
                pushLevels (source, { levels[(f / 25) % 4][0], levels[(f / 25) % 4][1] });
            frame();

            // As a window does: clear what was asked for, then paint the strip there.
            juce::RectangleList<int> asked;
            for (const auto& area : recorder.areas)
                asked.add (area);
            recorder.areas.clear();
            for (const auto& area : asked)
                window.clear ((area.toFloat() * scale).getSmallestIntegerContainer());

            juce::Graphics g (window);
            g.addTransform (juce::AffineTransform::scale (scale));
            if (g.reduceClipRegion (asked))
                strip.paintEntireComponent (g, false);
        }

        const auto whole = strip.createComponentSnapshot (strip.getLocalBounds(), true, scale);
        // JUCE intersects an edge's coverage with a clip of several rectangles at 255/256: an
        // anti-aliased edge may come out one level darker than under a single rectangle.
        EXPECT_LE (largestDifference (window, whole, window.getBounds()), 1) << scale;
        strip.setCachedComponentImage (nullptr);
    }
}

TEST_F (OutputStripTest, TheCachedStaticLayerLandsOnTheSamePixelsAsDrawingItDirectly)
{
    // The strip's origin falls between device pixels: placed at (7, 3) in content at (4, 2) in a
    // window painted at 1.25, and in content that the window scales by 1.25 (as an editor scales its
    // content) painted at 1.2. The window's size times its scale is whole, so the snapshot scales
    // both ways alike; no phase is exactly half a pixel, where glyphs round either way by float noise.
    struct Case
    {
        float windowScale;
        float contentScale;
    };
    for (const auto& c : { Case { 1.25f, 1.0f }, Case { 1.2f, 1.25f } })
    {
        struct Window : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (varnel::tessel::glassBlack); }
        } window;
        juce::Component content;
        window.setSize (100, 640);
        window.addAndMakeVisible (content);
        content.setBounds (0, 0, 90, 510);
        content.setTransform (juce::AffineTransform::scale (c.contentScale).translated (4.0f, 2.0f));
        content.addAndMakeVisible (strip);
        strip.setTopLeftPosition (7, 3);

        const auto cached = window.createComponentSnapshot (window.getLocalBounds(), true, c.windowScale);

        juce::Image direct (juce::Image::ARGB, cached.getWidth(), cached.getHeight(), true);
        {
            juce::Graphics g (direct);
            g.addTransform (juce::AffineTransform::scale (c.windowScale));
            g.fillAll (varnel::tessel::glassBlack);
            g.addTransform (content.getTransform());
            g.addTransform (juce::AffineTransform::translation (7.0f, 3.0f));
            strip.paintStaticLayer (g, varnel::tessel::Finish::purple);
        }

        // The marks and the plate left of the wells: only compositing rounding may differ.
        const auto scale = c.windowScale * c.contentScale;
        const auto left = juce::roundToInt ((4.0f + 7.0f * c.contentScale) * c.windowScale) + 1;
        EXPECT_LE (largestDifference (cached, direct, { left, 10, juce::roundToInt (18.0f * scale), 600 }), 3)
            << c.contentScale;
        content.removeChildComponent (&strip);
    }
}

TEST_F (OutputStripTest, ABarsColoursBelongToTheScaleSoALowBarMatchesAFullOneBelowItsTop)
{
    constexpr float scale = 1.5f;
    struct Parent : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (varnel::tessel::glassBlack); }
    } parent;
    parent.setSize (90, 510);
    parent.addAndMakeVisible (strip);
    strip.setTopLeftPosition (7, 3);

    pushLevels (source, { 0.0, 0.0 });
    frame();
    const auto full = parent.createComponentSnapshot (parent.getLocalBounds(), true, scale);

    varnel::LevelMeterSource lowSource;
    OutputStrip low { lowSource, {}, "True Peak" };
    parent.removeChildComponent (&strip);
    parent.addAndMakeVisible (low);
    low.setBounds (7, 3, stripWidth, stripHeight);
    low.update (1.0);
    pushLevels (lowSource, { -20.0, -20.0 });
    low.update (1.1);
    const auto partial = parent.createComponentSnapshot (parent.getLocalBounds(), true, scale);

    // Device rows from just under the -20 dB top (and its top line) to the foot, across both bars.
    const auto top = (int) std::ceil ((3.0f + low.dbToY (-20.0f)) * scale) + 3;
    const auto foot = (int) std::floor ((3.0f + low.dbToY (-60.0f)) * scale);
    const juce::Rectangle<int> belowTop ((int) std::ceil ((7.0f + 30.4f) * scale), top,
                                         (int) std::floor (34.4f * scale), foot - top);
    EXPECT_EQ (largestDifference (full, partial, belowTop), 0);

    // Above the low bar's top the full bar is lit and the low one shows the empty track.
    EXPECT_GT (largestDifference (full, partial,
                                  belowTop.withY ((int) ((3.0f + low.dbToY (-6.0f)) * scale)).withHeight (20)),
               60);
}

TEST_F (OutputStripTest, AChangeOfFinishShowsAtTheNextPaint)
{
    auto finish = varnel::tessel::Finish::purple;
    strip.getFinish = [&finish] { return finish; };
    const auto area = strip.getLocalBounds();

    const auto purple = strip.createComponentSnapshot (area, true, 2.0f);
    finish = varnel::tessel::Finish::black;
    const auto black = strip.createComponentSnapshot (area, true, 2.0f);
    finish = varnel::tessel::Finish::purple;
    const auto purpleAgain = strip.createComponentSnapshot (area, true, 2.0f);

    const juce::Rectangle<int> plateFace { 10, 700, 30, 100 };
    EXPECT_GT (largestDifference (purple, black, plateFace), 20);
    EXPECT_EQ (largestDifference (purple, purpleAgain, purple.getBounds()), 0);
}

//==============================================================================
namespace
{
/** The strip on a real limiter, wired as the limiter's editor wires it: the number is the loudness
    meter's held true peak, a click raises that meter's true-peak restart request. */
struct OutputStripOnTheLimiter : ::testing::Test
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 480;

    halvex::test::ScopedPalette restore;
    tarvo::TarvoProcessor processor;
    OutputStrip strip { processor.outputMeter, {}, "True Peak" };
    halvex::test::SinePlayer sine { processor, sampleRate, blockSize };
    int resets = 0;

    OutputStripOnTheLimiter()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        strip.setSize (stripWidth, stripHeight);

        auto& meter = processor.loudnessMeter;
        strip.setPeakSource ([&meter] { return meter.truePeakMaxDb.load(); },
                             [this, &meter]
                             {
            ++resets;
            meter.truePeakResetRequested.exchange (1);
        });
    }

    void playSine (double levelDb, double seconds) { sine.play (levelDb, seconds); }
};
} // namespace

TEST_F (OutputStripOnTheLimiter, AudioThroughTheProcessorMovesTheBarsAndTheNumberShowsTheHeldTruePeak)
{
    playSine (-10.0, 0.2);
    strip.update (1.0);

    EXPECT_NEAR (strip.getChannel (0).bar, -10.0f, 0.05f);
    EXPECT_NEAR (strip.getChannel (1).bar, -10.0f, 0.05f);
    EXPECT_FALSE (strip.getChannel (0).clip);
    EXPECT_EQ (strip.getShownMax(), processor.loudnessMeter.truePeakMaxDb.load());
    EXPECT_NEAR (strip.getShownMax(), -10.0f, 0.1f);

    // Each block is counted by one frame only: the next frame without audio sees nothing new.
    strip.update (1.1);
    EXPECT_NEAR (strip.getChannel (0).bar, -11.5f, 0.05f);
}

TEST_F (OutputStripOnTheLimiter, AClickRaisesTheTruePeakRestartOnceAndTheNumberStartsAgain)
{
    // The louder part has left the limiter's delay before the click; the maximum stays from it.
    playSine (-10.0, 0.2);
    playSine (-20.0, 0.2);
    strip.update (1.0);
    ASSERT_NEAR (strip.getShownMax(), -10.0f, 0.1f);
    ASSERT_EQ (processor.loudnessMeter.truePeakResetRequested.load(), 0);

    strip.mouseDown (pressWith (strip, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (resets, 1);
    EXPECT_EQ (processor.loudnessMeter.truePeakResetRequested.load(), 1);
    EXPECT_EQ (OutputStrip::readoutText (strip.getShownMax()), "-");

    // The audio thread takes the request with its next chunk; the held maximum starts over.
    playSine (-20.0, 0.2);
    EXPECT_EQ (processor.loudnessMeter.truePeakResetRequested.load(), 0);
    strip.update (1.1);
    EXPECT_NEAR (strip.getShownMax(), -20.0f, 0.1f);
    EXPECT_EQ (resets, 1);
}
