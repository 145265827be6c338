// The knob's painting in the three skins, read back through a recording context (layers, texts,
// colours), and contact sheets of knobs for a developer to look at.
#include "framework/ui/AutoReleaseLink.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Knob.h"
#include "framework/ui/LookAndFeel.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/GlassKnob.h"
#include "product/engine/ParameterIds.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/TestSkins.h"
#include "tests/framework/ui/RecordingContext.h"
#include "tests/support/PictureChecks.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/Pictures.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using halvex::test::RecordingContext;
using varnel::Knob;

// The tests find texts by exact colour, so these three must stay distinct: a glyph in the number's
// colour counts as number, one in the unit's colour as unit. They are opaque; the caption is
// looked up at alpha 0.92 when enabled, and all three at alpha 0.5 when disabled.
const juce::Colour numberColour { 0xFFF4F4F7 };
const juce::Colour unitColour { 0xFFC4C4CC };
const juce::Colour captionColour { 0xFFF2F2F5 };

/** The glyphs a text puts on screen: spaces draw nothing. */
int glyphCount (const juce::String& text)
{
    // Empty text leaves this array empty and gives 0, so an expected unit of "" means that nothing
    // may be drawn in the unit's colour. "L 30" loses its space and counts three glyphs.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    varnel::fonts::condensed (13.0f, 3, true).getGlyphPositions (text.removeCharacters (" "), glyphs, offsets);
    return glyphs.size();
}

// Members are destroyed in reverse order and after a test's locals, so the knobs, which are given
// the processor's parameters and undo manager, go first, then the processor, and the palette guard
// last.
struct KnobDrawingTest : ::testing::Test
{
    halvex::test::ScopedPalette restore;
    tarvo::TarvoProcessor processor;

    // The body runs after the members are built, so the palette guard already exists when the skin
    // changes. Tests for another skin call useSkin again before they build a knob or read a
    // palette colour.
    KnobDrawingTest() { useSkin (varnel::Skin::blackGlass); }

    static void useSkin (varnel::Skin skin) { halvex::test::useSkin (skin); }

    // The id must name an existing parameter, because getParameter returns null for an unknown one
    // and the result is dereferenced at once.
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }

    // The host setter takes 0 to 1, so the plain value is converted first: gain at -12 dB, the
    // bottom of its range, is written as 0.
    void setPlain (const char* id, float plain) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (plain)); }

    std::unique_ptr<Knob> makeKnob (const char* id, int width = 64, int height = 106)
    {
        auto knob = std::make_unique<Knob> (param (id), &processor.undoManager, param (id).getName (64),
                                            Knob::Style::fromMinimum);
        // The first change from an empty size already runs resized(). Tests that change the style
        // or size class afterwards call it again themselves.
        knob->setSize (width, height);
        return knob;
    }

    /** Paints the knob into a fresh recording. */
    static std::unique_ptr<RecordingContext> record (Knob& knob)
    {
        // Static, so that it outlives the returned recording built on it. At 160 by 160 it holds
        // the largest knob recorded here, 120 by 150.
        static juce::Image image (juce::Image::ARGB, 160, 160, true);
        auto context = std::make_unique<RecordingContext> (image);
        juce::Graphics g (*context);
        // Calling paint directly records only the knob's own drawing; child components are not
        // painted, as they would be by paintEntireComponent.
        knob.paint (g);
        return context;
    }
};
} // namespace

TEST_F (KnobDrawingTest, AValueTextSplitsIntoNumberAndUnitOnlyWhenTheUnitHasNoDigit)
{
    // An empty override leaves the hook unset, so the knob shows the parameter's own text for the
    // plain value. An empty unit means that the whole text belongs to the number.
    struct Case
    {
        const char* id;
        float plain;
        const char* override;
        const char* number;
        const char* unit;
    };

    // "-12.0 dB" splits into five number glyphs and two unit glyphs. In "L 30" the part after the
    // space has a digit, so all three glyphs stay in the number's colour; a split would leave one
    // there. "  3 dB " shows that outer spaces don't disturb the split.
    const Case cases[] = {
        { tarvo::ids::gain, -12.0f, "", "-12.0", "dB" },   { tarvo::ids::ceiling, -1.0f, "", "-1.0", "dB" },
        { tarvo::ids::lookahead, 1.5f, "", "1.50", "ms" }, { tarvo::ids::link, 100.0f, "", "100%", "" },
        { tarvo::ids::gain, 0.0f, "Auto", "Auto", "" },    { tarvo::ids::gain, 0.0f, "L 30", "L 30", "" },
        { tarvo::ids::gain, 0.0f, "  3 dB ", "3", "dB" },
    };

    for (const auto& c : cases)
    {
        setPlain (c.id, c.plain);
        auto knob = makeKnob (c.id);
        const juce::String override (c.override);
        if (override.isNotEmpty())
            knob->textOverride = [override] { return override; };

        const auto recording = record (*knob);
        SCOPED_TRACE (knob->valueText());
        // Only counts are compared, not characters, so a case proves its split through the lengths
        // of the two parts.
        EXPECT_EQ ((int) recording->glyphsOf (numberColour).size(), glyphCount (c.number));
        EXPECT_EQ ((int) recording->glyphsOf (unitColour).size(), glyphCount (c.unit));
        // The caption is the label in capitals.
        EXPECT_EQ ((int) recording->glyphsOf (captionColour.withAlpha (0.92f)).size(), glyphCount (knob->getLabel()));
    }
}

