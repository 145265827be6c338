/*
 * Checks how the plugin editor sizes, scales, lays out and skins itself, and how its footer chips
 * drive the processor. Tests build either a bare shell editor or the limiter's own editor on the
 * fixture's processor, set sizes or call handlers directly, then read back bounds, transforms and
 * processor state. The resize tests call the settle and host check steps by hand instead of
 * waiting for a countdown. The skin override, the settings and the default look and feel are
 * shared by the whole process, so a test puts its skin inputs in place before it builds the editor
 * that reads them.
 */
#include "framework/ui/VarnelEditor.h"
#include "framework/ui/Help.h"

#include "framework/processor/StateKeys.h"
#include "product/editor/TarvoEditor.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/HostWindow.h"
#include "tests/framework/ui/ShellEditor.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using halvex::test::HostWindow;
using halvex::test::ShellEditor;
using varnel::Skin;
using Rect = juce::Rectangle<int>;

/** Sets the user's skin setting for one test and removes it afterwards. */
struct ScopedSkinSetting
{
    // The change is written to the settings file at once, so memory and disk agree before an
    // editor opens. Construct this before the editor, because the stored skin is picked up when an
    // editor is built.
    explicit ScopedSkinSetting (const juce::String& value)
    {
        varnel::uiSettings().setValue ("skin", value);
        varnel::uiSettings().saveIfNeeded();
    }

    // The removal is saved as well, so the test's value does not stay in the file. What remains is
    // the state without a stored skin, in which an unforced editor opens in the instrument skin.
    ~ScopedSkinSetting()
    {
        varnel::uiSettings().removeValue ("skin");
        varnel::uiSettings().saveIfNeeded();
    }
};

// gtest builds a new fixture for each test, so parameters, undo history and stored scale start
// fresh. Editors are locals of the test bodies and refer to the processor, so they have to be gone
// before the fixture's members are destroyed.
struct VarnelEditorTest : ::testing::Test
{
    std::unique_ptr<ShellEditor> makeShell() { return std::make_unique<ShellEditor> (processor); }

    // createEditor returns a raw pointer that the caller owns, and the unique_ptr takes it over.
    // The result is null if the processor builds another editor type.
    std::unique_ptr<tarvo::TarvoEditor> makeLimiterEditor()
    {
        return std::unique_ptr<tarvo::TarvoEditor> (dynamic_cast<tarvo::TarvoEditor*> (processor.createEditor()));
    }

    // Declared before the processor, so it is constructed first and destroyed last.
    halvex::test::ScopedPalette palette;
    tarvo::TarvoProcessor processor;
};

// In a JUCE AffineTransform mat02 and mat12 hold the x and y offset. For the content that is the
// width of the left band and the height of the top band, in editor pixels.
juce::Point<float> translationOf (const juce::Component& c)
{
    const auto t = c.getTransform();
    return { t.mat02, t.mat12 };
}
} // namespace

//==============================================================================
TEST_F (VarnelEditorTest, OpensAtTheStoredInterfaceScaleWithinTheSizeLimits)
{
    struct Case
    {
        juce::var stored;
        int width, height;
    };
    // The base size is 820 x 600 and the scale is kept between 0.6 and 3. A stored 5.0 becomes 3,
    // so 3 * 820 = 2460 wide; 0.2 becomes 0.6, so 492 x 360. Text that reads as a number counts
    // like the number, while NaN and other text fall back to scale 1.
    const Case cases[] = {
        { {}, 820, 600 },
        { 5.0, 2460, 1800 },
        { 0.2, 492, 360 },
        { 1.5, 1230, 900 },
        { std::numeric_limits<double>::quiet_NaN(), 820, 600 },
        { "nan", 820, 600 },
        { "garbage", 820, 600 },
        { "1.25", 1025, 750 },
    };

    for (const auto& c : cases)
    {
        // The first row means no property at all, so it is removed rather than set to a void
        // value. Each editor also writes the scale it shows back to the same processor, so the
        // property has to be put in place again before the next one opens.
        if (c.stored.isVoid())
            processor.parameters.state.removeProperty (varnel::keys::uiScale, nullptr);
        else
            processor.parameters.state.setProperty (varnel::keys::uiScale, c.stored, nullptr);

        auto editor = makeLimiterEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.width) << c.stored.toString();
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored.toString();
        EXPECT_EQ (editor->getSettledSize(), juce::Point<int> (c.width, c.height));
        EXPECT_EQ (editor->content.getBounds(), Rect (0, 0, 820, 600)) << "the content keeps the base size";
        EXPECT_NEAR (processor.getUiScale(), c.width / 820.0f, 1e-6f) << "the state holds the scale shown";
    }
}

// The inner scope destroys the first editor before the state is read, so the scale can only
// survive in the processor's state. 1.25 gives 1.25 * 820 = 1025 by 1.25 * 600 = 750 in the second
// processor's editor.
TEST_F (VarnelEditorTest, TheNextEditorOfTheInstanceOpensAtTheLastShownScaleAfterAStateRoundTrip)
{
    {
        auto editor = makeLimiterEditor();
        editor->setInterfaceScale (1.25f);
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    tarvo::TarvoProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    std::unique_ptr<juce::AudioProcessorEditor> editor (restored.createEditor());
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 1025, 750));
}

