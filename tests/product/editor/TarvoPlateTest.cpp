// The limiter's control plate on a real processor: geometry, hit-testing, help texts, every
// control writing its parameter as host gestures with one undo step each, the Dither segments
// standing for two parameters, and pictures of the plate in both finishes.
#include "framework/ui/Help.h"
#include "framework/ui/LookAndFeel.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/PlateRenderer.h"
#include "product/editor/TarvoPlate.h"
#include "product/engine/ParameterIds.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/MouseEvents.h"
#include "tests/framework/ui/InterfaceDriver.h"
#include "tests/framework/ui/RecordingContext.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScopedPalette.h"
#include "tests/support/UndoSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using varnel::tessel::Finish;

/** The black glass skin, which the limiter's editor forces, for as long as a test runs. */
struct BlackGlass
{
    // As a member it is built before the constructor body applies the skin and destroyed after
    // that body's work is over, so it spans the whole time the black glass skin is in force.
    halvex::test::ScopedPalette restore;

    BlackGlass()
    {
        varnel::Accent accent {};
        varnel::applySkin (varnel::Skin::blackGlass, accent);
    }
};

/** A left-button event on `target` of a press at `downAt`, with `mods` held. */
juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> at, juce::Point<float> downAt,
                             juce::ModifierKeys mods, bool dragged)
{
    // The left button is added to whatever `mods` holds, so a Shift drag or a Shift wheel keeps
    // its Shift. Note the order: the helper takes the current point first and the press point
    // after the modifiers.
    return halvex::test::mouseEventAt (target, at, mods.withFlags (juce::ModifierKeys::leftButtonModifier), downAt, 1,
                                       dragged);
}

/** A press, a drag straight up by `pixels` (down when negative) and a release. */
void dragUp (juce::Component& target, float pixels)
{
    // In a 64 x 106 knob the dial covers y 17.5 to 81.5, so this point lies within half a pixel of
    // the dial's centre, away from the caption and the well.
    const juce::Point<float> from (32.0f, 50.0f);
    target.mouseDown (mouseEvent (target, from, from, {}, false));
    // Screen y grows downwards, hence the minus sign. The moves are given as distances from the
    // press, not from the previous move: 60 px gives y 46, 20 and -10. The first move goes 4 px up
    // even when `pixels` is negative, so a downward drag turns round before it goes down.
    for (const auto step : { 4.0f, pixels / 2.0f, pixels })
        target.mouseDrag (mouseEvent (target, from.translated (0.0f, -step), from, {}, true));
    target.mouseUp (mouseEvent (target, from.translated (0.0f, -pixels), from, {}, true));
}

/** Wheel notches on a component: one standard notch per step, Shift for fine steps. */
void wheel (juce::Component& target, int notches, juce::ModifierKeys mods = {})
{
    // Value-initialised, so the flags for reversed, smooth and inertial scrolling are false and
    // the horizontal delta is zero.
    juce::MouseWheelDetails details {};
    // All notches travel in one event: 3 notches are a single deltaY of 0.703125, not three calls.
    // A positive count raises the value, a negative one lowers it.
    details.deltaY = 0.234375f * (float) notches;
    target.mouseWheelMove (mouseEvent (target, { 32.0f, 50.0f }, { 32.0f, 50.0f }, mods, false), details);
}

// The point is in the target's own coordinates. On the 75 px wide Dither segments each segment is
// 18.75 px wide, so x = 25 falls on index 1 ("24") and x = 70 on index 3 ("NS").
void click (juce::Component& target, float x, float y)
{
    halvex::test::clickThroughHandlers (target, { x, y }, { x, y });
}

/** What the processor tells its listeners, as JUCE's VST3 wrapper hears it to pass on to the host:
    gesture begins and ends and value changes, per parameter index, in order. */
struct HostView : juce::AudioProcessorListener
{
    // Recording starts here, so a test sets its starting values first and builds this afterwards.
    // The processor must outlive it, because the destructor unregisters from it.
    explicit HostView (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostView() override { processor.removeListener (this); }

    // The value itself is dropped; only the order of events counts. The first event of a parameter
    // creates its entry, so an empty map means that no parameter was gestured or changed at all.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events[index] += "c"; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events[index] += "["; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events[index] += "]"; }

    /** The events of one parameter with repeated value changes folded into one "c". */
    juce::String of (const juce::AudioProcessorParameter& p) const
    {
        // Looked up with find, since this method is const and operator[] would insert an entry. A
        // parameter without events gives an empty string, which is distinct from "[]", a gesture
        // that wrote nothing.
        const auto found = events.find (p.getParameterIndex());
        if (found == events.end())
            return {};

        // Only neighbouring changes are merged: "[ccc]" becomes "[c]", while two separate gestures
        // stay "[c][c]". A test expecting "[c]" therefore fails if a control splits one action
        // into several gestures, or writes outside a gesture.
        juce::String folded;
        for (auto c : found->second)
            if (! (c == 'c' && folded.endsWithChar ('c')))
                folded << juce::String::charToString (c);
        return folded;
    }

    juce::AudioProcessor& processor;
    std::map<int, juce::String> events;
};

struct TarvoPlateTest : ::testing::Test
{
    // The order of these members matters. The skin is applied before the plate is built, and the
    // plate refers to the processor, so the processor has to be built before it and destroyed
    // after it.
    BlackGlass skin;
    tarvo::TarvoProcessor processor;
    tarvo::TarvoPlate plate { processor };

    // The fixed pixel positions in the tests below hold for this size. A test that resizes the
    // plate has to work out its own.
    TarvoPlateTest() { plate.setSize (732, 516); }

    /** Sets a value as automation would: no gesture and no undo record. The tree takes the value on
        its timer; copyState flushes it, so that an undo returns exactly here. */
    void automate (juce::RangedAudioParameter& p, float plain)
    {
        // A listener that is registered during this call sees a bare "c" with no brackets, so
        // tests call automate before they create their HostView.
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
        processor.parameters.copyState();
    }