TEST_F (KnobDrawingTest, ReleaseAtItsMinimumReadsAutoWithoutAUnit)
{
    // The reference cast needs a bool parameter behind this id; for another type dynamic_cast
    // gives null.
    auto& autoRelease = *dynamic_cast<juce::AudioParameterBool*> (&param (tarvo::ids::autoRelease));
    auto knob = makeKnob (tarvo::ids::release);
    // Declared after the knob it refers to, so it is destroyed before it.
    varnel::AutoReleaseLink link (*knob, param (tarvo::ids::release), autoRelease, nullptr);

    knob->setNormalisedValue (0.0f, false);
    const auto recording = record (*knob);
    EXPECT_EQ ((int) recording->glyphsOf (numberColour).size(), glyphCount ("Auto"));
    EXPECT_TRUE (recording->glyphsOf (unitColour).empty());
}

TEST_F (KnobDrawingTest, ADisabledKnobDrawsItsDialInALayerAtFortyPercentAndItsTextsDimmed)
{
    setPlain (tarvo::ids::gain, -12.0f);
    auto knob = makeKnob (tarvo::ids::gain);

    {
        const auto enabled = record (*knob);
        EXPECT_TRUE (enabled->layerOpacities.empty());
        EXPECT_FALSE (enabled->glyphsOf (captionColour.withAlpha (0.92f)).empty());
        EXPECT_FALSE (enabled->glyphsOf (numberColour).empty());
    }

    knob->setEnabled (false);
    const auto disabled = record (*knob);
    // One layer and no more, at exactly 0.4. The enabled recording above has none, which shows
    // that the layer comes from the disabled state.
    ASSERT_EQ (disabled->layerOpacities, std::vector<float> { 0.4f });

    // Looked up in its full colour: the pointer isn't recoloured when disabled, it fades only
    // through the layer around it.
    const auto pointer = disabled->shapesOf (varnel::tessel::glassKnob::pointerColour);
    ASSERT_EQ (pointer.size(), 1u);
    EXPECT_EQ (pointer.front()->layers, 1);
    EXPECT_FLOAT_EQ (pointer.front()->opacity, 0.4f);

    const auto caption = disabled->glyphsOf (captionColour.withAlpha (0.5f));
    const auto number = disabled->glyphsOf (numberColour.withAlpha (0.5f));
    const auto unit = disabled->glyphsOf (unitColour.withAlpha (0.5f));
    ASSERT_FALSE (caption.empty());
    ASSERT_FALSE (number.empty());
    ASSERT_FALSE (unit.empty());
    // The texts are dimmed by their own alpha of 0.5 and must lie outside the layer. Inside it
    // they would fade twice, to 0.5 x 0.4 = 0.2.
    for (const auto* glyph : { caption.front(), number.front(), unit.front() })
        EXPECT_EQ (glyph->layers, 0);
}

