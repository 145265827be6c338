// Pictures of the look in every skin, written to build/<preset>/tests/pictures for a developer to
// look at: a real popup menu (a desktop window, under Xvfb when there is no display) and a text sample.
#include "framework/ui/DisplayCase.h"
#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/LookAndFeel.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/ShadowCache.h"
#include "tests/framework/ui/TestSkins.h"
#include "tests/framework/ui/InterfaceDriver.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScopedPalette.h"

#include <VarnelBinaryData.h>
#include <gtest/gtest.h>

namespace
{
using halvex::test::skinName;
using halvex::test::useSkin;
using varnel::Skin;

// Both the snapshots and the pixel expectations use this factor. Keep it a whole number: two
// positions below cast it to int, so 1.5 would be cut to 1 there while the images were still drawn
// at 1.5.
constexpr float pictureScale = 2.0f;

using halvex::test::findMenuWindow;
using halvex::test::pumpMessagesUntil;

/** Opens a real popup menu on the desktop for a focused host window, highlights its first item with
    the keyboard and returns a snapshot of the menu's window at pictureScale. */
juce::Image snapshotOfOpenMenu()
{
    // The host is the menu's target component, so it has to outlive the menu; the wait at the end
    // of this function sees to that.
    halvex::test::DesktopHost host;
    EXPECT_TRUE (host.isReady()) << "the host window did not get the keyboard focus";

    juce::PopupMenu finishes;
    finishes.addItem (20, "Purple", true, true);
    finishes.addItem (21, "Black");

    juce::PopupMenu menu;
    menu.addSectionHeader ("Skin");
    menu.addItem (1, "Studio (dark)");
    menu.addItem (2, "Instrument (light)", true, true);
    menu.addSeparator();
    // This item is filled in by hand because the addItem overloads used for the others take no
    // shortcut text.
    juce::PopupMenu::Item copy ("Copy settings");
    copy.itemID = 3;
    copy.shortcutKeyDescription = "Ctrl+C";
    menu.addItem (copy);
    menu.addItem (4, "Paste settings", false, false);
    menu.addSubMenu ("Plate finish", finishes);

    // JUCE builds, lays out and shows the menu window within this call; the snapshot paints it
    // straight away, so nothing the loop would run in between (the menu's pointer timer) decides it.
    menu.showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&host).withTargetScreenArea ({ 200, 200, 1, 1 }));
    // The safe pointer turns null when the window is deleted, which the wait below relies on. With
    // no menu window an invalid image is returned, and both callers stop on that with an
    // assertion.
    juce::Component::SafePointer<juce::Component> window (findMenuWindow());
    if (window == nullptr)
        return {};

    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_NE (window->getPeer(), nullptr);

    // The key goes straight to the window, so the highlight does not depend on keyboard focus. The
    // section header cannot be selected, so the highlight lands on "Studio (dark)", directly above
    // the ticked "Instrument (light)".
    window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    auto image = window->createComponentSnapshot (window->getLocalBounds(), true, pictureScale);

    // The dismissed window is deleted by the modal manager's asynchronous callback.
    juce::PopupMenu::dismissAllActiveMenus();
    // Deletion needs the message loop to run. Waiting here keeps the menu from outliving the host
    // and from still being there when the next skin opens its own.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return window == nullptr; })) << "the dismissed menu was never deleted";
    return image;
}