    int undoAll() { return halvex::test::undoAll (processor.undoManager); }

    // The counterpart of automate: it turns the stored 0..1 value back into the parameter's own
    // unit, such as dB or ms.
    float plain (juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }

    // Relative to the parent, which for the plate's controls is the plate itself, so these compare
    // directly with getPanel().
    juce::Rectangle<int> boundsOf (juce::Component& c) { return c.getBounds(); }
};
} // namespace

//==============================================================================
TEST_F (TarvoPlateTest, LaysOutThePanelAndItsControlsOnTheEditorsScreenArea)
{
    using R = juce::Rectangle<int>;
    // Centred across: (732 - 536) / 2 = 98. The bottom edge is at 516 - 24 = 492, and 492 - 133
    // gives the top at 359.
    EXPECT_EQ (plate.getPanel(), R (98, 359, 536, 133));
    EXPECT_EQ (boundsOf (plate.getStyleDropdown()), R (103, 431, 93, 24));
    EXPECT_EQ (boundsOf (plate.getGainKnob()), R (202, 374, 64, 106));
    EXPECT_EQ (boundsOf (plate.getCeilingKnob()), R (272, 374, 64, 106));
    EXPECT_EQ (boundsOf (plate.getReleaseKnob()), R (343, 374, 64, 106));
    EXPECT_EQ (boundsOf (plate.getLookaheadKnob()), R (413, 374, 64, 106));
    EXPECT_EQ (boundsOf (plate.getLinkKnob()), R (484, 374, 64, 106));
    EXPECT_EQ (boundsOf (plate.getTruePeakDropdown()), R (571, 394, 46, 24));
    // Centred under the True Peak selector to within half a pixel: 556 + 37.5 against 571 + 23.
    // The width of 75 is what the clicks further down divide into four segments.
    EXPECT_EQ (boundsOf (plate.getDitherSegments()), R (556, 450, 75, 20));

    // The knobs get the glass layout: caption, a 64 px dial and the well.
    EXPECT_EQ (plate.getGainKnob().getDialBounds(), juce::Rectangle<float> (0.0f, 17.5f, 64.0f, 64.0f));
    // The well is centred, with 3 px left on each side of its 58, and ends at 87 + 19 = 106, the
    // knob's bottom edge.
    EXPECT_EQ (plate.getGainKnob().getWellBounds(), R (3, 87, 58, 19));
}

TEST_F (TarvoPlateTest, ANarrowPlateGetsANegativePanelEdgeAndTheControlsKeepTheirOffsets)
{
    // Narrower than the panel, which is neither shrunk nor held at zero: (400 - 536) / 2 = -68,
    // and 300 - 24 - 133 = 143. The offsets below equal those of the full-size plate, for example
    // 103 - 98 = 5 for Style.
    plate.setSize (400, 300);
    const auto panel = plate.getPanel();
    EXPECT_EQ (panel, juce::Rectangle<int> (-68, 143, 536, 133));
    EXPECT_EQ (plate.getStyleDropdown().getPosition() - panel.getPosition(), juce::Point<int> (5, 72));
    EXPECT_EQ (plate.getGainKnob().getPosition() - panel.getPosition(), juce::Point<int> (104, 15));
    EXPECT_EQ (plate.getLinkKnob().getPosition() - panel.getPosition(), juce::Point<int> (386, 15));
    EXPECT_EQ (plate.getTruePeakDropdown().getPosition() - panel.getPosition(), juce::Point<int> (473, 35));
    EXPECT_EQ (plate.getDitherSegments().getPosition() - panel.getPosition(), juce::Point<int> (458, 91));
}

TEST (TarvoPlateLayout, APanelRowIsCentredWithItsBottomTwentyFourPixelsAboveTheArea)
{
    // Sizes go in as design units and come out at 0.8: 670 becomes 536, and 166 becomes 132.8,
    // rounded to 133. With one panel the gap of 18 plays no part.
    const auto one = tarvo::layoutPanelRow ({ 0, 0, 732, 516 }, { 670.0f }, 166.0f, 18.0f);
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one[0], juce::Rectangle<int> (98, 359, 536, 133));

    // Two panels in an area that doesn't start at the origin: 310 units wide in all.
    const auto two = tarvo::layoutPanelRow ({ 10, 20, 801, 300 }, { 100.0f, 200.0f }, 100.0f, 10.0f);
    // At 0.8 the 310 units take 248 px. Of the 801 px wide area 553 remain, half of which is
    // 276.5, and the half pixel is dropped: 10 + 276 = 286. The second panel follows after 80 px
    // of panel and 8 px of gap, at 374. The bottom is 20 + 300 - 24 = 296, so the 80 px high
    // panels start at 216.
    ASSERT_EQ (two.size(), 2u);
    EXPECT_EQ (two[0], juce::Rectangle<int> (286, 216, 80, 80));
    EXPECT_EQ (two[1], juce::Rectangle<int> (374, 216, 160, 80));
}