TEST_F (KnobDrawingTest, TheGlassKnobSitsOneAboveTheDialCentreAtAFractionOfItsWidth)
{
    auto knob = makeKnob (tarvo::ids::gain);
    knob->resized();
    const auto recording = record (*knob);

    // The contact shadow nearest the body: 2r + 0.6 wide, its left edge at cx - r.
    const auto contact = recording->shapesOf (juce::Colours::black.withAlpha (0.55f));
    ASSERT_FALSE (contact.empty());
    // The dial is 64 px wide here, so r = round (32 / 1.45) = round (22.07) = 22; the shadow is
    // then 44.6 px wide and starts at x = 10.
    const auto r = std::round (64.0f / 2.0f / 1.45f);
    EXPECT_NEAR (contact.front()->path.getBounds().getWidth(), 2.0f * r + 0.6f, 1.0e-3f);
    EXPECT_NEAR (contact.front()->path.getBounds().getX(), 32.0f - r, 1.0e-3f);
    // The pointer follows the shown value: the default 0 dB is 12/42 of the range. The body's
    // centre, one above the dial's, lands on a whole pixel.
    const auto pointer = recording->shapesOf (varnel::tessel::glassKnob::pointerColour);
    ASSERT_EQ (pointer.size(), 1u);
    // The dial spans y 17.5 to 81.5, so its centre is 49.5; one above is 48.5, which std::round
    // takes away from zero to 49.
    const juce::Point<float> centre (32.0f, std::round (17.5f + 32.0f - 1.0f));
    // The middle of the pointer's bounds gives its direction from the body's centre. Since y grows
    // downwards it is negated below, so that 0 degrees points up and positive angles run
    // clockwise: 12 / 42 x 270 - 135 is about -57.9 degrees, left of the top.
    const auto tip = pointer.front()->path.getBounds().getCentre() - centre;
    EXPECT_NEAR (juce::radiansToDegrees (std::atan2 (tip.x, -tip.y)), 12.0f / 42.0f * 270.0f - 135.0f, 1.0f);

    // The caption's baseline is 4 px above the label's bottom, centred on the knob.
    const auto caption = recording->glyphsOf (captionColour.withAlpha (0.92f));
    ASSERT_FALSE (caption.empty());
    EXPECT_FLOAT_EQ (caption.front()->origin.y, 12.0f);
}

TEST_F (KnobDrawingTest, WithTheTextEntryOpenTheWellHasNoValueText)
{
    auto knob = makeKnob (tarvo::ids::gain);
    knob->showTextEntry();
    ASSERT_NE (knob->getTextEntry(), nullptr);

    const auto recording = record (*knob);
    EXPECT_TRUE (recording->glyphsOf (numberColour).empty());
    EXPECT_TRUE (recording->glyphsOf (unitColour).empty());
    // The well is still there: its black-finish face gradient.
    bool wellDrawn = false;
    // The face is recognised by its gradient's first colour. isGradient() must be tested first,
    // because a plain fill has no gradient to dereference.
    for (const auto& s : recording->shapes)
        wellDrawn = wellDrawn || (s.fill.isGradient() && s.fill.gradient->getColour (0) == juce::Colour (0xFF070709));
    EXPECT_TRUE (wellDrawn);
    knob->closeTextEntry();
}

TEST_F (KnobDrawingTest, TheDarkSkinDrawsNoValueArcAtTheCentreOfACentredKnob)
{
    useSkin (varnel::Skin::studio);
    // Read after the skin change, since the accent belongs to the current palette.
    const auto accent = varnel::currentPalette().accent;

    struct Case
    {
        Knob::Style style;
        float value;
        int arcs; // three glows and the arc itself, or nothing
    };

    // The arc covers the span from the style's origin to the value. It is empty at 0.5 from the
    // centre and at 0 from the minimum; 0.2 and 0.75 check both sides of the centre.
    for (const auto& c : { Case { Knob::Style::fromCentre, 0.5f, 0 }, Case { Knob::Style::fromCentre, 0.75f, 4 },
                           Case { Knob::Style::fromCentre, 0.2f, 4 }, Case { Knob::Style::fromMinimum, 0.0f, 0 },
                           Case { Knob::Style::fromMinimum, 0.5f, 4 } })
    {
        // Set before the knob is built, because a new knob shows its value at once, while a later
        // change would ease in and leave the first painting at the old value.
        param (tarvo::ids::link).setValueNotifyingHost (c.value);
        auto knob = makeKnob (tarvo::ids::link, 100, 136);
        knob->style = c.style;
        knob->resized();
        const auto recording = record (*knob);

        int arcs = 0;
        // The glows and the arc share the same first gradient colour, so one test counts all four
        // shapes.
        for (const auto& s : recording->shapes)
            arcs += s.fill.isGradient() && s.fill.gradient->getColour (0) == accent.secondary ? 1 : 0;
        EXPECT_EQ (arcs, c.arcs) << c.value;
    }
}

