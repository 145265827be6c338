// The limiter's editor in a real window, and pictures of it for a developer to look at
// (build/<preset>/tests/pictures).
#include "product/editor/TarvoEditor.h"

#include "framework/ui/Help.h"
#include "product/engine/TarvoProcessor.h"
#include "framework/processor/StateKeys.h"
#include "tests/framework/ui/InterfaceDriver.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/HostWindow.h"
#include "tests/support/PictureChecks.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScopedPalette.h"
#include "tests/support/SinePlayer.h"
#include "tests/support/StillClock.h"

#include <gtest/gtest.h>

namespace
{
using halvex::test::colourDistance;
using halvex::test::HostWindow;
using halvex::test::meanColour;
using halvex::test::pixelsDiffering;
using halvex::test::pixelsUnlike;
using Rect = juce::Rectangle<int>;

/** The editor shell with an empty product part, in a skin the settings choose. */
struct ShellEditor : varnel::VarnelEditor
{
    explicit ShellEditor (varnel::VarnelProcessor& p)
        : varnel::VarnelEditor (p, "Tarvo", tarvo::TarvoEditor::accentColours(), 820, 600)
    {
        // Runs in the derived constructor's body, where virtual calls already resolve to this
        // class; from the base class's constructor they could not reach the layoutContent override
        // below.
        finishSetup();
    }

    // Places nothing, so the middle of the shell stays bare ground, which the skin test samples at
    // (400, 300).
    void layoutContent (Rect) override {}
};

/** The footer as it shows on screen (it is translucent over the content), at twice the size. */
juce::Image footerPicture (varnel::VarnelEditor& editor)
{
    // The snapshot is taken of the editor, cropped to the footer, because a snapshot of the footer
    // alone would lack what shines through from behind. At the base size the footer's 820 x 32
    // become a picture of 1640 x 64, so callers double the coordinates of the text area before
    // they look up pixels.
    return editor.createComponentSnapshot (editor.getLocalArea (&editor.footer, editor.footer.getLocalBounds()), true,
                                           2.0f);
}

struct TarvoEditorTest : ::testing::Test
{
    std::unique_ptr<tarvo::TarvoEditor> openEditor()
    {
        // createEditor returns a raw pointer that the caller owns. The unique_ptr takes it over,
        // so the editor is deleted when the test body ends at the latest, while the fixture's
        // processor still exists.
        return std::unique_ptr<tarvo::TarvoEditor> (dynamic_cast<tarvo::TarvoEditor*> (processor.createEditor()));
    }

    /** Lets the chips' easing finish, with synthetic frame times (later than any real frame's). */
    static void settleAnimations (varnel::VarnelEditor& editor)
    {
        // The clock is a plain number, so no real time passes. The sixty frames span 59/60 s
        // between the first and the last, and at 1.0e9 a double still resolves about 0.0000001 s,
        // far finer than one frame's step.
        double now = 1.0e9;
        for (int frame = 0; frame < 60; ++frame, now += 1.0 / 60.0)
            for (auto* chip : { &editor.bypassChip, &editor.deltaChip, &editor.matchChip })
                chip->advanceFrame (now);
    }

    // Members are built in this order and destroyed in reverse, so the palette scope encloses the
    // processor's whole life.
    halvex::test::ScopedPalette palette;
    tarvo::TarvoProcessor processor;
};

/** Counts the writes of one property of a value tree. */
struct PropertyWrites : juce::ValueTree::Listener
{
    // A copied ValueTree refers to the same shared data, but JUCE keeps listeners per ValueTree
    // object. The listener therefore hangs on the member copy, which must live as long as the
    // counting goes on.
    PropertyWrites (juce::ValueTree treeToWatch, const juce::Identifier& propertyToCount)
        : tree (std::move (treeToWatch)), property (propertyToCount)
    {
        tree.addListener (this);
    }

    ~PropertyWrites() override { tree.removeListener (this); }

    // The tree argument is ignored, so a property of the same name in a child tree would count
    // too. JUCE sends this callback only when the value really changes: setting a property to the
    // value it already holds leaves the count alone.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& changed) override
    {
        if (changed == property)
            ++count;
    }

