// The limiter's editor in a real window, and pictures of it for a developer to look at
// (build/<preset>/tests/pictures).
#include "product/editor/TarvoEditor.h"

#include "framework/ui/Help.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/MouseEvents.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

/** A top-level window holding the editor as a host does. */
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& editor)
    {
        setBounds (30, 30, editor.getWidth(), editor.getHeight());
        addAndMakeVisible (editor);
        addToDesktop (0);
        setVisible (true);
    }

    ~HostWindow() override
    {
        removeAllChildren(); // the test owns the editor
        removeFromDesktop();
    }
};

/** The editor shell with an empty product part, in a skin the settings choose. */
struct ShellEditor : varnel::VarnelEditor
{
    explicit ShellEditor (varnel::VarnelProcessor& p)
        : varnel::VarnelEditor (p, "Tarvo", tarvo::TarvoEditor::accentColours(), 820, 600)
    {
        finishSetup();
    }

    void layoutContent (Rect) override {}
};

/** The footer as it shows on screen (it is translucent over the content), at twice the size. */
juce::Image footerPicture (varnel::VarnelEditor& editor)
{
    return editor.createComponentSnapshot (editor.getLocalArea (&editor.footer, editor.footer.getLocalBounds()), true,
                                           2.0f);
}

struct TarvoEditorTest : ::testing::Test
{
    std::unique_ptr<tarvo::TarvoEditor> openEditor()
    {
        return std::unique_ptr<tarvo::TarvoEditor> (dynamic_cast<tarvo::TarvoEditor*> (processor.createEditor()));
    }

    /** Lets the chips' easing finish, with synthetic frame times (later than any real frame's). */
    static void settleAnimations (varnel::VarnelEditor& editor)
    {
        double now = 1.0e9;
        for (int frame = 0; frame < 60; ++frame, now += 1.0 / 60.0)
            for (auto* chip : { &editor.bypassChip, &editor.deltaChip, &editor.matchChip })
                chip->advanceFrame (now);
    }

    halvex::test::ScopedPalette palette;
    tarvo::TarvoProcessor processor;
};
} // namespace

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
    EXPECT_EQ (editor->header.getBounds(), Rect (0, 0, 820, 52));
    EXPECT_EQ (editor->footer.getBounds(), Rect (0, 568, 820, 32));
}

TEST_F (TarvoEditorTest, PicturesOfTheWholeEditorAtBaseSizeAndOneAndAHalfTimes)
{
    processor.levelMatchOn = true;
    processor.levelMatchGainDb.store (1.26f);
    processor.bypassParameter->setValueNotifyingHost (1.0f);
    auto editor = openEditor();
    HostWindow window (*editor);
    halvex::test::pumpMessages (60);
    editor->updateMatchChip();
    settleAnimations (*editor);

    const auto base = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (base.getWidth(), 820);
    EXPECT_TRUE (halvex::test::writePicture (base, "editor-820x600"));

    editor->setInterfaceScale (1.5f);
    window.setSize (editor->getWidth(), editor->getHeight());
    settleAnimations (*editor);
    const auto scaled = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (scaled.getWidth(), 1230);
    EXPECT_EQ (scaled.getHeight(), 900);
    EXPECT_TRUE (halvex::test::writePicture (scaled, "editor-1.5x"));
}

TEST_F (TarvoEditorTest, PictureOfTheFooterWithAHoveredHelpText)
{
    auto editor = openEditor();
    HostWindow window (*editor);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    halvex::test::sendToPeer (*peer, { 764.0f, 585.0f }); // over the Bypass chip
    ASSERT_EQ (editor->footer.getHelpText(), editor->bypassChip.getDescription());
    settleAnimations (*editor);

    EXPECT_TRUE (halvex::test::writePicture (footerPicture (*editor), "footer-help-blackglass"));

    halvex::test::sendToPeer (*peer, { 400.0f, 300.0f });
    EXPECT_TRUE (halvex::test::writePicture (footerPicture (*editor), "footer-hint-blackglass"));
}

TEST_F (TarvoEditorTest, PicturesOfTheShellInTheUsersSkins)
{
    const std::pair<const char*, const char*> skins[] = { { "dark", "studio" }, { "instrument", "instrument" } };
    for (const auto& [setting, name] : skins)
    {
        varnel::uiSettings().setValue ("skin", setting);
        varnel::skinOverride().forced = false;
        processor.deltaOn = true;
        ShellEditor editor (processor);
        varnel::setHelp (editor.content, "Help: a long help text that does not fit the footer on one line, so it is "
                                         "drawn in the smaller font on two lines instead of being cut off");
        editor.footer.mouseEnter (halvex::test::mouseEventAt (editor.content, { 300.0f, 300.0f }));
        settleAnimations (editor);

        EXPECT_TRUE (halvex::test::writePicture (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f),
                                                 juce::String ("shell-") + name));
        EXPECT_TRUE (halvex::test::writePicture (footerPicture (editor), juce::String ("footer-wrapped-") + name));
    }
    varnel::uiSettings().removeValue ("skin");
    varnel::uiSettings().saveIfNeeded();
}