TEST_F (VarnelEditorTest, InterfaceScaleChoicesAreClampedAndNonNumbersIgnored)
{
    auto editor = makeShell();
    // The order of the rows matters, because one editor goes through them all. NaN and infinity
    // have to leave the size as it was, which is the 492 x 360 that the clamped 0.1 left behind.
    // The last row shows that a valid scale still works after them.
    const std::pair<float, Rect> cases[] = {
        { 2.0f, { 0, 0, 1640, 1200 } },
        { 9.0f, { 0, 0, 2460, 1800 } },
        { 0.1f, { 0, 0, 492, 360 } },
        { std::numeric_limits<float>::quiet_NaN(), { 0, 0, 492, 360 } },
        { std::numeric_limits<float>::infinity(), { 0, 0, 492, 360 } },
        { 1.0f, { 0, 0, 820, 600 } },
    };

    for (const auto& [scale, bounds] : cases)
    {
        editor->setInterfaceScale (scale);
        EXPECT_EQ (editor->getBounds(), bounds) << scale;
    }
}

// The scale is the smaller of width / 820 and height / 600, and half of what is left over becomes
// the offset. At 1000 x 600 that is min(1.22, 1) = 1 with (1000 - 820) / 2 = 90 on each side. At
// 1640 x 1300 it is 2, with (1300 - 1200) / 2 = 50 above and below.
TEST_F (VarnelEditorTest, AWiderWindowScalesByHeightAndCentresTheContentBetweenBands)
{
    auto editor = makeLimiterEditor();
    HostWindow window (*editor);

    window.setSize (1000, 600);
    editor->setSize (1000, 600);
    EXPECT_FLOAT_EQ (editor->content.getTransform().mat00, 1.0f);
    EXPECT_FLOAT_EQ (editor->content.getTransform().mat11, 1.0f);
    EXPECT_EQ (translationOf (editor->content), juce::Point<float> (90.0f, 0.0f));
    EXPECT_FLOAT_EQ (processor.getUiScale(), 1.0f);

    editor->setSize (820, 900);
    EXPECT_EQ (translationOf (editor->content), juce::Point<float> (0.0f, 150.0f));

    editor->setSize (1640, 1300);
    EXPECT_FLOAT_EQ (editor->content.getTransform().mat00, 2.0f);
    EXPECT_EQ (translationOf (editor->content), juce::Point<float> (0.0f, 50.0f));
    EXPECT_FLOAT_EQ (processor.getUiScale(), 2.0f);

    // The bands show the editor's own background.
    ScopedSkinSetting dark ("dark");
    // Building the limiter's editor above forced the black glass skin. Without clearing that flag
    // the stored dark setting would be ignored and the shell would not open in the studio skin.
    varnel::skinOverride().forced = false;
    auto studio = makeShell();
    studio->setSize (1000, 600);
    // A snapshot at scale 1 makes image pixels equal editor coordinates. The left band covers x 0
    // to 89 and the right one 910 to 999, so the samples below include both edges next to the
    // content.
    const auto image = studio->createComponentSnapshot (studio->getLocalBounds(), true, 1.0f);
    const auto shade = varnel::currentPalette().shade;
    EXPECT_EQ (varnel::currentPalette().skin, Skin::studio);
    for (auto x : { 0, 45, 89, 910, 999 })
        EXPECT_EQ (image.getPixelAt (x, 300), shade) << x;
    EXPECT_NE (image.getPixelAt (95, 40), shade) << "the content starts at x 90";
}

TEST_F (VarnelEditorTest, TheEditorPaintsOnlyTheBandsBesideItsScaledContent)
{
    // The content paints every pixel of its own; JUCE leaves a scaled child in its parent's clip,
    // so a frame would otherwise fill the whole window under it first.
    auto shell = makeShell();
    // The image starts filled with a colour the test picks itself, so a pixel that still has it
    // afterwards was not painted.
    const juce::Colour marker (0xFF123456);
    for (const auto size : { juce::Point<int> (1640, 1300), juce::Point<int> (1230, 900), juce::Point<int> (820, 600) })
    {
        shell->setSize (size.x, size.y);
        juce::Image image (juce::Image::ARGB, size.x, size.y, false);
        image.clear (image.getBounds(), marker);
        {
            juce::Graphics g (image);
            // Calling paint directly runs only the editor's own painting and leaves out its
            // children. Painting the whole component tree would cover the marker with the content
            // and prove nothing.
            shell->paint (g);
        }

        // getBoundsInParent includes the transform, so this is the scaled area: at 1640 x 1300 it
        // starts at y 50 and is 1200 high. The other two sizes have the base aspect, so they have
        // no band and skip the check at the end.
        const auto covered = shell->content.getBoundsInParent();
        const auto background = varnel::currentPalette().skin == Skin::blackGlass ? varnel::tessel::glassBlack
                                                                                  : varnel::currentPalette().shade;
        EXPECT_EQ (image.getPixelAt (covered.getCentreX(), covered.getCentreY()), marker) << size.toString();
        EXPECT_EQ (image.getPixelAt (covered.getX() + 1, covered.getY() + 1), marker) << size.toString();
        if (covered.getY() > 0)
        {
            EXPECT_EQ (image.getPixelAt (size.x / 2, 0), background) << size.toString();
        }
    }
}

