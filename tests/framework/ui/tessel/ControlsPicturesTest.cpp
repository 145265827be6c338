// Pictures of the plate finishes and the widget set for a developer to look at, written to
// build/<preset>/tests/pictures.
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/ChoiceAttachment.h"
#include "framework/ui/tessel/GlassDropdown.h"
#include "framework/ui/tessel/GlassWell.h"
#include "framework/ui/tessel/GrRangeSwitch.h"
#include "framework/ui/tessel/PlateCache.h"
#include "framework/ui/tessel/SegmentSwitch.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/InterfaceDriver.h"
#include "tests/support/PictureChecks.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using varnel::tessel::Finish;

// Component units to picture pixels: the 616 by 213 plate component becomes a 1232 by 426 picture.
// Rectangles used to sample a picture must be multiplied by it too.
constexpr float pictureScale = 2.0f;

const char* finishName (Finish finish) { return finish == Finish::purple ? "purple" : "black"; }

/** A plate with the widget set on it, laid out roughly like a control plate. */
struct Bench : juce::Component
{
    Finish finish;
    // The controls are placed from this rectangle's top-left corner. With the 24 added on the
    // right and at the bottom, the bench is 24 + 536 + 24 = 584 wide and 24 + 133 + 24 = 181 high.
    juce::Rectangle<int> panel { 24, 24, 536, 133 };
    varnel::tessel::PlateCache cache;

    // Declared ahead of the attachments because their initialisers look up its parameters. Members
    // are destroyed in reverse, so the attachments go while the dropdowns and the parameters still
    // exist.
    tarvo::TarvoProcessor processor;
    varnel::tessel::GlassDropdown style, truePeak;
    varnel::tessel::SegmentSwitch dither { { "OFF", "24", "16", "NS" }, "Dither" };
    varnel::tessel::SegmentSwitch offOn { { "OFF", "ON" }, "Auto" };
    varnel::tessel::SegmentSwitch single { { "Link" }, "Link" };
    varnel::tessel::GrRangeSwitch range;
    float rangeDb = 24.0f;
    varnel::tessel::ChoiceAttachment styleAttachment { style, choice (tarvo::ids::style), nullptr, {} };
    varnel::tessel::ChoiceAttachment truePeakAttachment { truePeak, choice (tarvo::ids::oversampling), nullptr, {} };

    explicit Bench (Finish f) : finish (f)
    {
        setSize (panel.getRight() + 24, panel.getBottom() + 24);
        const auto px = panel.getX(), py = panel.getY();

        // The controls ask for the finish through a hook that captures this bench, so they read
        // the field's value at the time of the call and depend on the bench staying where it is.
        for (auto* d : { &style, &truePeak })
            d->getFinish = [this] { return finish; };
        for (auto* s : { &dither, &offOn, &single })
            s->getFinish = [this] { return finish; };
        // Both hooks work on the same field, so a range picked in the switch is what it reads
        // back.
        range.getRange = [this] { return rangeDb; };
        range.setRange = [this] (float dB) { rangeDb = dB; };

        addAndMakeVisible (style);
        style.setBounds (px + 5, py + 72, 93, 24);
        addAndMakeVisible (truePeak);
        truePeak.setBounds (px + 473, py + 35, 46, 24);
        addAndMakeVisible (dither);
        dither.setBounds (px + 458, py + 91, 75, 20);
        // Index 3 is "NS", the last of the four segments.
        dither.setIndexWithoutNotification (3);
        addAndMakeVisible (offOn);
        offOn.setBounds (px + 140, py + 40, 60, 20);
        offOn.setIndexWithoutNotification (1);
        addAndMakeVisible (single);
        single.setBounds (px + 220, py + 40, 50, 20);
        single.setIndexWithoutNotification (0);
        addAndMakeVisible (range);
        range.setBounds (px + 300, py + 40, 38, 22);
    }

    // The id has to name a choice parameter: the cast gives null for anything else, and the result
    // is dereferenced at once.
    juce::AudioParameterChoice& choice (const char* id)
    {
        return *dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id));
    }

    // Painted back to front: the glass, the plate, then the well. JUCE paints child components
    // after this, so the widgets land on top of the plate.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (varnel::tessel::glassBlack);
        cache.draw (g, *this, panel, finish, 23);

        // A bare glass well, as values sit in.
        varnel::tessel::drawGlassWell (g,
                                       juce::Rectangle<float> (140.0f, 96.0f, 120.0f, 24.0f)
                                           .translated ((float) panel.getX(), (float) panel.getY()),
                                       finish);
    }
};