    juce::ValueTree tree;
    juce::Identifier property;
    int count = 0;
};

/** Whether `area` (in `list`'s coordinates) is wholly covered by `list`, pixel by pixel, and no pixel of
    `outside` is. */
bool coversExactly (const juce::RectangleList<int>& list, const juce::RectangleList<int>& expected, Rect bounds)
{
    // Two lists can cover the same area with differently cut rectangles, so membership is compared
    // point by point rather than rectangle by rectangle. A mismatch either way fails, a missing
    // pixel as well as a surplus one. Nothing outside `bounds` is looked at, so the caller has to
    // choose bounds wide enough to catch a spill.
    for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
        for (int x = bounds.getX(); x < bounds.getRight(); ++x)
            if (list.containsPoint ({ x, y }) != expected.containsPoint ({ x, y }))
                return false;
    return true;
}

/** The accessibility handler of the menu item titled `text` in a menu window, or null. */
juce::AccessibilityHandler* menuItemHandler (juce::Component& menuWindow, const juce::String& text)
{
    // Depth first: a child's own handler is tried before the child's descendants, and the first
    // match wins. The window itself is not tested. A child of zero height cannot match, but its
    // children are still searched.
    for (auto* child : menuWindow.getChildren())
    {
        if (auto* handler = child->getAccessibilityHandler();
            handler != nullptr && handler->getTitle() == text && child->getHeight() > 0)
            return handler;
        if (auto* found = menuItemHandler (*child, text))
            return found;
    }
    return nullptr;
}
} // namespace

TEST_F (TarvoEditorTest, ScreenAndPlateShareTheContentLeftOfTheStripsColumn)
{
    auto editor = openEditor();
    // The content between header and footer is 820 x 516 at y = 52. The strip's column takes 88 of
    // the width, its 76 pixels plus 6 on either side, which leaves 820 - 88 = 732. The strip
    // starts at 732 + 6 = 738 and keeps 10 free above and below: y = 62, height 516 - 20 = 496.
    EXPECT_EQ (editor->getScreen().getBounds(), Rect (0, 52, 732, 516));
    EXPECT_EQ (editor->getPlate().getBounds(), Rect (0, 52, 732, 516));
    EXPECT_EQ (editor->getStrip().getBounds(), Rect (738, 62, 76, 496));
    for (auto* child : { (juce::Component*) &editor->getScreen(), (juce::Component*) &editor->getPlate(),
                         (juce::Component*) &editor->getStrip() })
    {
        EXPECT_EQ (child->getParentComponent(), &editor->content);
        EXPECT_TRUE (child->isVisible());
    }

    // In that order, each on top of the one before: the plate takes clicks on its panel.
    const auto& children = editor->content.getChildren();
    // Both indices count within the same parent, as checked above, and JUCE paints children in
    // rising index order.
    EXPECT_LT (children.indexOf (&editor->getScreen()), children.indexOf (&editor->getPlate()));
    EXPECT_LT (children.indexOf (&editor->getPlate()), children.indexOf (&editor->getStrip()));
}

TEST_F (TarvoEditorTest, NarrowAndLowAreasGiveTheColumnItsRoomFirst)
{
    struct Case
    {
        Rect area, left, strip;
    };
    // The left part gets max (0, width - 88). Once that is used up the strip itself shrinks to
    // width - 12: 60 gives 48, and 10 gives 0 rather than -2. Its height is max (0, height - 20),
    // so areas 20 and 12 high both give 0. Even an empty area keeps the offsets of 6 and 10.
    const Case cases[] = {
        { { 0, 52, 820, 516 }, { 0, 52, 732, 516 }, { 738, 62, 76, 496 } },
        { { 5, 7, 88, 300 }, { 5, 7, 0, 300 }, { 11, 17, 76, 280 } },
        { { 5, 7, 60, 300 }, { 5, 7, 0, 300 }, { 11, 17, 48, 280 } },
        { { 5, 7, 10, 300 }, { 5, 7, 0, 300 }, { 11, 17, 0, 280 } },
        { { 0, 0, 300, 20 }, { 0, 0, 212, 20 }, { 218, 10, 76, 0 } },
        { { 0, 0, 300, 12 }, { 0, 0, 212, 12 }, { 218, 10, 76, 0 } },
        { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 6, 10, 0, 0 } },
    };

    auto editor = openEditor();
    for (const auto& c : cases)
    {
        // The layout is called directly, without resizing the editor. One editor goes through all
        // the cases in turn, so a size left over from the case before would show up as a wrong
        // rectangle.
        editor->layoutContent (c.area);
        EXPECT_EQ (editor->getScreen().getBounds(), c.left) << c.area.toString();
        EXPECT_EQ (editor->getPlate().getBounds(), c.left) << c.area.toString();
        EXPECT_EQ (editor->getStrip().getBounds(), c.strip) << c.area.toString();
    }
}