// renderScale is left untouched here, unlike in the settle tests. Without a rendered cache a
// resize ends at once: no countdown starts and the scale follows directly, here min(1000 / 820,
// 600 / 600) = 1.
TEST_F (VarnelEditorTest, AResizeBeforeAnyCacheRenderedStartsNoLiveResize)
{
    auto editor = makeShell();
    editor->setSize (1000, 600);
    EXPECT_FALSE (editor->liveResize);
    EXPECT_FALSE (editor->isSettlePending());
    EXPECT_FLOAT_EQ (processor.getUiScale(), 1.0f);
}

TEST_F (VarnelEditorTest, SettlingAfterAHostResizeRestoresTheAspectOnceAndAdoptsAHostThatKeepsItsSize)
{
    auto editor = makeLimiterEditor();
    HostWindow window (*editor);
    bool buttonDown = true;
    // Stands in for the real mouse, so the test decides when the drag ends. The lambda refers to
    // the local flag, and changing the flag later changes its answer.
    editor->isMouseButtonDown = [&] { return buttonDown; };
    editor->renderScale = 2.0f; // an image cache has rendered

    // The window takes the new size first, as when a host resizes its window and then the editor.
    // Later it stays at 1000 x 600, which is what the last settle step compares against.
    window.setSize (1000, 600);
    editor->setSize (1000, 600);
    EXPECT_TRUE (editor->liveResize);
    EXPECT_TRUE (editor->isSettlePending());

    // A button held down: the settle step waits, again and again.
    for (int i = 0; i < 3; ++i)
    {
        editor->settleResize();
        EXPECT_EQ (editor->getBounds(), Rect (0, 0, 1000, 600));
        EXPECT_TRUE (editor->isSettlePending());
        EXPECT_TRUE (editor->liveResize);
    }

    // Released: the width changed more, so the editor follows it.
    buttonDown = false;
    // The width went from 820 to 1000 and the height did not change, so the width is kept and the
    // height follows: 1000 * 600 / 820 = 731.7, rounded to 732.
    editor->settleResize();
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 1000, 732));
    EXPECT_TRUE (editor->liveResize);
    EXPECT_TRUE (editor->isSettlePending()) << "the correction restarts the countdown";

    // The host keeps its window at 1000 x 600: adopted, already corrected, so the resize ends there.
    editor->settleResize();
    // The window still has its own size, so the editor takes 1000 x 600 back. That size has had
    // its one correction, so it is accepted although its aspect is off, and the content sits
    // between bands of 90. A second correction would start an endless exchange with the host.
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 1000, 600));
    EXPECT_FALSE (editor->liveResize);
    EXPECT_EQ (editor->getSettledSize(), juce::Point<int> (1000, 600));
    EXPECT_EQ (translationOf (editor->content), juce::Point<float> (90.0f, 0.0f));
}

TEST_F (VarnelEditorTest, SettlingFollowsTheDimensionThatChangedMore)
{
    auto editor = makeShell();
    editor->isMouseButtonDown = [] { return false; };
    editor->renderScale = 1.0f;

    // Height grows by 100 of 600 and width by only 10 of 820, so the height is kept: 700 * 820 /
    // 600 = 956.7, rounded to 957.
    editor->setSize (830, 700); // height changed more
    editor->settleResize();
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 957, 700));

    // 957 x 700 is off the base aspect only by rounding, about 0.04 %, so this step corrects
    // nothing and ends the resize.
    editor->settleResize();
    EXPECT_FALSE (editor->liveResize);
    EXPECT_EQ (editor->getSettledSize(), juce::Point<int> (957, 700));
}

TEST_F (VarnelEditorTest, SettlingCorrectsTheAspectOnlyWhenOffByAtLeastFourTenthsOfAPercent)
{
    struct Case
    {
        Rect resized, settled;
    };
    // The error is the aspect of the new size against 820 / 600. With the height at 600 it is
    // simply width / 820: 823 gives 1.0037 and stays, 824 gives 1.0049 and is corrected to a
    // height of 824 * 600 / 820 = 602.9, rounded to 603.
    const Case cases[] = {
        { { 0, 0, 823, 600 }, { 0, 0, 823, 600 } }, // 0.37 % off: left alone
        { { 0, 0, 817, 600 }, { 0, 0, 817, 600 } }, // -0.37 %
        { { 0, 0, 824, 600 }, { 0, 0, 824, 603 } }, // 0.49 % off: corrected
        { { 0, 0, 816, 600 }, { 0, 0, 816, 597 } },
    };

    for (const auto& c : cases)
    {
        // A new editor for each row, so a correction made in one row cannot count as already made
        // in the next.
        auto editor = makeShell();
        editor->isMouseButtonDown = [] { return false; };
        editor->renderScale = 1.0f;
        editor->setBounds (c.resized);
        editor->settleResize();
        // A row that was corrected is still in its live resize after the first step and needs a
        // second one to end it. A row within the limit has ended already.
        if (editor->liveResize)
            editor->settleResize();
        EXPECT_EQ (editor->getBounds(), c.settled) << c.resized.toString();
        EXPECT_FALSE (editor->liveResize);
    }
}

