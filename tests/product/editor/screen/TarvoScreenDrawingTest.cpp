// The meter screen's painting, read back from its pixels: the ceiling line, the peak and lane
// scales, the short-term loudness line, the LUFS scale and the repaints around the cut-outs.

#include "product/editor/screen/ScreenText.h"
#include "product/editor/TarvoEditor.h"
#include "tests/product/editor/screen/ScreenFixture.h"
#include "tests/support/MouseEvents.h"

#include "tests/support/PictureChecks.h"
#include "tests/support/Pictures.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using halvex::test::ScreenFixture;
using tarvo::MeterPoint;
using tarvo::TarvoScreen;

const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
constexpr float bright = 0.4f; // the traces and lines; fills, grid and grooves stay below

struct ScreenDrawing : ::testing::Test, ScreenFixture
{
    void setCeiling (float dB)
    {
        auto* ceiling = processor.ceiling;
        ceiling->setValueNotifyingHost (ceiling->convertTo0to1 (dB));
    }

    /** Columns from x0 to x1 (exclusive) whose pixel in any of the rows y0..y1 is bright. */
    static int brightColumns (const juce::Image& image, int x0, int x1, int y0, int y1)
    {
        int count = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y <= y1; ++y)
                if (image.getPixelAt (x, y).getBrightness() > bright)
                {
                    ++count;
                    break;
                }
        return count;
    }

    /** The row between y0 and y1 with the most bright pixels from x0 to x1. */
    static int brightestRow (const juce::Image& image, int x0, int x1, int y0, int y1)
    {
        int best = -1, bestCount = -1;
        for (int y = y0; y <= y1; ++y)
            if (const auto count = brightColumns (image, x0, x1, y, y); count > bestCount)
            {
                best = y;
                bestCount = count;
            }
        return best;
    }

    /** Fills the shown history with a loudness run of `older` followed by `newest` points of `newer`. */
    void loudnessHistory (float older, int newestCount, float newer)
    {
        push (TarvoScreen::historyCapacity - newestCount, { -120.0f, -120.0f, 0.0f, older });
        push (newestCount, { -120.0f, -120.0f, 0.0f, newer });
        frames (40); // the display catches up with the newest point
    }
};
} // namespace

TEST_F (ScreenDrawing, TheCeilingLineLiesOnThePeakScaleWithItsTag)
{
    EXPECT_NEAR (TarvoScreen::peakY (-1.0f, 516.0f), 200.3f, 0.01f);
    EXPECT_EQ (screen->getCeilingDb(), -1.0f);
    EXPECT_EQ (screen->getCeilingTag(), "CEILING  " + minus + "1.0 dBTP");

    for (auto dB : { -1.0f, -10.0f, 0.0f, -24.5f })
    {
        setCeiling (dB);
        const auto y = TarvoScreen::peakY (dB, (float) height);
        const auto image = snapshot();
        const auto row = brightestRow (image, 220, 620, (int) y - 10, (int) y + 10);
        EXPECT_NEAR ((float) row, y, 1.0f) << dB;
        EXPECT_GT (brightColumns (image, 220, 620, row, row), 150) << "a dashed line, 6 on and 4 off: " << dB;
    }
    EXPECT_EQ (screen->getCeilingTag(), "CEILING  " + minus + "24.5 dBTP");
}

TEST_F (ScreenDrawing, PeaksAboveThreeDbAreDrawnAtTheTopOfTheScaleAndLowerOnesFollowIt)
{
    EXPECT_EQ (TarvoScreen::peakY (3.0f, 516.0f), 170.0f);
    EXPECT_EQ (TarvoScreen::peakY (-30.0f, 516.0f), 516.0f - 96.0f);
    EXPECT_EQ (TarvoScreen::dbAtY (TarvoScreen::peakY (-7.5f, 516.0f), 516.0f), -7.5f);

    setCeiling (-30.0f); // out of the way
    push (TarvoScreen::historyCapacity, { 9.0f, 9.0f, 0.0f, -120.0f });
    frames (40);
    const auto image = snapshot();
    EXPECT_NEAR ((float) brightestRow (image, 100, 600, 150, 190), 170.0f, 1.0f);
    EXPECT_EQ (brightColumns (image, 100, 600, 150, 167), 0) << "nothing is drawn above +3 dB";
}