TEST_F (TarvoEditorTest, PanelCutoutLeavesOutSquareCornersOfTenBelow120PixelsAndFifteenFromThere)
{
    struct Case
    {
        Rect panel;
        int corner;
    };
    // The widths 119 and 120 sit on either side of the step from 10 to 15. The height plays no
    // part in that choice: the last panel is only 25 high and still has room for two corners of
    // 10.
    const Case cases[] = { { { 10, 20, 119, 60 }, 10 },
                           { { 10, 20, 120, 60 }, 15 },
                           { { 98, 343, 536, 133 }, 15 },
                           { { 0, 0, 40, 25 }, 10 } };

    for (const auto& c : cases)
    {
        juce::RectangleList<int> list;
        tarvo::addPanelCutout (list, c.panel);

        const auto r = c.corner;
        // The expected shape is the full panel minus one r x r square per corner, each made at the
        // top left and then shifted to its edges. For 119 x 60 with r = 10 that leaves 7140 - 400
        // = 6740 pixels.
        juce::RectangleList<int> expected (c.panel);
        expected.subtract (c.panel.withSize (r, r));
        expected.subtract (c.panel.withSize (r, r).withRightX (c.panel.getRight()));
        expected.subtract (c.panel.withSize (r, r).withBottomY (c.panel.getBottom()));
        expected.subtract (c.panel.withSize (r, r).withRightX (c.panel.getRight()).withBottomY (c.panel.getBottom()));
        // The ring of 3 pixels around the panel makes the comparison notice a cutout that reaches
        // past the panel's edge.
        EXPECT_TRUE (coversExactly (list, expected, c.panel.expanded (3))) << c.panel.toString();
    }

    // A panel smaller than two corners adds nothing (no rectangle of negative size).
    juce::RectangleList<int> list;
    // At a width of 12 the corner is 10, so two corners need 20 each way; the remainders would be
    // 12 - 20 = -8 and 8 - 20 = -12.
    tarvo::addPanelCutout (list, { 5, 5, 12, 8 });
    EXPECT_TRUE (list.isEmpty());
}

TEST_F (TarvoEditorTest, TheScreensCutoutsAreThePlatesPanelInTheScreensOwnCoordinates)
{
    auto editor = openEditor();
    auto& screen = editor->getScreen();
    auto& plate = editor->getPlate();

    // The editor's layout, and one where screen and plate sit elsewhere in the content.
    for (const auto area : { Rect (0, 52, 820, 516), Rect (30, 70, 700, 420) })
    {
        // Screen and plate get equal bounds from this call, so the panel has the same coordinates
        // in both. With the area at (30, 70), cutouts given in the content's coordinates would be
        // off by exactly that much and fail, while offsets from the first layout would no longer
        // fit.
        editor->layoutContent (area);
        const auto panel = screen.getLocalArea (&plate, plate.getPanel());
        // These two conditions give the comparison below its meaning: an empty panel would match
        // an empty cutout list, and pixels beyond the screen's bounds are not compared.
        ASSERT_FALSE (panel.isEmpty());
        ASSERT_TRUE (screen.getLocalBounds().contains (panel)) << panel.toString();

        juce::RectangleList<int> shown;
        for (const auto& r : screen.getCutouts())
            shown.add (r);
        juce::RectangleList<int> expected;
        tarvo::addPanelCutout (expected, panel);
        EXPECT_TRUE (coversExactly (shown, expected, screen.getLocalBounds())) << area.toString();

        // The screen's repaints leave the panel's middle out and its corners in.
        EXPECT_TRUE (shown.containsPoint (panel.getCentre()));
        EXPECT_FALSE (shown.containsPoint (panel.getTopLeft()));
        // getBottomRight lies one past the last pixel on both axes, hence the step back: a panel
        // at (98, 343) of 536 x 133 has its last pixel at (633, 475).
        EXPECT_FALSE (shown.containsPoint (panel.getBottomRight() - juce::Point<int> (1, 1)));
    }
}