TEST_F (VarnelEditorTest, AHostThatRefusesTheCorrectionIsNotCorrectedTwice)
{
    // A host whose window snaps its editor back to the window's size.
    struct RefusingHost : juce::Component
    {
        void childBoundsChanged (juce::Component* child) override
        {
            // Setting the child's bounds calls this method again from inside itself. The
            // comparison ends that, since the bounds then match.
            if (child->getBounds() != getLocalBounds())
                child->setBounds (getLocalBounds());
        }
    };

    auto editor = makeShell();
    RefusingHost host;
    host.setSize (820, 600);
    host.addAndMakeVisible (*editor);
    editor->isMouseButtonDown = [] { return false; };
    editor->renderScale = 1.0f;

    // The host has to grow first. If the editor went first, the host would snap it straight back
    // to 820 x 600.
    host.setSize (1000, 600);
    editor->setSize (1000, 600);
    ASSERT_EQ (editor->getBounds(), Rect (0, 0, 1000, 600));
    editor->settleResize(); // asks for 1000 x 732; the host refuses at once
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 1000, 600));
    EXPECT_TRUE (editor->liveResize);

    editor->settleResize(); // the size was already corrected once: the resize ends here
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 1000, 600));
    EXPECT_FALSE (editor->liveResize);
    EXPECT_EQ (editor->getSettledSize(), juce::Point<int> (1000, 600));
    // The host is declared after the editor and so is destroyed first; the editor is detached
    // before that happens.
    host.removeChildComponent (editor.get());
}

TEST_F (VarnelEditorTest, TheHostCheckNudgesEachDifferentParentSizeOnce)
{
    struct ResizeCounter : juce::ComponentListener
    {
        // Moves are left out, since only wasResized adds to the count. A nudge changes the size
        // and puts it back, so it counts as two resizes.
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override { resizes += wasResized; }
        int resizes = 0;
    };

    auto editor = makeShell();
    juce::Component parent;
    parent.setSize (820, 600);
    parent.addAndMakeVisible (*editor);
    ResizeCounter counter;
    editor->addComponentListener (&counter);

    parent.setSize (821, 602);
    EXPECT_TRUE (editor->isHostCheckPending()) << "a parent size change starts the check";
    editor->checkHostSize();
    EXPECT_FALSE (editor->isHostCheckPending());
    EXPECT_EQ (counter.resizes, 0) << "within 2 px: no nudge";

    // The parent is now 10 px wider than the editor, beyond the 2 px allowed. The editor ends at
    // its old size, so the nudge shows only in the counter.
    parent.setSize (830, 600);
    editor->checkHostSize();
    EXPECT_EQ (counter.resizes, 2);
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 820, 600));

    editor->checkHostSize();
    EXPECT_EQ (counter.resizes, 2) << "the same parent size is nudged once";

    // A new parent size, so a nudge is due, but the live resize set by hand holds it back. The
    // skipped check must not mark 840 as handled: once the flag is cleared, the same size still
    // gets its nudge and the count goes from 2 to 4.
    parent.setSize (840, 600);
    editor->renderScale = 1.0f;
    editor->liveResize = true;
    editor->checkHostSize();
    EXPECT_EQ (counter.resizes, 2) << "never during a live resize";

    editor->liveResize = false;
    editor->checkHostSize();
    EXPECT_EQ (counter.resizes, 4);

    // The counter is destroyed before the editor, so it has to be unregistered first.
    editor->removeComponentListener (&counter);
    parent.removeChildComponent (editor.get());
    editor->checkHostSize(); // no parent: nothing
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 820, 600));
}