// Smallest rectangle around the matching pixels, in image pixels, or an empty one when none match.
// A single stray match stretches the result, so the predicate has to rule out everything but the
// wanted shape.
juce::Rectangle<int> boundsOfPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    // The edges start inverted, so the first match sets all four of them.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1, count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (matches (image.getPixelAt (x, y)))
            {
                ++count;
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    // The right and bottom edges are exclusive, hence the + 1: one match at (3, 5) gives a 1 by 1
    // rectangle at that position.
    return count == 0 ? juce::Rectangle<int>()
                      : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

// Compares channel by channel and ignores alpha. The 8-bit channels are promoted to int before
// subtracting, so a negative difference does not wrap around.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** Every role and drawing operation of the toolkit on the skin's panel. */
class TextSample : public juce::Component
{
public:
    // The size is set here because the sample is never placed in a window; the snapshot takes its
    // local bounds, which gives an image of 1120 by 860 pixels at scale 2.
    TextSample() { setSize (560, 430); }

    // Coordinates are fixed and unscaled. Keep the point (1, 141) free of drawing, since
    // EverySkinWritesAMenuAndATextSample reads the panel colour there.
    void paint (juce::Graphics& g) override
    {
        namespace f = varnel::fonts;
        // The palette is read on each paint, so the sample shows whichever skin was applied last
        // before the snapshot.
        const auto& p = varnel::currentPalette();
        g.fillAll (p.panel);

        auto row = [&] (const juce::Font& font, juce::Colour colour, const juce::String& text, int y)
        {
            g.setFont (font);
            g.setColour (colour);
            varnel::drawSingleLine (g, text, 20.0f, (float) y, juce::Justification::left);
        };

        g.setColour (p.text);
        // The font must be set before the glyphs are laid out, because the arrangement takes it
        // back from the graphics context. Turning the word into a path allows it to be tilted by 3
        // degrees and filled with a gradient.
        g.setFont (f::brand (31.0f, true));
        juce::GlyphArrangement brandGlyphs;
        brandGlyphs.addLineOfText (g.getCurrentFont(), "Halvex", 20.0f, 44.0f);
        juce::Path brandPath;
        brandGlyphs.createPath (brandPath);
        brandPath.applyTransform (juce::AffineTransform::rotation (-0.0523599f, 70.0f, 34.0f));
        // The gradient is built from the bounds after the rotation, so it spans the tilted word.
        g.setGradientFill (varnel::fillBrushedMetal (brandPath.getBounds(), 1.0f));
        g.fillPath (brandPath);

        if (p.skin == Skin::blackGlass)
        {
            const auto logo = juce::ImageCache::getFromMemory (VarnelBinaryData::FenwarLogo_png,
                                                               VarnelBinaryData::FenwarLogo_pngSize);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageWithin (logo, 480, 10, 60, 52, juce::RectanglePlacement::centred);
        }

        row (f::label (14.0f, 3), p.text, "limiter  " + varnel::toDisplayCase ("Gain Reduction / LUFS Target / A/B"),
             76);
        row (f::label (12.0f, 0), p.textDim, "Knobs: drag, Shift = fine, double-click = type value", 98);
        row (f::label (11.0f, 2), p.textMuted, "Fenwar  " + varnel::toDisplayCase ("LOOKAHEAD 24-bit 44.1 kHz"), 118);
        row (f::label (11.0f, 0), p.textFaint, "faint text  0123456789", 136);

        row (f::value (24.0f, 3), p.text, "-12.0", 176);
        row (f::control (10.0f, 3), p.textDim, "CONTROL  LOUD  CLEAN  PUNCH", 200);
        row (f::caption (9.5f), p.textMuted, "VARNEL AUDIO  CAPTION 9.5", 220);

        int x = 20;
        for (const auto weight : { 400, 500, 600, 700, 800 })
        {
            g.setFont (f::byWeight (17.0f, weight));
            g.setColour (p.text);
            const auto text = "limiter " + juce::String (weight);
            varnel::drawSingleLine (g, text, (float) x, 252.0f, juce::Justification::left);
            // Each sample starts 14 pixels after the measured end of the one before; rounding the
            // width up keeps wide weights from creeping into that gap.
            x += (int) std::ceil (g.getCurrentFont().getStringWidthFloat (text)) + 14;
        }

        // Fitted text: fits, squeezed, squeezed to the limit and curtailed.
        g.setFont (f::label (13.0f, 1));
        const juce::String longText ("Lookahead release time");
        // The boxes are sized from the measured text, so the three cases hold for whatever width
        // the font gives. A text 155 pixels wide gets boxes of 162, 139 and 93 pixels.
        const auto full = std::ceil (g.getCurrentFont().getStringWidthFloat (longText));
        float boxX = 20.0f;
        for (const auto fraction : { 1.05f, 0.9f, 0.6f })
        {
            const juce::Rectangle<float> box (boxX, 266.0f, std::floor (full * fraction), 24.0f);
            g.setColour (p.line);
            g.drawRect (box, 1.0f);
            g.setColour (p.text);
            varnel::drawTextFitted (g, longText, box, juce::Justification::centred, true);
            boxX += box.getWidth() + 12.0f;
        }

        // Single lines right-aligned to, centred on and starting at the marker.
        g.setColour (p.red);
        // The marker stands at x = 280, the same x that is passed to the three calls below, so a
        // wrong anchor shows up as a line that misses it.
        g.fillRect (280, 300, 1, 40);
        g.setColour (p.text);
        g.setFont (f::label (12.5f, 0));
        varnel::drawSingleLine (g, "ends here", 280.0f, 312.0f, juce::Justification::right);
        varnel::drawSingleLine (g, "centred", 280.0f, 324.0f, juce::Justification::centred);
        varnel::drawSingleLine (g, "starts here", 280.0f, 336.0f, juce::Justification::left);

        // A raised face with a focus ring, a shadowed well and the accent.
        varnel::drawRaisedFace (g, { 20.0f, 356.0f, 110.0f, 34.0f }, 5.0f, p.control, 0.0f);
        varnel::drawFocusRing (g, { 20.0f, 356.0f, 110.0f, 34.0f }, 5.0f);
        g.setColour (p.text);
        g.setFont (f::label (13.0f, 1));
        varnel::drawSnappedText (g, "focused", { 20, 356, 110, 34 }, juce::Justification::centred, 1, 1.0f);

        juce::Path well;
        well.addRoundedRectangle (160.0f, 358.0f, 120.0f, 40.0f, 8.0f);
        // The shadow goes down first, so the fill covers the part of it beneath the well and the
        // outline stays on top.
        varnel::tessel::drawCachedShadow (g, well, juce::Colours::black.withAlpha (0.6f), 8, { 0, 3 }, "sample");
        g.setColour (p.well);
        g.fillPath (well);
        g.setColour (p.lineStrong);
        g.strokePath (well, juce::PathStrokeType (1.0f));

        // The gradient's end points match the bar, which runs from 310 to 310 + 230 = 540, so both
        // end colours are visible.
        g.setGradientFill (p.accentGradient ({ 310.0f, 360.0f }, { 540.0f, 360.0f }, 1.0f));
        g.fillRoundedRectangle (310.0f, 358.0f, 230.0f, 14.0f, 7.0f);
        g.setColour (p.accentInk());
        g.setFont (f::label (13.0f, 2));
        varnel::drawSingleLine (g, "accent ink *", 310.0f, 394.0f, juce::Justification::left);
        g.setColour (varnel::selectionTint (p));
        g.fillRoundedRectangle (430.0f, 380.0f, 110.0f, 20.0f, 5.0f);

        juce::Path chevron;
        chevron.startNewSubPath (8, 4);
        chevron.lineTo (16, 12);
        chevron.lineTo (8, 20);
        varnel::drawIcon (g, chevron, { 500.0f, 404.0f, 20.0f, 20.0f }, p.textDim, 1.8f);
    }
};

// Installs the shared look as JUCE's default for each test, so that the popup menus, which are
// given no look of their own, are drawn with it.
class SkinPictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        laf = varnel::sharedLookAndFeel();
        juce::LookAndFeel::setDefaultLookAndFeel (laf.get());
    }

    void TearDown() override
    {
        // The default is reset before the reference is dropped, so JUCE is not left pointing at a
        // look that may be destroyed with it.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        laf.reset();
    }

    // Declared before the look, so it is destroyed after it and the palette goes back last.
    halvex::test::ScopedPalette restore;
    std::shared_ptr<varnel::LookAndFeel> laf;
};