TEST_F (TarvoEditorTest, TheStripSaysWhatItsNumberIs)
{
    const juce::String expected ("Output: bars = sample peak, number = highest true peak in dBTP (4x oversampled), "
                                 "held. Click to reset");
    auto editor = openEditor();
    auto& strip = editor->getStrip();
    // The text has to come out the same by three routes: the stored help property, the component's
    // description for accessibility, and the lookup through findHelp.
    EXPECT_EQ (strip.getProperties()[varnel::helpProperty].toString(), expected);
    EXPECT_EQ (strip.getDescription(), expected);
    EXPECT_EQ (varnel::findHelp (&strip), expected);
}

TEST_F (TarvoEditorTest, AClickOnTheStripResetsItAndAsksTheAudioThreadOnceToRestartTheTruePeak)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    // 40 blocks of 512 samples at 48 kHz last about 0.427 s, and 2 blocks about 0.021 s.
    const auto blocks = [] (int count) { return count * blockSize / sampleRate; }; // in seconds
    // Calling prepareToPlay directly does not set the rate and block size that JUCE's
    // AudioProcessor reports, so they are set first, as a host's wrapper would do.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    halvex::test::holdClockStill (processor);
    halvex::test::SinePlayer sine { processor, sampleRate, blockSize };
    // A gain of 0.5 is -6.02 dB, just above the -7 dB asked for below; 0.05 is -26.02 dB. The
    // quiet stretch that follows pushes the loud signal out of the delay, so that no loud samples
    // are left to raise the maximum again after the reset.
    sine.play (juce::Decibels::gainToDecibels (0.5f), blocks (40));
    sine.play (juce::Decibels::gainToDecibels (0.05f), blocks (40)); // quiet again, past the latency; the maximum holds

    auto& meter = processor.loudnessMeter;
    const auto loudPeak = meter.truePeakMaxDb.load();
    ASSERT_GT (loudPeak, -7.0f);

    // Opened only after the playing, so the strip has to fetch a maximum that was reached before
    // it existed.
    auto editor = openEditor();
    HostWindow window (*editor);
    auto& strip = editor->getStrip();
    strip.update (1.0e9);
    EXPECT_EQ (strip.getShownMax(), loudPeak) << "the number is the engine's held true peak";
    EXPECT_EQ (editor->heldTruePeak(), loudPeak);
    ASSERT_EQ (meter.truePeakResetRequested.load(), 0);

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    // The peer takes positions relative to the window, so the strip's centre is converted to the
    // window's coordinates.
    const auto centre = window.getLocalPoint (&strip, strip.getLocalBounds().getCentre()).toFloat();
    // The first event, with the left button down, is the press; the second, at the same spot
    // without a button, is the release that completes the click.
    halvex::test::sendToPeer (*peer, centre, juce::ModifierKeys::leftButtonModifier);
    halvex::test::sendToPeer (*peer, centre);

    EXPECT_EQ (meter.truePeakResetRequested.load(), 1) << "raised by the click";
    EXPECT_EQ (strip.getShownMax(), tarvo::LoudnessMeter::noMeasurement) << "the strip's own display reset";

    // Transport stopped: nothing takes the request, yet the strip shows the reset at once.
    EXPECT_EQ (meter.truePeakMaxDb.load(), loudPeak);
    // While the request is pending, heldTruePeak answers -120 although the meter still holds the
    // loud value. Otherwise the update one frame later would bring the old maximum back into the
    // strip.
    EXPECT_EQ (editor->heldTruePeak(), -120.0f);
    strip.update (1.0e9 + 1.0 / 60.0);
    EXPECT_EQ (strip.getShownMax(), -120.0f);

    // The audio thread takes the request once; the maximum restarts from the quiet signal.
    sine.play (juce::Decibels::gainToDecibels (0.05f), blocks (2));
    EXPECT_EQ (meter.truePeakResetRequested.load(), 0);
    const auto quietPeak = meter.truePeakMaxDb.load();
    EXPECT_LT (quietPeak, -20.0f);
    EXPECT_GT (quietPeak, -30.0f);
    EXPECT_EQ (editor->heldTruePeak(), quietPeak);
    halvex::test::settle(); // whatever the click posted has run
    EXPECT_EQ (meter.truePeakResetRequested.load(), 0) << "one click, one request";

    processor.releaseResources();
}