TEST_F (KnobDrawingTest, TheLightSkinLightsTheDotsInsideTheSpanAndKeepsTheCentreDotLit)
{
    useSkin (varnel::Skin::instrument);
    const auto& palette = varnel::currentPalette();
    param (tarvo::ids::link).setValueNotifyingHost (0.5f);
    auto knob = makeKnob (tarvo::ids::link, 120, 150);
    knob->style = Knob::Style::fromCentre;
    knob->resized();

    const auto on = palette.text; // size class 1
    // An unlit dot lies 18 percent of the way from the faint text colour to the dim one; the match
    // is exact, so the blend must equal the knob's own.
    const auto off = palette.textFaint.interpolatedWith (palette.textDim, 0.18f);
    const auto recording = record (*knob);
    // There are eleven dots, a tenth of the range apart. At 0.5 from the centre the span is empty,
    // yet the middle dot stays lit, which leaves ten unlit.
    EXPECT_EQ (recording->shapesOf (on).size(), 1u + 0u); // the centre dot alone (the pointer is `popup`)
    EXPECT_EQ (recording->shapesOf (off).size(), 10u);

    // From the minimum at 0.3: dots 0, 1, 2, 3 lit.
    param (tarvo::ids::link).setValueNotifyingHost (0.3f);
    knob->style = Knob::Style::fromMinimum;
    // The parameter changed under an existing knob, so its shown value still has to ease from 0.5
    // to 0.3. The first frame covers only a sixtieth of a second; the second, a second later,
    // brings it below 0.4, where a fifth dot would be lit.
    knob->advanceFrame (1.0);
    knob->advanceFrame (2.0);
    const auto fromMinimum = record (*knob);
    EXPECT_EQ (fromMinimum->shapesOf (on).size(), 4u);
    EXPECT_EQ (fromMinimum->shapesOf (off).size(), 7u);
}

//==============================================================================
namespace
{
/** Paints one knob per cell into a sheet at 2x: the knob at several values, hovered, dragged,
    disabled, centred and with its entry open. */
struct KnobSheet
{
    static constexpr float scale = 2.0f;
    // Must stay declared before the Graphics, which is constructed on it.
    juce::Image image;
    juce::Graphics g;
    juce::Rectangle<int> cell;
    // A running index over the whole sheet, not just one row: in five columns, 7 means the third
    // cell of the second row.
    int column = 0;

    KnobSheet (int columns, int rows, juce::Rectangle<int> cellSize, juce::Colour background)
        : image (juce::Image::ARGB, (int) scale * columns * cellSize.getWidth(),
                 (int) scale * rows * cellSize.getHeight(), true),
          g (image), cell (cellSize)
    {
        // From here on cells and knobs are placed in unscaled units while the image holds twice as
        // many pixels each way.
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (background);
    }

    /** Paints the knob centred in the next cell, over `background` when it is not transparent. */
    void paint (juce::Component& knob, juce::Colour background = juce::Colours::transparentBlack)
    {
        // The column count is recovered from the image: five cells of 88 at 2x are 880 px, and 880
        // / (2 x 88) = 5. Only the cell's size matters, its own position is ignored.
        const auto columns = image.getWidth() / ((int) scale * cell.getWidth());
        const juce::Point<int> corner ((column % columns) * cell.getWidth(), (column / columns) * cell.getHeight());
        // Without the saved state each setOrigin below would add to the one before, and the cells
        // would drift across the sheet.
        juce::Graphics::ScopedSaveState state (g);
        if (! background.isTransparent())
        {
            g.setColour (background);
            g.fillRect (cell.withPosition (corner));
        }

        g.setOrigin (
            corner
            + juce::Point<int> ((cell.getWidth() - knob.getWidth()) / 2, (cell.getHeight() - knob.getHeight()) / 2));
        // Paints children too, so an open text entry appears in the picture.
        knob.paintEntireComponent (g, false);
        ++column;
    }
};
} // namespace