// Finds the highlight bar and the tick dot purely by colour, then checks their sizes and their
// positions relative to each other.
TEST_F (SkinPictures, PopupMenuShowsTheHighlightAndTheTickDot)
{
    useSkin (Skin::blackGlass, *laf);
    const auto& p = varnel::currentPalette();

    const auto image = snapshotOfOpenMenu();
    ASSERT_TRUE (image.isValid()) << "no popup menu window appeared on the display";
    halvex::test::writePicture (image, "menu-check-blackglass");

    // The highlighted row: rows mostly filled with the selection tint over the popup colour, one item high.
    const auto highlight = p.popup.overlaidWith (varnel::selectionTint (p));
    // A top of -1 means that no row has matched yet.
    int barTop = -1, barBottom = -1, barWidth = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        int matching = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            matching += near (image.getPixelAt (x, y), highlight, 2) ? 1 : 0;

        // Half the width is enough, because the item's text and the row's edges do not match the
        // tint.
        if (matching > image.getWidth() / 2)
        {
            // The top is set once while the bottom follows the last match, so two separate
            // highlighted rows would merge into one tall bar and fail the height check.
            barTop = barTop < 0 ? y : barTop;
            barBottom = y + 1;
            // Keeping the widest count means pixel rows without text decide the width.
            barWidth = juce::jmax (barWidth, matching);
        }
    }
    ASSERT_GE (barTop, 0) << "no highlighted row";
    const auto bar = juce::Rectangle<int> (0, barTop, barWidth, barBottom - barTop);
    // One item is 28 units high, so 56 image pixels, give or take 4.
    EXPECT_NEAR (bar.getHeight(), 28 * pictureScale, 2 * pictureScale);
    // The bar may fall short of the image by the 4 unit inset and 10 unit padding on both sides,
    // 56 pixels in total.
    EXPECT_GT (bar.getWidth(), image.getWidth() - (int) (2 * (4 + 10) * pictureScale));

    // The tick: a 6-pixel dot in the accent's lilac-to-blue, in the row below the highlight.
    const auto dot =
        boundsOfPixels (image, [] (juce::Colour c)
                        { return c.getBlue() > 200 && c.getBlue() - c.getGreen() > 30 && c.getRed() > 120; });
    // A grey or white pixel has equal blue and green and fails the second condition, so neutral
    // text does not widen the bounds.
    ASSERT_FALSE (dot.isEmpty());
    EXPECT_NEAR (dot.getWidth(), 6 * pictureScale, 2);
    EXPECT_NEAR (dot.getHeight(), 6 * pictureScale, 2);
    EXPECT_GT (dot.getY(), bar.getBottom());
    // A row is 56 pixels high at this scale, so a limit of 60 keeps the dot's top edge in reach of
    // the next row only.
    EXPECT_LT (dot.getY(), bar.getBottom() + 30 * pictureScale);
    EXPECT_NEAR (dot.getCentreX(), (4 + 10 + 6) * pictureScale,
                 2 * pictureScale); // item inset, padding, half the tick column
}