TEST_F (TarvoEditorTest, TheSettingsMenuOffersTheFinishesThenTheLoudnessLineTickedWhileShown)
{
    auto editor = openEditor();
    halvex::test::DesktopHost host ({ 40, 40, 820, 600 });
    host.addAndMakeVisible (*editor);
    editor->setTopLeftPosition (0, 0);
    // A window appears on the desktop only after messages have run, and the clicks below need it
    // there.
    ASSERT_TRUE (halvex::test::pumpUntil ([&host] { return host.isReady(); }));

    PropertyWrites writes (processor.parameters.state, varnel::keys::loudnessLine);
    const auto firstState = editor->getScreen().isLoudnessLineVisible();
    ASSERT_TRUE (firstState) << "shown by default";

    // Round 0 finds the line ticked, switches it off and brings the count to 1; round 1 finds it
    // unticked, switches it on and brings the count to 2. Each round flips the stored value, so
    // each produces a change that the listener can see.
    for (int round = 0; round < 2; ++round)
    {
        const bool shownBefore = editor->getScreen().isLoudnessLineVisible();
        halvex::test::clickOn (host, editor->header.settingsButton);
        auto* menu = halvex::test::waitForMenu();
        ASSERT_NE (menu, nullptr);
        const auto texts = halvex::test::menuItemTexts (*menu);
        const auto colour = texts.indexOf ("Colour");
        // indexOf gives -1 for a missing text, and the next check would then look at item 0. Past
        // the end, StringArray's index operator gives an empty string, so a missing loudness line
        // fails the comparison without reading out of range.
        ASSERT_GE (colour, 0) << texts.joinIntoString ("|");
        EXPECT_EQ (texts[colour + 1], "Short-term loudness line");

        auto* item = menuItemHandler (*menu, "Short-term loudness line");
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->getCurrentState().isChecked(), shownBefore) << round;

        ASSERT_TRUE (halvex::test::invokeMenuItem (*menu, "Short-term loudness line"));
        // The menu has to be gone before the next round, or waitForMenu could pick up the old
        // window; settling then lets the chosen item's posted work run before the state is read.
        halvex::test::pumpUntil ([] { return halvex::test::findMenuWindow() == nullptr; });
        halvex::test::settle();

        EXPECT_EQ (editor->getScreen().isLoudnessLineVisible(), ! shownBefore) << round;
        EXPECT_EQ (writes.count, round + 1) << "written each time";
        EXPECT_EQ ((bool) processor.parameters.state[varnel::keys::loudnessLine], ! shownBefore);
    }

    EXPECT_EQ (editor->getScreen().isLoudnessLineVisible(), firstState) << "twice is back to the start";
    // Only detaches the editor from the host; the unique_ptr goes on owning it.
    host.removeChildComponent (editor.get());
}