TEST_F (VarnelEditorTest, OnlyTheCornerDragKeepsTheAspectRatio)
{
    auto editor = makeShell();
    auto& constrainer = editor->constrainer;
    EXPECT_EQ (editor->getConstrainer(), &constrainer);
    EXPECT_NE (editor->resizableCorner, nullptr);
    EXPECT_DOUBLE_EQ (constrainer.getFixedAspectRatio(), 820.0 / 600.0);
    EXPECT_EQ (constrainer.getMinimumWidth(), 492);
    EXPECT_EQ (constrainer.getMinimumHeight(), 360);
    EXPECT_EQ (constrainer.getMaximumWidth(), 2460);
    EXPECT_EQ (constrainer.getMaximumHeight(), 1800);
    EXPECT_FALSE (constrainer.isCornerDrag()) << "no button is down on the corner";

    const Rect previous (0, 0, 820, 600), limits (0, 0, 10000, 10000);
    // Takes the bounds by value, lets the constrainer change the copy and returns it. The flag
    // replaces the real test for a pressed button on the corner.
    auto check = [&] (Rect bounds, bool corner)
    {
        constrainer.isCornerDrag = [corner] { return corner; };
        constrainer.checkBounds (bounds, previous, limits, false, false, true, true); // the bottom-right corner
        return bounds;
    };

    // Free resizes are only limited: 1000 x 600 passes as it is, and 3000 x 200 is cut to 2460 x
    // 360, width and height each on its own. The same 1000 x 600 from the corner keeps the ratio
    // and becomes 732 high.
    EXPECT_EQ (check ({ 0, 0, 1000, 600 }, false), Rect (0, 0, 1000, 600));
    EXPECT_EQ (check ({ 0, 0, 3000, 200 }, false), Rect (0, 0, 2460, 360));
    EXPECT_EQ (check ({ 0, 0, 1000, 600 }, true), Rect (0, 0, 1000, 732));
    // The ratio is set aside for free resizes, so it must be back once a call returns, or the next
    // corner drag would lose it.
    EXPECT_DOUBLE_EQ (constrainer.getFixedAspectRatio(), 820.0 / 600.0) << "the ratio is restored";
}

//==============================================================================
TEST_F (VarnelEditorTest, LaysOutHeaderFooterAndContentAtTheBaseSizeInTheDarkSkins)
{
    for (bool forced : { true, false })
    {
        // Forced gives black glass; unforced leaves the choice to the stored dark setting, which
        // gives the studio skin. Both fill the whole 820 x 600 without a panel: 52 for the header,
        // 32 for the footer and 600 - 52 - 32 = 516 between them.
        varnel::skinOverride() = { Skin::blackGlass, forced };
        ScopedSkinSetting dark ("dark");
        auto editor = makeShell();
        EXPECT_EQ (editor->header.getBounds(), Rect (0, 0, 820, 52));
        EXPECT_EQ (editor->footer.getBounds(), Rect (0, 568, 820, 32));
        EXPECT_EQ (editor->contentArea, Rect (0, 52, 820, 516));
        EXPECT_TRUE (editor->content.panelBounds.isEmpty());
        EXPECT_TRUE (editor->content.isOpaque());
        EXPECT_TRUE (editor->isOpaque());

        // The counter is read after opening, so only layouts caused by the scale change would
        // show. The bounds are in content units and do not move, because the transform does the
        // scaling.
        const int layouts = editor->layouts;
        editor->setInterfaceScale (2.0f);
        EXPECT_EQ (editor->layouts, layouts) << "a resize only rescales";
        EXPECT_EQ (editor->contentArea, Rect (0, 52, 820, 516));
    }
}

TEST_F (VarnelEditorTest, TheLightSkinLaysOutInsideItsRaisedPanel)
{
    ScopedSkinSetting light ("instrument");
    auto editor = makeShell();
    // An assertion, not an expectation: the bounds below hold only for this skin, so the test
    // stops here if another one is active.
    ASSERT_EQ (varnel::currentPalette().skin, Skin::instrument);
    // The panel leaves 12 px at the sides and ends at 10 + 574 = 584. Header, footer and content
    // sit 14 px further in, so they are 796 - 28 = 768 wide, and the content gets the 548 - 66 =
    // 482 between header and footer.
    EXPECT_EQ (editor->content.panelBounds, juce::Rectangle<float> (12.0f, 10.0f, 796.0f, 574.0f));
    EXPECT_EQ (editor->header.getBounds(), Rect (26, 14, 768, 52));
    EXPECT_EQ (editor->footer.getBounds(), Rect (26, 548, 768, 32));
    EXPECT_EQ (editor->contentArea, Rect (26, 66, 768, 482));
}

TEST_F (VarnelEditorTest, TheFooterHoldsMatchDeltaAndBypassFromLeftToRight)
{
    auto editor = makeLimiterEditor();
    // The chips are placed from the right edge: Bypass ends at 716 + 96 = 812, 8 px before the
    // footer's end, and gaps of 8 px separate it from Delta and Delta from Match. The text area
    // stops at 500, 12 px before Match.
    EXPECT_EQ (editor->bypassChip.getBounds(), Rect (716, 6, 96, 22));
    EXPECT_EQ (editor->deltaChip.getBounds(), Rect (624, 6, 84, 22));
    EXPECT_EQ (editor->matchChip.getBounds(), Rect (512, 6, 104, 22));
    EXPECT_EQ (editor->bypassChip.getParentComponent(), &editor->footer);
    EXPECT_EQ (editor->footer.getTextArea(), Rect (14, 2, 486, 30));

    EXPECT_EQ (editor->bypassChip.getDescription(),
               "Bypass: effect off, no clicks. Alt-click = A/B at equal loudness (Match)");
    EXPECT_EQ (editor->deltaChip.getDescription(), "Delta: listen to what the effect adds or removes (wet minus dry)");
    EXPECT_EQ (editor->matchChip.getDescription(),
               "Match: level the effect to the input's loudness for a fair bypass A/B");
    EXPECT_TRUE (editor->bypassChip.showIcon);
    EXPECT_TRUE (editor->bypassChip.alert);
    EXPECT_FALSE (editor->deltaChip.alert);
}