TEST_F (TarvoPlateTest, OnlyThePanelTakesTheMouseSoTheScreenBelowStaysUsable)
{
    struct Case
    {
        int x, y;
        bool hits;
    };
    // The points sit on both sides of each edge. The panel covers x 98 to 633 and y 359 to 491, so
    // its right and bottom bounds, 634 and 492, are already outside.
    for (const auto& c :
         { Case { 98, 359, true }, Case { 633, 491, true }, Case { 634, 400, false }, Case { 300, 492, false },
           Case { 97, 400, false }, Case { 300, 358, false }, Case { 10, 10, false }, Case { 366, 430, true } })
        EXPECT_EQ (plate.hitTest (c.x, c.y), c.hits) << c.x << ", " << c.y;

    // In an editor the screen lies below the plate: a point outside the panel finds the screen.
    juce::Component editor, screen;
    editor.setSize (732, 516);
    // A new JUCE component starts out invisible, and getComponentAt finds nothing in an invisible
    // one, so without this the lookups below would return null.
    editor.setVisible (true);
    screen.setBounds (editor.getLocalBounds());
    // Added before the plate and so behind it. The search starts at the frontmost child and
    // reaches the screen only where the plate's hitTest says no.
    editor.addAndMakeVisible (screen);
    editor.addAndMakeVisible (plate);
    plate.setBounds (editor.getLocalBounds());

    EXPECT_EQ (editor.getComponentAt (50, 50), &screen);
    // Eight pixels below the panel, where its shadow is drawn: the shadow doesn't take the mouse.
    EXPECT_EQ (editor.getComponentAt (300, 500), &screen);
    // On the panel but on none of its controls, so the plate itself answers and the click doesn't
    // fall through to the screen.
    EXPECT_EQ (editor.getComponentAt (110, 365), &plate);
    EXPECT_EQ (editor.getComponentAt (234, 420), &plate.getGainKnob());
    EXPECT_EQ (editor.getComponentAt (590, 460), &plate.getDitherSegments());
    // The plate belongs to the fixture and outlives this local parent, so it is taken out before
    // the parent goes.
    editor.removeChildComponent (&plate);
}