TEST_F (ScreenDrawing, TheGainReductionLaneHangsFromTheTopAndStopsAtItsRange)
{
    EXPECT_EQ (TarvoScreen::reductionY (0.0f, 12.0f), 10.0f);
    EXPECT_EQ (TarvoScreen::reductionY (-3.0f, 12.0f), 35.0f);
    EXPECT_EQ (TarvoScreen::reductionY (-12.0f, 12.0f), 110.0f);
    EXPECT_EQ (TarvoScreen::reductionY (-30.0f, 12.0f), 110.0f);
    EXPECT_EQ (TarvoScreen::reductionY (-6.0f, 24.0f), 35.0f);

    push (TarvoScreen::historyCapacity, { -120.0f, -120.0f, -6.0f, -120.0f });
    frames (40);
    EXPECT_NEAR ((float) brightestRow (snapshot(), 100, 600, 12, 115), 60.0f, 1.0f);
}

TEST_F (ScreenDrawing, TheLaneLabelsFollowTheRange)
{
    struct Case
    {
        float range;
        std::vector<juce::String> labels;
    };
    const Case cases[] = {
        { 12.0f, { minus + "3", minus + "6", minus + "9", minus + "12" } },
        { 6.0f, { minus + "1.5", minus + "3", minus + "4.5", minus + "6" } },
        { 24.0f, { minus + "6", minus + "12", minus + "18", minus + "24" } },
    };
    for (const auto& c : cases)
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ (tarvo::formatLaneTick (c.range * 0.25f * (float) (k + 1)), c.labels[k]);

    // The static layer is drawn again for a new range: the label column changes.
    const juce::Rectangle<int> labels (width - 4 - 56, 25, 44, 95);
    const auto at12 = snapshot().getClippedImage (labels).createCopy();
    screen->setGrRange (6.0f);
    const auto at6 = snapshot().getClippedImage (labels).createCopy();
    screen->setGrRange (12.0f);
    const auto at12Again = snapshot().getClippedImage (labels).createCopy();

    int differing = 0, differingAgain = 0;
    for (int y = 0; y < labels.getHeight(); ++y)
        for (int x = 0; x < labels.getWidth(); ++x)
        {
            differing += at12.getPixelAt (x, y) != at6.getPixelAt (x, y) ? 1 : 0;
            differingAgain += at12.getPixelAt (x, y) != at12Again.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_GT (differing, 50);
    EXPECT_EQ (differingAgain, 0);
}

TEST_F (ScreenDrawing, AConstantLoudnessRunIsDrawnFlatUpToTheStep)
{
    // Older points at -20 LUFS, the newest 400 at -10: the line must stay on -20 until the step,
    // not ramp from the start of the run to the step.
    loudnessHistory (-20.0f, 400, -10.0f);
    const auto image = snapshot();
    const auto olderY = (int) TarvoScreen::peakY (-18.0f, (float) height);
    const auto newerY = (int) TarvoScreen::peakY (-8.0f, (float) height);

    EXPECT_GT (brightColumns (image, 150, 300, olderY - 1, olderY + 1), 50);
    EXPECT_EQ (brightColumns (image, 150, 300, newerY + 8, olderY - 8), 0) << "no ramp between the levels";
    EXPECT_GT (brightColumns (image, 450, 700, newerY - 1, newerY + 1), 80);

    // The step itself is a near-vertical segment where the change happened.
    const auto right = (float) width - TarvoScreen::rightInset;
    const auto step = (right - TarvoScreen::plotLeft) / (float) (TarvoScreen::visiblePoints - 1);
    const auto stepX = (int) (right - 400.0f * step);
    EXPECT_GT (brightColumns (image, stepX - 3, stepX + 4, newerY + 10, olderY - 10), 0);
}

TEST_F (ScreenDrawing, LoudnessAtOrBelowMinus70LeavesAGap)
{
    push (TarvoScreen::historyCapacity - 400, { -120.0f, -120.0f, 0.0f, -14.0f });
    push (200, { -120.0f, -120.0f, 0.0f, -70.0f });
    push (200, { -120.0f, -120.0f, 0.0f, -14.0f });
    frames (40);
    const auto image = snapshot();
    const auto y = (int) TarvoScreen::peakY (-12.0f, (float) height);
    const auto x = [] (int pointsBack)
    {
        const auto right = (float) width - TarvoScreen::rightInset;
        return (int) (right - (float) pointsBack * (right - TarvoScreen::plotLeft) / (TarvoScreen::visiblePoints - 1));
    };

    EXPECT_GT (brightColumns (image, x (600), x (420), y - 1, y + 1), 50);
    EXPECT_EQ (brightColumns (image, x (390), x (210), y - 40, y + 40), 0);
    EXPECT_GT (brightColumns (image, x (180), x (20), y - 1, y + 1), 50);
}

TEST_F (ScreenDrawing, AHiddenLoudnessLineIsNotDrawn)
{
    loudnessHistory (-10.0f, 0, -10.0f);
    const auto y = (int) TarvoScreen::peakY (-8.0f, (float) height);
    EXPECT_GT (brightColumns (snapshot(), 100, 600, y - 1, y + 1), 150);

    screen->setLoudnessLineVisible (false);
    EXPECT_EQ (brightColumns (snapshot(), 100, 600, y - 1, y + 1), 0);
}

TEST_F (ScreenDrawing, TheLufsScaleShowsOnlyWhileHoveringWithTheLineShown)
{
    const auto right = width - 4;
    const auto ya = (int) TarvoScreen::peakY (-8.0f, (float) height);
    const auto yb = (int) TarvoScreen::peakY (-16.0f, (float) height);
    const juce::Rectangle<int> scaleArea (right - 42, ya - 30, 40, yb - ya + 40);
    const auto crop = [&] { return snapshot().getClippedImage (scaleArea).createCopy(); };
    const auto differs = [&] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };

    const auto plain = crop();
    screen->mouseMove (halvex::test::mouseEventAt (*screen, { 400.0f, 300.0f }));
    EXPECT_TRUE (differs (plain, crop()));

    screen->setLoudnessLineVisible (false);
    EXPECT_FALSE (differs (plain, crop()));
}