TEST_F (VarnelEditorTest, TheFooterShowsTheHelpOfTheChipUnderTheMouseInTheScaledWindow)
{
    // The scale is stored before the editor is built, since the editor opens at it. The peer
    // positions below are window pixels, so content coordinates are multiplied by 1.5.
    processor.parameters.state.setProperty (varnel::keys::uiScale, 1.5, nullptr);
    auto editor = makeLimiterEditor();
    HostWindow window (*editor);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    // The Delta chip's middle, (666, 585) in content units, at 1.5x.
    halvex::test::sendToPeer (*peer, { 666.0f * 1.5f, 585.0f * 1.5f });
    EXPECT_EQ (editor->footer.getHelpText(), editor->deltaChip.getDescription());

    // Over the header's empty middle: nothing there has help.
    halvex::test::sendToPeer (*peer, { 400.0f * 1.5f, 4.0f * 1.5f });
    EXPECT_EQ (editor->footer.getHelpText(), "");

    halvex::test::sendToPeer (*peer, { 300.0f * 1.5f, 200.0f * 1.5f });
    EXPECT_EQ (editor->footer.getHelpText(), varnel::findHelp (&editor->getScreen()));

    // A click through the window reaches the chip.
    const juce::Point<float> bypassMiddle { 764.0f * 1.5f, 585.0f * 1.5f };
    halvex::test::sendToPeer (*peer, bypassMiddle);
    halvex::test::sendToPeer (*peer, bypassMiddle, juce::ModifierKeys::leftButtonModifier);
    halvex::test::sendToPeer (*peer, bypassMiddle);
    EXPECT_TRUE (processor.bypassParameter->get());
}

//==============================================================================
TEST_F (VarnelEditorTest, ABypassChipClickIsOneUndoStepThatUndoRestores)
{
    auto editor = makeLimiterEditor();
    halvex::test::clickThroughHandlers (editor->bypassChip, { 40.0f, 11.0f }, { 40.0f, 11.0f });
    EXPECT_TRUE (processor.bypassParameter->get());
    EXPECT_TRUE (editor->bypassChip.on);

    processor.undoManager.undo();
    EXPECT_FALSE (processor.bypassParameter->get());
    EXPECT_FALSE (editor->bypassChip.on);
    // Nothing is left to undo after one step back, which proves that the click made exactly one
    // step.
    EXPECT_FALSE (processor.undoManager.canUndo());
}

// One alt-click sets three processor values together: the matched bypass, the level match and the
// bypass parameter. The second one clears all three, so none of them may be left on by itself.
TEST_F (VarnelEditorTest, AltClickOnBypassTogglesTheMatchedBypass)
{
    auto editor = makeLimiterEditor();
    halvex::test::clickThroughHandlers (editor->bypassChip, { 40.0f, 11.0f }, { 40.0f, 11.0f },
                                        juce::ModifierKeys::altModifier);
    EXPECT_TRUE (processor.matchedBypassOn);
    EXPECT_TRUE (processor.levelMatchOn.load());
    EXPECT_TRUE (processor.bypassParameter->get());
    EXPECT_TRUE (editor->bypassChip.on);
    EXPECT_TRUE (editor->matchChip.on) << "the Match chip follows at once";

    halvex::test::clickThroughHandlers (editor->bypassChip, { 40.0f, 11.0f }, { 40.0f, 11.0f },
                                        juce::ModifierKeys::altModifier);
    EXPECT_FALSE (processor.matchedBypassOn);
    EXPECT_FALSE (processor.levelMatchOn.load());
    EXPECT_FALSE (processor.bypassParameter->get());
    EXPECT_FALSE (editor->matchChip.on);
}

TEST_F (VarnelEditorTest, DeltaAndMatchChipsWriteTheProcessorsSwitches)
{
    // Set before the editor exists, to show that a chip reads the processor when it is built and
    // does not start switched off.
    processor.deltaOn = true;
    auto editor = makeLimiterEditor();
    EXPECT_TRUE (editor->deltaChip.on) << "opens in the processor's state";
    EXPECT_FALSE (editor->matchChip.on);

    editor->deltaChip.toggle();
    EXPECT_FALSE (processor.deltaOn.load());

    // Set by hand, without the level match or the bypass. Using the Match chip itself turns the
    // level match on and ends the matched bypass, so a later bypass click is not taken for the end
    // of one.
    processor.matchedBypassOn = true;
    editor->matchChip.toggle();
    EXPECT_TRUE (processor.levelMatchOn.load());
    EXPECT_FALSE (processor.matchedBypassOn);

    editor->matchChip.toggle();
    EXPECT_FALSE (processor.levelMatchOn.load());
}