TEST_F (TarvoPlateTest, RepaintsAroundThePanelDrawNothingBeyondItsShadowsAndTheShadowsAsAWholePaint)
{
    // The plate spans the whole screen; the screen's frames repaint around its panel, and those
    // repaints may reach no more than the shadows around it.
    const auto panel = plate.getPanel();
    // Painted on a transparent image, so the alpha of a pixel tells whether the plate drew there.
    // paint is called directly and draws the plate alone, without its child controls.
    const auto wholePaint = [&]
    {
        juce::Image image (juce::Image::ARGB, plate.getWidth(), plate.getHeight(), true);
        juce::Graphics g (image);
        plate.paint (g);
        return image;
    }();

    struct Band
    {
        const char* what;
        juce::Rectangle<int> area;
    };
    const int shadowRows = 12;
    // Each band is a strip that a partial repaint might cover: rows 0 to 357 above, rows 492 to
    // 503 below, and columns 86 to 97 at the left over the full height.
    const Band bands[] = {
        { "above the panel", { 0, 0, plate.getWidth(), panel.getY() - 1 } },
        { "the shadow's rows below the panel", { 0, panel.getBottom(), plate.getWidth(), shadowRows } },
        { "the shadow's columns left of the panel", { panel.getX() - shadowRows, 0, shadowRows, plate.getHeight() } },
    };
    for (const auto& band : bands)
    {
        // A fresh transparent image for each band, so nothing painted for an earlier band can
        // stand in for what this clip should have drawn.
        juce::Image image (juce::Image::ARGB, plate.getWidth(), plate.getHeight(), true);
        {
            // The inner scope ends the Graphics before the pixels are read back.
            juce::Graphics g (image);
            g.reduceClipRegion (band.area);
            plate.paint (g);
        }
        // Resampled under another clip, a pixel may come out a level apart.
        for (int y = band.area.getY(); y < band.area.getBottom(); ++y)
            for (int x = band.area.getX(); x < band.area.getRight(); ++x)
            {
                const auto drawn = image.getPixelAt (x, y), whole = wholePaint.getPixelAt (x, y);
                ASSERT_LE (std::abs (drawn.getAlpha() - whole.getAlpha()), 1) << band.what << " at " << x << ", " << y;
                ASSERT_LE (std::abs (drawn.getRed() - whole.getRed()), 1) << band.what << " at " << x << ", " << y;
                ASSERT_LE (std::abs (drawn.getBlue() - whole.getBlue()), 1) << band.what << " at " << x << ", " << y;
            }
    }

    // Beyond the shadows: nothing.
    for (int y = 0; y < plate.getHeight(); y += 7)
        for (int x = 0; x < plate.getWidth(); x += 7)
            if (! panel.expanded (varnel::tessel::plate::bleedPixels + 1).contains (x, y))
            {
                // One pixel in seven is sampled each way, which is enough to catch a stray fill
                // and keeps the loop short. The area left out is one pixel wider than the bleed on
                // each side.
                ASSERT_EQ (wholePaint.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
            }
    EXPECT_EQ (wholePaint.getPixelAt (panel.getCentreX(), panel.getCentreY()).getAlpha(), 255);
    // The shadow under the panel is there to be drawn.
    EXPECT_GT (wholePaint.getPixelAt (panel.getCentreX(), panel.getBottom() + 4).getAlpha(), 0);
}

TEST_F (TarvoPlateTest, TheLayoutHookRunsAfterEveryLayout)
{
    // The fixture has already sized the plate before the hook is set, so that first layout isn't
    // counted.
    int layouts = 0;
    juce::Rectangle<int> seen;
    plate.onLayout = [&]
    {
        ++layouts;
        seen = plate.getPanel();
    };

    // A direct call counts although the size hasn't changed: the hook goes with the layout, not
    // with a change of bounds.
    plate.resized();
    plate.resized();
    EXPECT_EQ (layouts, 2);
    plate.setSize (800, 600);
    EXPECT_EQ (layouts, 3);
    // The hook must see the new panel, not the one before: at 800 x 600 it is at x (800 - 536) / 2
    // = 132 and y 600 - 24 - 133 = 443. Running the hook ahead of the layout would leave the old
    // position here.
    EXPECT_EQ (seen, plate.getPanel());
}

TEST_F (TarvoPlateTest, AddsItsControlsInOrderEachAboveThePrevious)
{
    // JUCE numbers children from the back, so index 0, the Style selector, is the lowest.
    const std::vector<juce::Component*> expected { &plate.getStyleDropdown(),    &plate.getGainKnob(),
                                                   &plate.getCeilingKnob(),      &plate.getReleaseKnob(),
                                                   &plate.getLookaheadKnob(),    &plate.getLinkKnob(),
                                                   &plate.getTruePeakDropdown(), &plate.getDitherSegments() };
    ASSERT_EQ (plate.getNumChildComponents(), (int) expected.size());
    for (int i = 0; i < (int) expected.size(); ++i)
    {
        EXPECT_EQ (plate.getChildComponent (i), expected[(size_t) i]) << i;
        EXPECT_TRUE (expected[(size_t) i]->isVisible());
    }

    EXPECT_EQ (plate.getGainKnob().getLabel(), "Gain");
    EXPECT_EQ (plate.getLinkKnob().getLabel(), "Link");
    // Segments 0 to 2 have the same index as the Dither parameter's choices (Off, 24-bit, 16-bit).
    // Segment 3 has no choice of its own: it stands for choice 2 with noise shaping on.
    EXPECT_EQ (plate.getDitherSegments().getLabels(), juce::StringArray ("OFF", "24", "16", "NS"));
    EXPECT_EQ (plate.getDitherSegments().getTitle(), "Dither");
    EXPECT_EQ (plate.getStyleDropdown().getTitle(), "Style");
    EXPECT_EQ (plate.getTruePeakDropdown().getTitle(), "True Peak");
}

//==============================================================================
TEST_F (TarvoPlateTest, EveryControlCarriesItsHelpText)
{
    // The Style and True Peak selectors are left out, because their text changes with the choice;
    // the next test covers them.
    const std::pair<juce::Component*, const char*> texts[] = {
        { &plate.getGainKnob(), "Gain: drives the signal into the limiter. This is how you add loudness (up to +30 "
                                "dB). Negative values (down to -12 dB) trim a mix that arrives too hot" },
        { &plate.getCeilingKnob(), "Ceiling: the output never goes above this level. -1 dBTP is safe for streaming. "
                                   "Drag the dashed line too" },
        { &plate.getReleaseKnob(),
          "Release: how fast gain reduction recovers (shorter = louder, may distort); the Style scales it, long "
          "limiting slows it. All the way down = Auto: 60 ms after short peaks, up to 0.8 s sustained" },
        { &plate.getLookaheadKnob(), "Lookahead: longer = smoother, shorter = punchier (adds latency; changed while "
                                     "playing, the sound dips out for a few ms)" },
        { &plate.getDitherSegments(),
          "Dither: only for the final bounce. 16-bit for CD, else Off or 24-bit. NS: 16-bit with noise shaping (the "
          "noise moved up above 15 kHz, about 18 dB quieter where the ear is most sensitive; 44.1 / 48 kHz)" },
        { &plate.getLinkKnob(), "Link: 100 % = both channels limited together (the stereo image stays put). Lower = "
                                "each channel more on its own (a loud side no longer pulls the other down; the image "
                                "may move)" },
    };

    for (const auto& [component, text] : texts)
    {
        EXPECT_EQ (varnel::findHelp (component), juce::String (text));
        // The same text is also the JUCE component description, which accessibility clients read,
        // so the two must not drift apart.
        EXPECT_EQ (component->getDescription(), juce::String (text));
    }
}

TEST_F (TarvoPlateTest, TheSelectorsHelpFollowsTheCurrentChoice)
{
    // Indexed by the parameter's choice, so the order here has to match the order of the choices.
    const char* styles[] = { "Style Transparent: clean, adaptive release", "Style Punchy: keeps transients",
                             "Style Loud: soft clipper into the limiter", "Style Safe: gentle and slow, for buses" };
    const char* truePeaks[] = {
        "True Peak Off: sample peaks only (a short guard still catches peaks between samples)",
        "True Peak 2x: oversampling catches most peaks between samples",
        "True Peak 4x: oversampling that catches peaks between samples (recommended)",
        "True Peak 8x: finer, more CPU",
        "True Peak 16x: finest, most CPU",
    };

    // The defaults: Transparent and 4x.
    EXPECT_EQ (varnel::findHelp (&plate.getStyleDropdown()), styles[0]);
    EXPECT_EQ (varnel::findHelp (&plate.getTruePeakDropdown()), truePeaks[2]);

    for (int i = 0; i < 4; ++i)
    {
        automate (*processor.style, (float) i);
        // Read straight after the change, with no message loop run in between: the help may not
        // lag behind the parameter.
        EXPECT_EQ (varnel::findHelp (&plate.getStyleDropdown()), styles[i]);
        // Each text names its choice as the parameter names it.
        EXPECT_TRUE (juce::String (styles[i]).startsWith ("Style " + processor.style->choices[i] + ":"));
    }

    for (int i = 0; i < 5; ++i)
    {
        automate (*processor.oversampling, (float) i);
        EXPECT_EQ (varnel::findHelp (&plate.getTruePeakDropdown()), truePeaks[i]);
        EXPECT_TRUE (juce::String (truePeaks[i]).startsWith ("True Peak " + processor.oversampling->choices[i] + ":"));
    }
}

TEST_F (TarvoPlateTest, TheHelpTextsNumbersAreTheParametersRangesAndDefaults)
{
    const auto gain = varnel::findHelp (&plate.getGainKnob());
    const auto& gainRange = processor.gain->getNormalisableRange();
    EXPECT_TRUE (gain.contains ("up to +" + juce::String (juce::roundToInt (gainRange.end)) + " dB"));
    // The minus sign comes from the number itself, whereas the plus above has to be written out.
    // The range is -12 to 30 dB, 42 dB in all.
    EXPECT_TRUE (gain.contains ("down to " + juce::String (juce::roundToInt (gainRange.start)) + " dB"));

    const auto ceiling = varnel::findHelp (&plate.getCeilingKnob());
    EXPECT_TRUE (ceiling.startsWith ("Ceiling:"));
    // Taken as the base class, where both convertFrom0to1 and getDefaultValue are public.
    juce::RangedAudioParameter& ceilingParameter = *processor.ceiling;
    EXPECT_TRUE (ceiling.contains (
        juce::String (juce::roundToInt (ceilingParameter.convertFrom0to1 (ceilingParameter.getDefaultValue())))
        + " dBTP"));

    const auto link = varnel::findHelp (&plate.getLinkKnob());
    EXPECT_TRUE (link.startsWith (juce::String ("Link: ")
                                  + juce::String (juce::roundToInt (processor.link->getNormalisableRange().end))
                                  + " % = both"));

    // Dither names the parameter's choices, NS the noise shaping of 16-bit.
    const auto dither = varnel::findHelp (&plate.getDitherSegments());
    // The choices are spliced into the sentence as the parameter spells them, so renaming a choice
    // without changing the help text fails here.
    EXPECT_TRUE (dither.contains ("16-bit for CD, else " + processor.dither->choices[0] + " or "
                                  + processor.dither->choices[1]));
    EXPECT_TRUE (dither.contains ("NS: " + processor.dither->choices[2] + " with noise shaping"));
}

//==============================================================================
TEST_F (TarvoPlateTest, EveryControlMovesItsParameterAsHostGesturesAndUndoRestoresItInOneStep)
{
    // One row for each control: the parameter it should move and a single user action that must
    // change it from its default. An action that leaves the value where it is fails the first
    // check in the loop.
    struct Control
    {
        const char* name;
        juce::RangedAudioParameter& parameter;
        std::function<void()> act;
    };

    auto& p = plate;
    const Control controls[] = {
        { "gain drag", *processor.gain, [&] { dragUp (p.getGainKnob(), 60.0f); } },
        { "ceiling key", *processor.ceiling,
          [&] { p.getCeilingKnob().keyPressed (juce::KeyPress (juce::KeyPress::downKey)); } },
        { "release wheel", *processor.release, [&] { wheel (p.getReleaseKnob(), 1); } },
        { "lookahead wheel", *processor.lookahead, [&] { wheel (p.getLookaheadKnob(), -2); } },
        { "link key", *processor.link, [&] { p.getLinkKnob().keyPressed (juce::KeyPress (juce::KeyPress::homeKey)); } },
        { "style key", *processor.style,
          [&] { p.getStyleDropdown().keyPressed (juce::KeyPress (juce::KeyPress::rightKey)); } },
        { "true peak menu", *processor.oversampling,
          [&]
          {
              // The menu is built but not shown; its item's action is called directly, as choosing
              // the item would.
              juce::PopupMenu menu;
              p.getTruePeakDropdown().buildMenu (menu);
              juce::PopupMenu::MenuItemIterator it (menu);
              // The iterator starts before the first item, so five calls of next are needed to
              // stand on the fifth, index 4.
              for (int i = 0; i <= 4; ++i)
                  it.next();
              it.getItem().action(); // "16x"
          } },
        { "dither click", *processor.dither, [&] { click (p.getDitherSegments(), 25.0f, 10.0f); } },
    };

    for (const auto& control : controls)
    {
        SCOPED_TRACE (control.name);
        // Cleared for each control, so the single step counted below can only come from this
        // control's action.
        processor.undoManager.clearUndoHistory();
        const auto before = control.parameter.getValue();
        HostView host (processor);

        control.act();
        EXPECT_NE (control.parameter.getValue(), before);
        // One begin, at least one change and one end. The gain drag sends several moves, but they
        // must stay inside the same gesture.
        EXPECT_EQ (host.of (control.parameter), "[c]");

        EXPECT_EQ (undoAll(), 1);
        EXPECT_FLOAT_EQ (control.parameter.getValue(), before);
    }

    // The segments showed the click, and the undo.
    EXPECT_EQ (plate.getDitherSegments().getSelectedIndex(), 0);
}

TEST_F (TarvoPlateTest, ReleaseDraggedToItsMinimumSwitchesAutoReleaseOnInTheSameUndoStep)
{
    HostView host (processor);
    // 400 px down is well beyond the 220 px that span the Gain knob's whole range in the window
    // test below, so the value runs into its lower end and stops there.
    dragUp (plate.getReleaseKnob(), -400.0f);

    // Compared exactly: Auto belongs to the minimum itself, not to values close to it.
    EXPECT_EQ (processor.release->get(), processor.release->range.start);
    EXPECT_TRUE (processor.autoRelease->get());
    EXPECT_EQ (plate.getReleaseKnob().valueText(), "Auto");
    EXPECT_EQ (host.of (*processor.release), "[c]");
    // The switch gets a complete gesture of its own, so a host can record both parameters, yet the
    // undo below takes both back together.
    EXPECT_EQ (host.of (*processor.autoRelease), "[c]");

    EXPECT_EQ (undoAll(), 1);
    // A small tolerance, as the value has been through the 0..1 form and back.
    EXPECT_NEAR (plain (*processor.release), 80.0f, 0.01f);
    EXPECT_FALSE (processor.autoRelease->get());
    EXPECT_EQ (plate.getReleaseKnob().valueText(), "80.0 ms");
}

TEST_F (TarvoPlateTest, HostAutomationToTheReleaseMinimumShowsAutoWithoutSwitching)
{
    automate (*processor.release, 1.0f);
    // The text depends on the value alone. Writing the Auto Release parameter is left to the
    // user's own gesture on the knob, so automation can't set off a second parameter change.
    EXPECT_EQ (plate.getReleaseKnob().valueText(), "Auto");
    EXPECT_FALSE (processor.autoRelease->get());
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (TarvoPlateTest, TheLookaheadWheelStepsATenthOfAMillisecond)
{
    struct Case
    {
        int notches;
        bool fine;
        float expected;
    };

    // A plain notch is 0.1 ms and a Shift notch a fifth of that, 0.02 ms: 1.5 goes to 1.6 or 1.52.
    // Three notches in one event add up to 1.8.
    for (const auto& c : { Case { 1, false, 1.6f }, Case { 1, true, 1.52f }, Case { -1, false, 1.4f },
                           Case { -1, true, 1.48f }, Case { 3, false, 1.8f } })
    {
        // Set back to 1.5 for each case, so the steps don't add up from one case to the next.
        automate (*processor.lookahead, 1.5f);
        wheel (plate.getLookaheadKnob(), c.notches, c.fine ? juce::ModifierKeys::shiftModifier : 0);
        EXPECT_NEAR (plain (*processor.lookahead), c.expected, 1.0e-4f) << c.notches << (c.fine ? " fine" : "");
    }
}

//==============================================================================
TEST_F (TarvoPlateTest, DitherSegmentsWriteDitherAndNoiseShapingAsOneUndoStep)
{
    // The starting state, the segment clicked, the state expected afterwards, and the events the
    // host should have heard for each of the two parameters.
    struct Case
    {
        int dither;
        bool noiseShaping;
        int pick;
        int ditherAfter;
        bool noiseShapingAfter;
        const char* ditherEvents;
        const char* noiseShapingEvents;
    };

    const Case cases[] = {
        // OFF -> NS: noise shaping on in its own complete gesture inside the dither gesture.
        { 0, false, 3, 2, true, "[c]", "[c]" },
        // NS -> 16: noise shaping off; dither stays 16-bit and isn't written.
        { 2, true, 2, 2, false, "[]", "[c]" },
        // NS -> OFF: both off.
        { 2, true, 0, 0, false, "[c]", "[c]" },
        // 24 -> NS.
        { 1, false, 3, 2, true, "[c]", "[c]" },
        // 16 -> 24: noise shaping was off already and isn't touched.
        { 2, false, 1, 1, false, "[c]", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dither) + (c.noiseShaping ? " NS" : "") + " -> " + juce::String (c.pick));
        automate (*processor.dither, (float) c.dither);
        automate (*processor.noiseShaping, c.noiseShaping ? 1.0f : 0.0f);
        processor.undoManager.clearUndoHistory();
        // Not always the Dither index: for 16-bit with noise shaping this is 3. It is kept to
        // check that undo brings the segment back as well as the parameters.
        const auto shownBefore = plate.getDitherSegments().getSelectedIndex();
        HostView host (processor);

        auto& segments = plate.getDitherSegments();
        // The middle of the picked segment: pick 3 gives 3.5 * 75 / 4 = 65.6 px, pick 0 gives 9.4
        // px.
        click (segments, ((float) c.pick + 0.5f) * (float) segments.getWidth() / 4.0f, 10.0f);

        EXPECT_EQ (processor.dither->getIndex(), c.ditherAfter);
        EXPECT_EQ (processor.noiseShaping->get(), c.noiseShapingAfter);
        EXPECT_EQ (segments.getSelectedIndex(), c.pick);
        // The Dither gesture encloses the whole pick, so it shows as "[]" even when the choice
        // stays at 16-bit. Noise shaping has no gesture at all when it doesn't change.
        EXPECT_EQ (host.of (*processor.dither), c.ditherEvents);
        EXPECT_EQ (host.of (*processor.noiseShaping), c.noiseShapingEvents);

        // Two parameters may have changed, but the user made one click, so one undo must restore
        // both.
        EXPECT_EQ (undoAll(), 1);
        EXPECT_EQ (processor.dither->getIndex(), c.dither);
        EXPECT_EQ (processor.noiseShaping->get(), c.noiseShaping);
        EXPECT_EQ (segments.getSelectedIndex(), shownBefore);
    }
}

TEST_F (TarvoPlateTest, PickingTheShownSegmentDoesNothing)
{
    automate (*processor.dither, 2.0f);
    automate (*processor.noiseShaping, 1.0f);
    processor.undoManager.clearUndoHistory();
    HostView host (processor);

    click (plate.getDitherSegments(), 70.0f, 10.0f);
    EXPECT_EQ (plate.getDitherSegments().getSelectedIndex(), 3);
    // Not even an empty gesture, unlike the step from NS to 16, which opens and closes one on
    // Dither.
    EXPECT_TRUE (host.events.empty());
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (TarvoPlateTest, TheSegmentsFollowTheHostsDitherAndNoiseShaping)
{
    struct Case
    {
        int dither;
        bool noiseShaping;
        int shown;
    };

    // Noise shaping shows only with 16-bit; with Off or 24-bit the segment stays.
    for (const auto& c : { Case { 1, false, 1 }, Case { 1, true, 1 }, Case { 2, true, 3 }, Case { 2, false, 2 },
                           Case { 0, true, 0 }, Case { 2, true, 3 }, Case { 0, false, 0 } })
    {
        // The order of the cases matters, because the two parameters arrive one after the other.
        // From { 0, true } to { 2, true } only Dither changes, and that alone has to bring up NS;
        // from { 2, true } to { 2, false } only noise shaping does.
        automate (*processor.dither, (float) c.dither);
        automate (*processor.noiseShaping, c.noiseShaping ? 1.0f : 0.0f);
        EXPECT_EQ (plate.getDitherSegments().getSelectedIndex(), c.shown) << c.dither << (c.noiseShaping ? " NS" : "");
    }

    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST (TarvoPlateConstruction, ShowsTheStoredDitherStateAtOnce)
{
    // Built by hand instead of through the fixture, which would create the plate before the test
    // could change the processor.
    BlackGlass skin;
    tarvo::TarvoProcessor processor;
    processor.dither->setValueNotifyingHost (processor.dither->convertTo0to1 (2.0f));
    processor.noiseShaping->setValueNotifyingHost (1.0f);

    // Nothing changes after this point, so the segments can't rely on a parameter callback: the
    // constructor has to read both values itself.
    tarvo::TarvoPlate plate (processor);
    EXPECT_EQ (plate.getDitherSegments().getSelectedIndex(), 3);
}

//==============================================================================
TEST_F (TarvoPlateTest, InAWindowThePanelTakesClicksAndDragsAndTheScreenTheRest)
{
    /** Stands in for the meter screen below the plate: counts the presses that reach it. */
    struct Screen : juce::Component
    {
        int presses = 0;
        void mouseDown (const juce::MouseEvent&) override { ++presses; }
    };

    halvex::test::DesktopHost window ({ 60, 60, 732, 516 });
    ASSERT_TRUE (window.isReady());
    Screen screen;
    window.addAndMakeVisible (screen);
    screen.setBounds (window.getLocalBounds());
    // Added after the screen, so it lies in front and only its hitTest lets presses through.
    window.addAndMakeVisible (plate);
    plate.setBounds (window.getLocalBounds());
    // The drag goes through the window's peer, so JUCE itself finds the component under the mouse,
    // unlike the helpers above that call a component's handlers directly.
    auto& peer = *window.getPeer();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    // Beside the panel and in its bevelled-off surroundings: the screen.
    halvex::test::clickAt (window, { 50, 50 });
    halvex::test::clickAt (window, { 366, 500 });
    EXPECT_EQ (screen.presses, 2);

    // On the "24" segment: Dither 24-bit, one undo step.
    processor.undoManager.clearUndoHistory();
    // 28 px into the 75 px wide segments lies in the second one, which runs from 18.75 to 37.5 px.
    halvex::test::clickAt (window, { 556 + 28, 460 });
    EXPECT_EQ (processor.dither->getIndex(), 1);
    EXPECT_EQ (plate.getDitherSegments().getSelectedIndex(), 1);

    // A drag on the Gain knob: after the 5 px that start it, 105 px up of the 220 px for the whole range.
    const auto before = processor.gain->get();
    const juce::Point<float> knob (234.0f, 430.0f);
    halvex::test::sendToPeer (peer, knob, left);
    // Distances from the press point, as in dragUp. The first 5 px only start the drag and don't
    // count towards the value.
    for (const auto dy : { 5.0f, 50.0f, 110.0f })
        halvex::test::sendToPeer (peer, knob.translated (0.0f, -dy), left);
    // No button held any more: this is the release that ends the gesture and closes the undo step.
    halvex::test::sendToPeer (peer, knob.translated (0.0f, -110.0f), {});
    // 42 dB * 105 / 220 is about 20 dB, which stays below the upper limit of 30 dB, so the result
    // isn't clipped.
    EXPECT_NEAR (processor.gain->get() - before, 42.0f * (110.0f - 5.0f) / 220.0f, 0.5f);

    EXPECT_EQ (screen.presses, 2);
    // One step for the click on "24" and one for the whole Gain drag.
    EXPECT_EQ (undoAll(), 2);
    EXPECT_EQ (processor.dither->getIndex(), 0);
    EXPECT_NEAR (processor.gain->get(), before, 1.0e-4f);
    // The plate outlives the window, so it leaves the window first.
    window.removeChildComponent (&plate);
}

//==============================================================================
TEST_F (TarvoPlateTest, TheSelectorsFollowThePlatesFinish)
{
    // With no getFinish set, the plate falls back to purple.
    EXPECT_EQ (plate.finish(), Finish::purple);
    EXPECT_EQ (plate.getStyleDropdown().finish(), Finish::purple);
    EXPECT_EQ (plate.getTruePeakDropdown().finish(), Finish::purple);
    EXPECT_EQ (plate.getDitherSegments().finish(), Finish::purple);

    auto finish = Finish::black;
    // Captured by reference on purpose: changing the variable later, with no call to the plate,
    // must be enough for the selectors to report the new finish.
    plate.getFinish = [&finish] { return finish; };
    EXPECT_EQ (plate.getStyleDropdown().finish(), Finish::black);
    EXPECT_EQ (plate.getTruePeakDropdown().finish(), Finish::black);
    EXPECT_EQ (plate.getDitherSegments().finish(), Finish::black);
    finish = Finish::purple;
    EXPECT_EQ (plate.getDitherSegments().finish(), Finish::purple);
}

TEST_F (TarvoPlateTest, PaintsThePanelFromItsCacheWithTheCaptionsAndTheDivider)
{
    juce::Image image (juce::Image::ARGB, 732, 516, true);
    halvex::test::RecordingContext context (image);
    {
        juce::Graphics g (context);
        plate.paint (g);
    }

    // Read after the paint, which is what fills the cache.
    const auto& cache = plate.getPlateCache();
    EXPECT_TRUE (cache.image.isValid());
    EXPECT_EQ (cache.panelWidth, 536);
    EXPECT_EQ (cache.panelHeight, 133);
    EXPECT_EQ (cache.seed, 23);
    EXPECT_EQ (cache.finish, (int) Finish::purple);

    const juce::Colour caption (0xFFF2F2F5);
    const auto style = context.glyphsOf (caption.withAlpha (0.92f));
    const auto column = context.glyphsOf (caption.withAlpha (0.8f));
    // These sizes are asserted, not just expected, because front() and back() below need at least
    // one glyph. The space in TRUE PEAK isn't counted: 8 + 6 = 14.
    ASSERT_EQ (style.size(), 5u);       // STYLE
    ASSERT_EQ (column.size(), 8u + 6u); // TRUE PEAK, DITHER
    // Baselines, measured from the panel's top at 359: STYLE sits at 425, 6 px above its selector
    // at 431; TRUE PEAK at 388, 6 px above 394; DITHER at 442, 8 px above 450.
    EXPECT_FLOAT_EQ (style.front()->origin.y, 359.0f + 66.0f);
    EXPECT_FLOAT_EQ (column.front()->origin.y, 359.0f + 29.0f);
    EXPECT_FLOAT_EQ (column.back()->origin.y, 359.0f + 83.0f);
    EXPECT_EQ (style.front()->font.getTypefacePtr()->getName(), "Roboto Condensed");

    const auto shade = context.shapesOf (juce::Colours::black.withAlpha (0.55f));
    const auto light = context.shapesOf (juce::Colour::fromRGB (235, 235, 242).withAlpha (0.12f));
    ASSERT_EQ (shade.size(), 1u);
    ASSERT_EQ (light.size(), 1u);
    const auto expectNear = [] (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-3f);
        EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-3f);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-3f);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-3f);
    };
    // The divider is a dark line at x 554 with a light one beside it at 555. It fills the gap
    // between the Link knob, which ends at 548, and the Dither segments, which start at 556.
    expectNear (shade.front()->path.getBounds(), { 98.0f + 456.0f, 359.0f + 24.0f, 1.0f, 84.8f });
    expectNear (light.front()->path.getBounds(), { 98.0f + 457.0f, 359.0f + 24.0f, 1.0f, 84.8f });
}