TEST_F (TarvoEditorTest, AMenuThatOutlivesItsEditorStillSetsTheFinishButTouchesNothingElse)
{
    auto editor = openEditor();
    halvex::test::DesktopHost host ({ 40, 40, 820, 600 });
    host.addAndMakeVisible (*editor);
    editor->setTopLeftPosition (0, 0);
    ASSERT_TRUE (halvex::test::pumpUntil ([&host] { return host.isReady(); }));

    auto& state = processor.parameters.state;
    // Set before the listeners are attached, so this write is not counted. The known start value
    // of true also means that a toggle slipping through would be visible as false.
    state.setProperty (varnel::keys::loudnessLine, true, nullptr);
    PropertyWrites lineWrites (state, varnel::keys::loudnessLine);
    PropertyWrites finishWrites (state, varnel::keys::tesselFinish);

    // The menu as the header builds it, chosen from after the editor is gone (menus are asynchronous).
    juce::PopupMenu menu;
    // From here on the menu holds the items' actions by itself; what they captured must cope with
    // the editor's deletion two lines further down.
    editor->addSettingsMenuItems (menu);
    host.removeChildComponent (editor.get());
    editor.reset();

    auto runItem = [] (const juce::PopupMenu& m, const juce::String& text)
    {
        // A lambda cannot name itself, so it goes through a std::function captured by reference.
        // That reference is used only during this call, while `run` still exists.
        std::function<bool (const juce::PopupMenu&)> run = [&] (const juce::PopupMenu& within)
        {
            // The iterator stays on one level by default, so submenus are entered by hand. An item
            // with a matching text but no action is passed over, and the search goes on.
            for (juce::PopupMenu::MenuItemIterator it (within); it.next();)
            {
                auto& item = it.getItem();
                if (item.text == text && item.action)
                {
                    item.action();
                    return true;
                }
                if (item.subMenu != nullptr && run (*item.subMenu))
                    return true;
            }
            return false;
        };
        return run (m);
    };

    // True means only that the item was found and its action ran; the count and the state show
    // that the action had no effect.
    EXPECT_TRUE (runItem (menu, "Short-term loudness line"));
    EXPECT_EQ (lineWrites.count, 0) << "no editor, no screen to change";
    EXPECT_TRUE ((bool) state[varnel::keys::loudnessLine]);

    // This action needs just the state, not the editor. No finish was stored before, so writing 0
    // is a change and is counted once.
    EXPECT_TRUE (runItem (menu, "Black"));
    EXPECT_EQ (finishWrites.count, 1);
    EXPECT_EQ ((int) state[varnel::keys::tesselFinish], 0);
    EXPECT_EQ (tarvo::readFinish (state), varnel::tessel::Finish::black);
    halvex::test::settle();
}

TEST_F (TarvoEditorTest, TheFinishIsReadFromTheStateAtEveryPaint)
{
    auto editor = openEditor();
    auto snapshot = [&editor] { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); };
    // The strip's bounds are in the content's coordinates, while the pictures are in the editor's.
    const auto stripArea = editor->getLocalArea (&editor->content, editor->getStrip().getBounds());
    auto differingPixels = [&stripArea] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = stripArea.getY(); y < stripArea.getBottom(); ++y)
            for (int x = stripArea.getX(); x < stripArea.getRight(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };

    const auto purple = snapshot();
    EXPECT_EQ (editor->currentFinish(), varnel::tessel::Finish::purple) << "no stored finish";
    EXPECT_EQ (editor->getPlate().getPlateCache().finish, (int) varnel::tessel::Finish::purple);

    // A state from another instance with the Black finish, restored while the editor is open.
    tarvo::TarvoProcessor other;
    // A second processor provides a genuine saved state, so the finish arrives by the same path as
    // a host restoring a session, not by a property set on the open editor's processor.
    other.parameters.state.setProperty (varnel::keys::tesselFinish, 0, nullptr);
    juce::MemoryBlock block;
    other.getStateInformation (block);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (editor->currentFinish(), varnel::tessel::Finish::black);
    const auto black = snapshot();
    EXPECT_EQ (editor->getPlate().getPlateCache().finish, (int) varnel::tessel::Finish::black);
    // The strip covers 76 x 496 = 37696 pixels, so more than 9424 of them must have changed, far
    // more than a few redrawn digits would alter.
    EXPECT_GT (differingPixels (purple, black), stripArea.getWidth() * stripArea.getHeight() / 4)
        << "the strip's plate follows too";

    // Any other stored value is Black as well; 1 is Purple again.
    for (const auto& [stored, expected] : { std::pair (juce::var (7), varnel::tessel::Finish::black),
                                            std::pair (juce::var ("purple"), varnel::tessel::Finish::black),
                                            std::pair (juce::var (1), varnel::tessel::Finish::purple) })
    {
        processor.parameters.state.setProperty (varnel::keys::tesselFinish, stored, nullptr);
        EXPECT_EQ (tarvo::readFinish (processor.parameters.state), expected) << stored.toString();
        // The picture is thrown away; it is taken to force a paint. The plate's cache takes on the
        // finish while painting, so without this the next line would see the finish of the paint
        // before.
        snapshot();
        EXPECT_EQ (editor->getPlate().getPlateCache().finish, (int) expected) << stored.toString();
    }
}