class ControlsPictures : public ::testing::Test
{
protected:
    // As a member it is constructed before the constructor body below switches the skin, and it
    // lives until the test body is over.
    halvex::test::ScopedPalette restore;

    ControlsPictures()
    {
        varnel::Accent accent {};
        varnel::applySkin (varnel::Skin::blackGlass, accent);
    }
};

TEST_F (ControlsPictures, PlateInBothFinishes)
{
    // Mean panel colour of each finish, filled inside the loop and compared after it.
    std::map<Finish, juce::Colour> metal;
    for (const auto finish : { Finish::purple, Finish::black })
    {
        struct PlateOnly : juce::Component
        {
            Finish finish;
            varnel::tessel::PlateCache cache;

            void paint (juce::Graphics& g) override
            {
                g.fillAll (varnel::tessel::glassBlack);
                // Leaves 40 units of bare glass on every side: 40 + 536 + 40 = 616 and 40 + 133 +
                // 40 = 213.
                cache.draw (g, *this, { 40, 40, 536, 133 }, finish, 23);
            }
        } plate;
        plate.finish = finish;
        plate.setSize (616, 213);

        const auto image = plate.createComponentSnapshot (plate.getLocalBounds(), true, pictureScale);
        EXPECT_TRUE (halvex::test::writePicture (image, juce::String ("tessel_plate_") + finishName (finish)));
        // Read after the snapshot because drawing sets it. It shows that the plate was rendered
        // for the snapshot's scale and not stretched from a smaller one.
        EXPECT_FLOAT_EQ (plate.cache.renderScale, pictureScale);

        // The panel where it was asked for, the glass around it, and the finish's colour: purple
        // leans to blue, black stays grey.
        const auto at = [] (int x, int y, int w, int h)
        { return (juce::Rectangle<int> (x, y, w, h).toFloat() * pictureScale).toNearestInt(); };
        // The sample ends at 34, six units short of the panel's edge at 40. In the picture it is
        // the square from 8 to 68.
        EXPECT_LE (halvex::test::colourDistance (halvex::test::meanColour (image, at (4, 4, 30, 30)),
                                                 varnel::tessel::glassBlack),
                   1);
        // Set in by 20 units from each edge of the panel, so the rim does not weigh on the mean.
        metal[finish] = halvex::test::meanColour (image, at (60, 60, 496, 93));
        EXPECT_GT (halvex::test::colourDistance (metal[finish], varnel::tessel::glassBlack), 8);
    }
    // Two separate limits: purple needs blue more than 15 above green, while black may differ by
    // at most 5 in either direction.
    EXPECT_GT (metal[Finish::purple].getBlue(), metal[Finish::purple].getGreen() + 15)
        << metal[Finish::purple].toDisplayString (false);
    EXPECT_LT (std::abs (metal[Finish::black].getBlue() - metal[Finish::black].getGreen()), 6)
        << metal[Finish::black].toDisplayString (false);
}

TEST_F (ControlsPictures, DropdownsAndSwitchesOnThePlate)
{
    for (const auto finish : { Finish::purple, Finish::black })
    {
        Bench bench (finish);
        // The snapshot paints the children as well, so the bench needs no window here.
        const auto image = bench.createComponentSnapshot (bench.getLocalBounds(), true, pictureScale);
        EXPECT_TRUE (halvex::test::writePicture (image, juce::String ("tessel_controls_") + finishName (finish)));
    }
}

TEST_F (ControlsPictures, FocusedDropdownAndSwitch)
{
    // Keyboard focus needs a component that is showing on the desktop. The host is declared before
    // the bench, so the bench is destroyed first and detaches itself from a living parent.
    halvex::test::DesktopHost host ({ 100, 100, 640, 220 });
    ASSERT_TRUE (host.isReady());
    Bench bench (Finish::purple);
    host.addAndMakeVisible (bench);

    // The element type is spelled out because the three controls have different classes, from
    // which no common type could be deduced.
    for (auto* focused : std::initializer_list<juce::Component*> { &bench.style, &bench.dither, &bench.range })
    {
        // Taking the focus removes it from the control before, so each picture shows one focused
        // control.
        focused->grabKeyboardFocus();
        ASSERT_TRUE (focused->hasKeyboardFocus (false));
        const auto image = bench.createComponentSnapshot (bench.getLocalBounds(), true, pictureScale);
        // The control's title ends the file name without its spaces, so "True Peak" would give
        // "TruePeak". Two controls with the same title would write to the same name.
        EXPECT_TRUE (
            halvex::test::writePicture (image, "tessel_controls_focus_" + focused->getTitle().removeCharacters (" ")));
    }
}
} // namespace