TEST_F (VarnelEditorTest, TheMatchChipShowsTheMatchingGainToTheNearestHalfDecibel)
{
    auto editor = makeLimiterEditor();
    struct Case
    {
        bool on;
        float gainDb;
        const char* label;
    };
    // The gain is rounded to the nearest 0.5 dB, with ties going away from zero: 1.26 * 2 = 2.52
    // rounds to 3 and shows +1.5, while 0.25 shows +0.5 and -0.25 shows -0.5. A value that rounds
    // to zero has no sign, so -0.2 shows 0.0. While the match is off the gain is not shown.
    const Case cases[] = {
        { false, 1.26f, "Match" },     { true, -0.2f, "Match 0.0" },    { true, 1.26f, "Match +1.5" },
        { true, -3.0f, "Match -3.0" }, { true, 0.25f, "Match +0.5" },   { true, -0.25f, "Match -0.5" },
        { true, 0.0f, "Match 0.0" },   { true, 12.74f, "Match +12.5" }, { false, 0.0f, "Match" },
    };

    for (const auto& c : cases)
    {
        processor.levelMatchOn = c.on;
        processor.levelMatchGainDb.store (c.gainDb);
        editor->updateMatchChip();
        EXPECT_EQ (editor->matchChip.label, c.label) << c.gainDb;
        EXPECT_EQ (editor->matchChip.on, c.on) << "follows changes made elsewhere";
        // The title stays the same while the label changes with the gain, so the chip keeps one
        // steady name.
        EXPECT_EQ (editor->matchChip.getTitle(), "Match");
    }
}

//==============================================================================
TEST_F (VarnelEditorTest, TheUsersSkinComesFromTheSettingsFileUnlessAProductForcesOne)
{
    varnel::skinOverride() = { Skin::instrument, false };
    struct Case
    {
        const char* stored;
        Skin expected;
    };
    // Only the exact word dark selects the studio skin. Case and trailing spaces count, so Dark
    // and dark with a space after it give the instrument skin like other unknown values.
    for (auto c :
         { Case { "dark", Skin::studio }, Case { "Dark", Skin::instrument }, Case { "instrument", Skin::instrument },
           Case { "", Skin::instrument }, Case { "dark ", Skin::instrument } })
    {
        ScopedSkinSetting setting (c.stored);
        auto editor = makeShell();
        EXPECT_EQ (varnel::currentPalette().skin, c.expected) << c.stored;
        EXPECT_EQ (varnel::currentPalette().accent.primary, juce::Colour (0xFFFF5C5C));
    }

    {
        // The same stored value that gave the studio skin above loses to a forced override, and
        // the accent colour changes along with the skin.
        ScopedSkinSetting setting ("dark");
        varnel::skinOverride() = { Skin::blackGlass, true };
        auto editor = makeShell();
        EXPECT_EQ (varnel::currentPalette().skin, Skin::blackGlass);
        EXPECT_EQ (varnel::currentPalette().accent.primary, juce::Colour (0xFFD8CCFF));
    }
}

TEST_F (VarnelEditorTest, NoStoredSkinGivesTheInstrumentSkin)
{
    // Clears both inputs, the stored value and a forced override, so that only the default is
    // left.
    varnel::uiSettings().removeValue ("skin");
    varnel::skinOverride().forced = false;
    auto editor = makeShell();
    EXPECT_EQ (varnel::currentPalette().skin, Skin::instrument);
}

TEST_F (VarnelEditorTest, TheLimiterForcesBlackGlassEveryTimeItBuildsAnEditor)
{
    ScopedSkinSetting setting ("dark");
    for (int i = 0; i < 2; ++i)
    {
        // Undoes the override before each round. Otherwise the second editor would find the first
        // one's setting, and a limiter that forces its skin only once would pass.
        varnel::skinOverride() = { Skin::studio, false };
        auto editor = makeLimiterEditor();
        EXPECT_EQ (varnel::skinOverride().skin, Skin::blackGlass);
        EXPECT_TRUE (varnel::skinOverride().forced);
        EXPECT_EQ (varnel::currentPalette().skin, Skin::blackGlass);
    }
}