TEST_F (TarvoEditorTest, IsTheShellAtEightTwentyBySixHundredInBlackGlass)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 820, 600));
    EXPECT_EQ (editor->baseWidth, 820);
    EXPECT_EQ (editor->baseHeight, 600);
    EXPECT_EQ (varnel::currentPalette().skin, varnel::Skin::blackGlass);
    EXPECT_EQ (editor->accent.primary, juce::Colour (0xFFFF5C5C));
    EXPECT_EQ (editor->accent.secondary, juce::Colour (0xFFD61F69));
    EXPECT_EQ (editor->accent.tint, juce::Colour (0xFFE8423F));
    EXPECT_EQ (editor->accent.deep, juce::Colour (0xFFE2A8B0));
    EXPECT_TRUE (editor->isResizable());
    // The heights add up to the whole: 52 for the header, 516 for the content and 32 for the
    // footer make 600, which puts the footer at y = 568.
    EXPECT_EQ (editor->header.getBounds(), Rect (0, 0, 820, 52));
    EXPECT_EQ (editor->footer.getBounds(), Rect (0, 568, 820, 32));
}

TEST_F (TarvoEditorTest, PicturesOfTheWholeEditorAtBaseSizeAndOneAndAHalfTimes)
{
    // Match and bypass are set before the editor opens, so it has to pick them up as initial
    // state.
    processor.levelMatchOn = true;
    processor.levelMatchGainDb.store (1.26f);
    processor.bypassParameter->setValueNotifyingHost (1.0f);
    auto editor = openEditor();
    HostWindow window (*editor);
    halvex::test::settle();
    // The first display frame, at a synthetic time: the screen builds its readouts, the strip reads.
    editor->getScreen().onVBlank (1.0e9);
    editor->getStrip().update (1.0e9);
    editor->updateMatchChip();
    settleAnimations (*editor);

    const auto base = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (base.getWidth(), 820);
    EXPECT_TRUE (halvex::test::writePicture (base, "editor-820x600"));

    // What the editor shows at any size: the lit Bypass (red) and Match chips against the unlit
    // Delta, the purple plate, the screen's dark glass.
    const auto shows = [&] (const juce::Image& picture)
    {
        // The face is measured 12 pixels in from the sides and 6 from top and bottom, which keeps
        // the chip's rim out of the mean. Samples are given in each component's own coordinates
        // and converted to the editor's, so the same checks serve both sizes.
        const auto face = [&] (varnel::ToggleChip& chip)
        { return meanColour (picture, editor->getLocalArea (&chip, chip.getLocalBounds().reduced (12, 6))); };
        const auto bypass = face (editor->bypassChip);
        EXPECT_GT (bypass.getRed(), bypass.getGreen() + 30) << bypass.toDisplayString (false);
        EXPECT_GT (colourDistance (face (editor->matchChip), face (editor->deltaChip)), 20);

        auto& plate = editor->getPlate();
        const auto panel = plate.getPanel();
        // A 10 x 10 patch of the plate, 160 left of the panel's centre and 40 above it.
        const auto metal =
            meanColour (picture, editor->getLocalArea (&plate, juce::Rectangle<int> (panel.getCentreX() - 160,
                                                                                     panel.getCentreY() - 40, 10, 10)));
        EXPECT_GT (metal.getBlue(), metal.getGreen() + 15) << "purple: " << metal.toDisplayString (false);
        const auto glass = editor->getLocalArea (&editor->content, juce::Rectangle<int> (400, 330, 8, 8));
        EXPECT_LT (meanColour (picture, glass).getBrightness(), 0.15f);
    };
    shows (base);

    editor->setInterfaceScale (1.5f);
    // The scale changes the editor's size to 820 x 1.5 = 1230 by 600 x 1.5 = 900, and the window
    // around it is made to match by hand.
    window.setSize (editor->getWidth(), editor->getHeight());
    settleAnimations (*editor);
    const auto scaled = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (scaled.getWidth(), 1230);
    EXPECT_EQ (scaled.getHeight(), 900);
    EXPECT_TRUE (halvex::test::writePicture (scaled, "editor-1.5x"));
    shows (scaled);
}