TEST_F (ScreenDrawing, RepaintsNeverTouchTheCutOuts)
{
    // The plate's panel less its corners, as the editor hands it over.
    const juce::Array<juce::Rectangle<int>> cutouts { juce::Rectangle<int> (55, 330, 570, 170),
                                                      juce::Rectangle<int> (40, 345, 600, 140) };
    screen->setCutouts (cutouts);
    auto& recorder = recordRepaints();

    push (20, { -3.0f, -4.0f, -2.0f, -12.0f });
    frame();                                // points arrived: the whole screen
    setCeiling (-6.0f);                     // the ceiling moved
    screen->setGrRange (24.0f);             // the range switch
    screen->setLoudnessLineVisible (false); // the settings menu
    screen->mouseExit (halvex::test::mouseEventAt (*screen, {}));

    ASSERT_GE (recorder.areas.size(), 5u);
    juce::RectangleList<int> covered;
    for (const auto& area : recorder.areas)
    {
        for (const auto& cut : cutouts)
            EXPECT_FALSE (area.intersects (cut)) << area.toString() << " touches " << cut.toString();
        covered.add (area);
    }

    // Everything else of the screen is repainted.
    for (const auto& cut : cutouts)
        covered.add (cut);
    juce::RectangleList<int> missing (screen->getLocalBounds());
    missing.subtract (covered);
    EXPECT_TRUE (missing.isEmpty()) << missing.getBounds().toString();
}

TEST_F (ScreenDrawing, AReadoutInsideACutOutIsNotRepaintedAtAll)
{
    const juce::Rectangle<int> cutout (0, 100, width, 80);
    screen->setCutouts ({ cutout });
    auto& recorder = recordRepaints();

    processor.gainReductionDb = -5.0f;
    frame();
    EXPECT_EQ (screen->getGrText(), minus + "5.0");
    for (const auto& area : recorder.areas)
        EXPECT_FALSE (area.intersects (cutout)) << area.toString();
}