TEST_F (KnobDrawingTest, PicturesOfKnobsInEverySkin)
{
    auto lookAndFeel = varnel::sharedLookAndFeel();

    struct SkinCase
    {
        varnel::Skin skin;
        juce::Rectangle<int> knobSize;
    };

    for (const auto& s :
         { SkinCase { varnel::Skin::blackGlass, { 64, 106 } }, SkinCase { varnel::Skin::studio, { 100, 136 } },
           SkinCase { varnel::Skin::instrument, { 120, 150 } } })
    {
        useSkin (s.skin);
        // Must follow useSkin, since it copies the palette that is current at that moment.
        varnel::applyPaletteToLookAndFeel (*lookAndFeel);
        const auto background =
            s.skin == varnel::Skin::blackGlass ? varnel::tessel::glassBlack : varnel::currentPalette().panel;
        // Each cell leaves 12 px around the knob. The instrument skin gets a third row for the two
        // further size classes.
        KnobSheet sheet (5, s.skin == varnel::Skin::instrument ? 3 : 2, s.knobSize.expanded (12), background);

        juce::Component holder;
        holder.setLookAndFeel (lookAndFeel.get());
        const auto add = [&] (const char* id, float normalised, std::function<void (Knob&)> setUp)
        {
            // The value is written before the knob exists, so the picture shows it settled rather
            // than at the start of an animation.
            param (id).setValueNotifyingHost (normalised);
            auto knob = makeKnob (id, s.knobSize.getWidth(), s.knobSize.getHeight());
            holder.addAndMakeVisible (*knob);
            if (setUp)
                setUp (*knob);
            sheet.paint (*knob);
            holder.removeChildComponent (knob.get());
        };

        // Row one: the range from minimum to maximum.
        for (const auto v : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
            add (tarvo::ids::gain, v, {});

        // Row two: hovered and dragged, disabled, centred style, the entry open, release "Auto".
        add (tarvo::ids::ceiling, 0.9f,
             [] (Knob& k)
             {
            // Entering only sets the hover animation's target. The frames that follow, almost
            // three seconds of them, carry it there before the picture is taken.
            k.mouseEnter (halvex::test::mouseEventAt (k, {}));
            for (double t = 0.1; t < 3.0; t += 0.05)
                k.advanceFrame (t);
        });
        add (tarvo::ids::lookahead, 0.6f, [] (Knob& k) { k.setEnabled (false); });
        add (tarvo::ids::link, 0.7f, [] (Knob& k) { k.style = Knob::Style::fromCentre; });
        add (tarvo::ids::gain, 0.4f, [] (Knob& k) { k.showTextEntry(); });
        add (tarvo::ids::release, 0.0f, [this] (Knob& k) { k.textOverride = [] { return juce::String ("Auto"); }; });

        if (s.skin == varnel::Skin::instrument)
            for (const auto sizeClass : { 0, 2 })
                add (tarvo::ids::gain, 0.65f,
                     [sizeClass] (Knob& k)
                     {
                    k.sizeClass = sizeClass;
                    k.resized();
                });

        EXPECT_TRUE (
            halvex::test::writePicture (sheet.image, juce::String ("knob-") + halvex::test::skinName (s.skin)));
        holder.setLookAndFeel (nullptr);

        // Each cell holds a knob; the minimum and maximum knobs differ (their pointers), and the
        // disabled one is fainter than its enabled neighbour.
        const auto cellSize = (s.knobSize.expanded (12).toFloat() * KnobSheet::scale).toNearestInt();
        const auto cell = [&] (int index)
        { return cellSize.withPosition ((index % 5) * cellSize.getWidth(), (index / 5) * cellSize.getHeight()); };
        // Checks the two rows that each skin has; the instrument skin's extra cells 10 and 11 are
        // only there to look at.
        for (int index = 0; index < 10; ++index)
            EXPECT_GT (halvex::test::pixelsUnlike (sheet.image, cell (index), background), 500) << "cell " << index;
        // Cells 0 and 4 hold gain at 0 and 1. The clipped images start at their own origin, hence
        // the comparison area at zero.
        EXPECT_GT (halvex::test::pixelsDiffering (sheet.image.getClippedImage (cell (0)),
                                                  sheet.image.getClippedImage (cell (4)), cellSize.withZeroOrigin()),
                   100);
        // Compares mean colours over the whole cell: cell 6 is the disabled lookahead knob, cell 5
        // the hovered ceiling knob beside it.
        const auto contrast = [&] (int index)
        { return halvex::test::colourDistance (halvex::test::meanColour (sheet.image, cell (index)), background); };
        EXPECT_LT (contrast (6), contrast (5)) << "disabled: fainter against the background";
    }
}

TEST_F (KnobDrawingTest, PictureOfFocusedKnobs)
{
    halvex::test::DesktopHost host ({ 100, 100, 300, 160 });
    ASSERT_TRUE (host.isReady());
    auto lookAndFeel = varnel::sharedLookAndFeel();
    KnobSheet sheet (3, 1, { 0, 0, 88, 130 }, varnel::tessel::glassBlack);

    for (const auto skin : { varnel::Skin::blackGlass, varnel::Skin::studio, varnel::Skin::instrument })
    {
        useSkin (skin);
        auto knob = makeKnob (tarvo::ids::gain, 64, 106);
        host.addAndMakeVisible (*knob);
        // Focus can only be taken by a component showing in a window, which is why this picture
        // needs the desktop host.
        knob->grabKeyboardFocus();
        ASSERT_TRUE (knob->hasKeyboardFocus (false));
        // The three skins share one sheet, so each cell is given its own skin's ground instead of
        // the sheet's black.
        sheet.paint (*knob,
                     skin == varnel::Skin::blackGlass ? varnel::tessel::glassBlack : varnel::currentPalette().panel);
    }

    EXPECT_TRUE (halvex::test::writePicture (sheet.image, "knob-focused"));
}