TEST_F (TarvoEditorTest, PictureOfTheFooterWithAHoveredHelpText)
{
    auto editor = openEditor();
    HostWindow window (*editor);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    // y = 585 falls in the footer, which spans 568 to 600. The assertion that follows stops the
    // test if the chip is not under this point, since the pictures would then show the wrong text.
    halvex::test::sendToPeer (*peer, { 764.0f, 585.0f }); // over the Bypass chip
    ASSERT_EQ (editor->footer.getHelpText(), editor->bypassChip.getDescription());
    settleAnimations (*editor);

    const auto help = footerPicture (*editor);
    EXPECT_TRUE (halvex::test::writePicture (help, "footer-help-blackglass"));

    halvex::test::sendToPeer (*peer, { 400.0f, 300.0f });
    const auto hint = footerPicture (*editor);
    EXPECT_TRUE (halvex::test::writePicture (hint, "footer-hint-blackglass"));

    // Text in the text area in both, and not the same text.
    const auto text = (editor->footer.getTextArea().toFloat() * 2.0f).toNearestInt();
    // Sampled 4 pixels left of the text area, where no help text is drawn, to give the background
    // that ink is told apart from.
    const auto ground = help.getPixelAt (text.getX() - 4, 4);
    EXPECT_GT (pixelsUnlike (help, text, ground), 200);
    EXPECT_GT (pixelsUnlike (hint, text, ground), 200);
    // The two checks above would also pass if the old help text had stayed in place; this one
    // requires the text to have changed once the mouse left the chip.
    EXPECT_GT (pixelsDiffering (help, hint, text), 200);
}

TEST_F (TarvoEditorTest, PicturesOfTheShellInTheUsersSkins)
{
    const std::pair<const char*, const char*> skins[] = { { "dark", "studio" }, { "instrument", "instrument" } };
    for (const auto& [setting, name] : skins)
    {
        varnel::uiSettings().setValue ("skin", setting);
        // Setting and override are changed before the editor is built: with no skin forced, the
        // stored setting decides which one it comes up in.
        varnel::skinOverride().forced = false;
        processor.deltaOn = true;
        ShellEditor editor (processor);
        varnel::setHelp (editor.content, "Help: a long help text that does not fit the footer on one line, so it is "
                                         "drawn in the smaller font on two lines instead of being cut off");
        // There is no window here to deliver mouse events, so the footer is handed the event
        // directly, as if the mouse had entered the content that carries the help text.
        editor.footer.mouseEnter (halvex::test::mouseEventAt (editor.content, { 300.0f, 300.0f }));
        settleAnimations (editor);

        const auto shell = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (halvex::test::writePicture (shell, juce::String ("shell-") + name));
        const auto footer = footerPicture (editor);
        EXPECT_TRUE (halvex::test::writePicture (footer, juce::String ("footer-wrapped-") + name));

        // The user's skin: light ground in Instrument, dark in Studio; Delta lit against Match;
        // the long help on two lines (ink in both halves of the text area).
        const auto ground = shell.getPixelAt (400, 300);
        // Comparing two booleans checks both skins in one line: the instrument ground must be
        // brighter than 0.6, and the dark one must not be.
        EXPECT_EQ (ground.getBrightness() > 0.6f, juce::String (setting) == "instrument")
            << ground.toDisplayString (false);
        const auto face = [&] (varnel::ToggleChip& chip)
        { return meanColour (shell, editor.getLocalArea (&chip, chip.getLocalBounds().reduced (12, 6))); };
        EXPECT_GT (colourDistance (face (editor.deltaChip), face (editor.matchChip)), 20);
        const auto text = (editor.footer.getTextArea().toFloat() * 2.0f).toNearestInt();
        const auto paper = footer.getPixelAt (text.getX() - 4, text.getCentreY());
        // Each half must hold ink of its own, so text confined to the upper or the lower half
        // fails one of the two checks.
        EXPECT_GT (pixelsUnlike (footer, text.withHeight (text.getHeight() / 2), paper), 100);
        EXPECT_GT (pixelsUnlike (footer, text.withTrimmedTop (text.getHeight() / 2), paper), 100);
    }
    // The skin is a stored user setting, not part of the fixture; it is removed and the removal
    // saved, so that later tests and runs do not start in the last skin of the loop.
    varnel::uiSettings().removeValue ("skin");
    varnel::uiSettings().saveIfNeeded();
}