TEST (ScreenInEditor, CachesFollowTheEditorsRenderScaleAndKeepItDuringALiveResize)
{
    halvex::test::ScopedPalette palette;
    tarvo::TarvoProcessor processor;
    std::unique_ptr<tarvo::TarvoEditor> editor (dynamic_cast<tarvo::TarvoEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);

    tarvo::TarvoScreen screen (processor);
    screen.setBounds (0, 52, ScreenFixture::width, ScreenFixture::height);
    editor->content.addAndMakeVisible (screen);

    const auto paintAt = [&] (float scale) { screen.createComponentSnapshot (screen.getLocalBounds(), true, scale); };
    paintAt (3.0f);
    EXPECT_EQ (editor->renderScale, 3.0f);

    editor->liveResize = true; // intermediate sizes keep the scale the caches have
    paintAt (2.0f);
    EXPECT_EQ (editor->renderScale, 3.0f);

    editor->liveResize = false;
    paintAt (2.0f);
    EXPECT_EQ (editor->renderScale, 2.0f);

    editor->content.removeChildComponent (&screen);
    processor.editorBeingDeleted (editor.get());
}

TEST_F (ScreenDrawing, PictureOfDenseSteadilyLimitedMaterial)
{
    // Jagged traces pressed against the ceiling: drawn in slabs, which must not show.
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> jitter (-0.5f, 0.5f);
    for (int i = 0; i < TarvoScreen::historyCapacity; ++i)
    {
        const auto input = 2.0f + 3.0f * jitter (rng);
        const auto output = -1.0f + 0.4f * jitter (rng);
        push (1, { input, output, output - input, -9.0f + 0.2f * jitter (rng) });
    }
    frames (40);

    // Crowded traces: the full redraw paints them in slabs side by side; the scrolling image in
    // one piece. The two agree pixel for pixel within rounding, so no slab's edge shows (but for
    // the plot's left edge, where the full redraw squeezes its oldest point).
    screen->setTraceDrawing (TarvoScreen::TraceDrawing::fullRedrawOnPixels);
    const auto slabs = snapshot (2.0f);
    screen->setTraceDrawing (TarvoScreen::TraceDrawing::scrolling);
    const auto whole = snapshot (2.0f);
    EXPECT_TRUE (halvex::test::writePicture (slabs, "tarvo-screen-dense-2x"));
    const auto plot = juce::Rectangle<int> (2 * 46, 0, 2 * (width - 46), 2 * height);
    EXPECT_EQ (halvex::test::pixelsDiffering (slabs, whole, plot, 6), 0);

    // The output pressed against the -1 dB ceiling: its trace lies on that line across the plot.
    const auto ceilingRow = juce::roundToInt (2.0f * TarvoScreen::peakY (-1.0f, (float) height));
    for (const auto x : { 200, 600, 1000, 1300 })
        EXPECT_GT (halvex::test::pixelsUnlike (slabs, { x, ceilingRow - 4, 1, 9 }, varnel::tessel::glassBlack, 120), 0)
            << "column " << x;
}

TEST_F (ScreenDrawing, AScreenTooSmallForItsPlotStillPaintsAndReads)
{
    push (100, { -6.0f, -3.0f, -2.0f, -14.0f });
    for (auto size : { juce::Point<int> (30, 100), juce::Point<int> (0, 0), juce::Point<int> (120, 266) })
    {
        screen->setSize (size.x, size.y);
        frame();
        if (size.x > 0)
        {
            EXPECT_TRUE (snapshot().isValid());
        }
        EXPECT_TRUE (screen->describeHistoryAt (10.0f).contains ("IN "));

        // A drag on such a screen still moves the ceiling by finite amounts.
        const auto bead = juce::Point<float> ((float) size.x - 16.0f, TarvoScreen::peakY (-1.0f, (float) size.y));
        screen->mouseDown (halvex::test::mouseEventAt (*screen, bead, juce::ModifierKeys::leftButtonModifier));
        screen->mouseDrag (halvex::test::mouseEventAt (*screen, bead.translated (0.0f, 5.0f),
                                                       juce::ModifierKeys::leftButtonModifier, bead));
        screen->mouseUp (halvex::test::mouseEventAt (*screen, bead));
    }
    EXPECT_TRUE (std::isfinite (processor.ceiling->get()));
    EXPECT_LT (processor.ceiling->get(), -1.0f) << "the drags moved it";
}