//==============================================================================
namespace
{
/** The plate over a stand-in for the meter screen, so the panel's edges and shadow show. */
struct ScreenWithPlate : juce::Component
{
    // Borrowed, not owned: the same plate is shown in one of these after another, and the
    // destructor takes it out again.
    tarvo::TarvoPlate& plate;

    explicit ScreenWithPlate (tarvo::TarvoPlate& p) : plate (p)
    {
        setSize (732, 516);
        addAndMakeVisible (plate);
        plate.setBounds (getLocalBounds());
    }

    ~ScreenWithPlate() override { removeChildComponent (&plate); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (varnel::tessel::glassBlack);
        g.setColour (juce::Colour (0xFF1B1834));
        for (int y = 40; y < getHeight(); y += 40)
            g.fillRect (0, y, getWidth(), 1);
    }
};
} // namespace

TEST_F (TarvoPlateTest, PicturesOfThePlateInBothFinishesAtOneAndTwoTimes)
{
    // Held for the whole test, since each screen below is given only the raw pointer.
    auto lookAndFeel = varnel::sharedLookAndFeel();
    varnel::applyPaletteToLookAndFeel (*lookAndFeel);

    struct Setting
    {
        const char* name;
        float gain, ceiling, release, lookahead, link;
        int style, truePeak, dither;
        bool noiseShaping;
    };

    const Setting settings[] = {
        { "defaults", 0.0f, -1.0f, 80.0f, 1.5f, 100.0f, 0, 2, 0, false },
        { "loud", 12.5f, -0.3f, 1.0f, 5.0f, 35.0f, 2, 4, 2, true },
        { "low", -12.0f, -30.0f, 1000.0f, 0.1f, 0.0f, 3, 0, 1, false },
    };

    for (const auto finish : { Finish::purple, Finish::black })
    {
        // Captured by value, because the function stays in the plate after this pass of the loop
        // has ended.
        plate.getFinish = [finish] { return finish; };
        for (const auto& s : settings)
        {
            automate (*processor.gain, s.gain);
            automate (*processor.ceiling, s.ceiling);
            automate (*processor.release, s.release);
            automate (*processor.lookahead, s.lookahead);
            automate (*processor.link, s.link);
            automate (*processor.style, (float) s.style);
            automate (*processor.oversampling, (float) s.truePeak);
            automate (*processor.dither, (float) s.dither);
            automate (*processor.noiseShaping, s.noiseShaping ? 1.0f : 0.0f);
            // Nothing drives animation frames here, so the knobs are stepped by hand from 1.0 to
            // 2.0 in steps of 0.05, to give them time to arrive at the new values before the
            // picture is taken.
            for (auto* knob : { &plate.getGainKnob(), &plate.getCeilingKnob(), &plate.getReleaseKnob(),
                                &plate.getLookaheadKnob(), &plate.getLinkKnob() })
                for (double t = 1.0; t < 2.0; t += 0.05)
                    knob->advanceFrame (t);

            ScreenWithPlate screen (plate);
            screen.setLookAndFeel (lookAndFeel.get());
            for (const auto scale : { 1.0f, 2.0f })
            {
                // The snapshot includes the child components, so the controls show as well. At
                // scale 2 it is 1464 x 1032 pixels.
                const auto image = screen.createComponentSnapshot (screen.getLocalBounds(), true, scale);
                const auto name = juce::String ("plate-") + (finish == Finish::purple ? "purple" : "black") + "-"
                                  + s.name + "-" + juce::String ((int) scale) + "x";
                EXPECT_TRUE (halvex::test::writePicture (image, name));
                // The panel with its shadow, cut out at full resolution for a closer look.
                const auto around = plate.getPanel().expanded (36).getIntersection (screen.getLocalBounds());
                // The cut is worked out in unscaled pixels and scaled afterwards. 36 px around the
                // panel would reach down to y 528, so it is trimmed to the screen: { 62, 323, 608,
                // 193 }, which at 2x becomes { 124, 646, 1216, 386 }.
                EXPECT_TRUE (
                    halvex::test::writePicture (image.getClippedImage ((around.toFloat() * scale).toNearestInt()),
                                                name + "-panel"));
                // 2 for both scales here: the cached panel is rendered at double size from the
                // start, and by this formula the figure grows only when the scale passes 2.
                EXPECT_FLOAT_EQ (plate.getPlateCache().renderScale, 2.0f * juce::jmax (1.0f, scale / 2.0f));
            }
            // Detached before the screen is destroyed, so the screen doesn't keep using the look
            // and feel while it is torn down.
            screen.setLookAndFeel (nullptr);
        }
    }
}