TEST_F (VarnelEditorTest, ChoosingASkinSavesItAtOnceAndAppliesItUnlessForced)
{
    ScopedSkinSetting setting ("instrument");
    const auto settingsFile = varnel::uiSettings().getFile();
    // Parses the settings file from disk instead of asking the settings object, so it shows
    // whether the choice has really been saved. The file keeps one VALUE element for each setting,
    // with name and val attributes.
    auto storedSkin = [&]
    {
        auto xml = juce::parseXML (settingsFile);
        if (xml == nullptr)
            return juce::String ("<unreadable>");
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == "skin")
                return value->getStringAttribute ("val");
        return juce::String ("<missing>");
    };

    varnel::skinOverride().forced = false;
    auto editor = makeShell();
    const int layouts = editor->layouts;
    // Runs the header's callback, so this also proves that the header is connected to the editor.
    // The later choices call chooseSkin directly.
    editor->header.onSkinChosen (Skin::studio);
    EXPECT_EQ (storedSkin(), "dark");
    EXPECT_EQ (varnel::currentPalette().skin, Skin::studio);
    EXPECT_TRUE (editor->content.panelBounds.isEmpty());
    EXPECT_EQ (editor->layouts, layouts + 1) << "the skin change lays the content out again";

    editor->chooseSkin (Skin::instrument);
    EXPECT_EQ (storedSkin(), "instrument");
    EXPECT_EQ (varnel::currentPalette().skin, Skin::instrument);
    EXPECT_FALSE (editor->content.panelBounds.isEmpty()) << "the light skin's panel comes back";

    // With an override in force, saving and applying part ways: both choices reach the file, but
    // the palette stays black glass. Two different values are chosen, so a leftover value in the
    // file cannot pass as a new one.
    varnel::skinOverride() = { Skin::blackGlass, true };
    editor->chooseSkin (Skin::studio);
    EXPECT_EQ (storedSkin(), "dark");
    editor->chooseSkin (Skin::instrument);
    EXPECT_EQ (storedSkin(), "instrument") << "the user's choice is still written";
    EXPECT_EQ (varnel::currentPalette().skin, Skin::blackGlass);
}

TEST_F (VarnelEditorTest, TwoEditorsShareOneLookAndFeelAndTheLastOneReleasesIt)
{
    // Counts are compared with this starting value, so the test does not depend on the count being
    // zero when it begins.
    const int openBefore = varnel::VarnelEditor::getOpenEditorCount();
    auto first = makeLimiterEditor();
    EXPECT_TRUE (varnel::VarnelEditor::areGraphicsLibrariesPinned());
    tarvo::TarvoProcessor other;
    std::unique_ptr<juce::AudioProcessorEditor> second (other.createEditor());
    auto* secondShell = dynamic_cast<varnel::VarnelEditor*> (second.get());
    ASSERT_NE (secondShell, nullptr);

    EXPECT_EQ (varnel::VarnelEditor::getOpenEditorCount(), openBefore + 2);
    EXPECT_EQ (first->lookAndFeel, secondShell->lookAndFeel);
    EXPECT_EQ (&first->getLookAndFeel(), first->lookAndFeel.get());
    EXPECT_EQ (&first->footer.getLookAndFeel(), first->lookAndFeel.get()) << "children inherit it";
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first->lookAndFeel.get()) << "menus use it too";

    // A weak pointer watches the look and feel without keeping it alive. It is taken before the
    // first editor is reset, because that editor's own pointer goes with it.
    std::weak_ptr<varnel::LookAndFeel> shared = first->lookAndFeel;
    first.reset();
    EXPECT_FALSE (shared.expired());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), secondShell->lookAndFeel.get());

    second.reset();
    EXPECT_TRUE (shared.expired());
    EXPECT_EQ (varnel::VarnelEditor::getOpenEditorCount(), openBefore);
    // Once the last editor is gone the default must no longer be the shared object, or later menus
    // and components would use a destroyed look and feel.
    EXPECT_EQ (dynamic_cast<varnel::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (VarnelEditorTest, NoComponentTakesTheFocusByItselfButTraversalStillWorks)
{
    auto editor = makeLimiterEditor();
    EXPECT_TRUE (editor->isKeyboardFocusContainer());
    auto traverser = editor->createKeyboardFocusTraverser();
    ASSERT_NE (traverser, nullptr);
    // JUCE asks the traverser for a default component when a focus container is to take the focus.
    // Null means that none is chosen, while the full list below still lets the keyboard reach the
    // chips.
    EXPECT_EQ (traverser->getDefaultComponent (editor.get()), nullptr);

    const auto all = traverser->getAllComponents (editor.get());
    EXPECT_NE (std::find (all.begin(), all.end(), &editor->bypassChip), all.end());
    EXPECT_NE (std::find (all.begin(), all.end(), &editor->matchChip), all.end());
}

TEST (NoiseTexture, IsFaintWhiteNoiseFromAFixedSeed)
{
    const auto noise = varnel::makeNoiseTexture (128);
    EXPECT_EQ (noise.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (noise.getWidth(), 128);
    EXPECT_EQ (noise.getHeight(), 128);

    // A second generator with the same seed replays the expected values, 0 to 6 from nextInt(7).
    // The loops must go row by row as the texture does, since another order would pair values with
    // the wrong pixels.
    juce::Random reference (0x5eed);
    std::set<int> alphas;
    bool matchesTheSeed = true;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            const auto alpha = noise.getPixelAt (x, y).getAlpha();
            alphas.insert (alpha);
            matchesTheSeed = matchesTheSeed && alpha == reference.nextInt (7);
        }

    EXPECT_TRUE (matchesTheSeed) << "row by row from one generator seeded 0x5eed";
    EXPECT_EQ (alphas, (std::set<int> { 0, 1, 2, 3, 4, 5, 6 }));
}