TEST_F (SkinPictures, EverySkinWritesAMenuAndATextSample)
{
    for (auto skin : { Skin::instrument, Skin::studio, Skin::blackGlass })
    {
        useSkin (skin, *laf);

        const auto menu = snapshotOfOpenMenu();
        ASSERT_TRUE (menu.isValid()) << skinName (skin);
        // This point is 8 image pixels above the bottom edge and halfway across, where plain
        // background is expected. The comparison is exact, with no tolerance.
        EXPECT_EQ (menu.getPixelAt (menu.getWidth() / 2, menu.getHeight() - 4 * (int) pictureScale),
                   varnel::currentPalette().popup)
            << skinName (skin);
        // The skin's name is part of the file name, so the three passes do not overwrite each
        // other's pictures.
        EXPECT_TRUE (halvex::test::writePicture (menu, juce::String ("menu-") + skinName (skin)));

        TextSample sample;
        const auto text = sample.createComponentSnapshot (sample.getLocalBounds(), true, pictureScale);
        // Image pixel (2, 282) is the sample's point (1, 141), in the empty left margin.
        EXPECT_EQ (text.getPixelAt (2, 2 + 140 * (int) pictureScale), varnel::currentPalette().panel)
            << skinName (skin);
        EXPECT_TRUE (halvex::test::writePicture (text, juce::String ("text-") + skinName (skin)));
    }
}
} // namespace
