// Every help text of the limiter's editor, laid out by the footer as it paints it, must show whole
// in the footer's text area at every interface size; and no help text may promise what is not
// there.
#include "framework/ui/Help.h"
#include "product/editor/TarvoEditor.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/InterfaceDriver.h"
#include "tests/framework/ui/RecordingContext.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/HostWindow.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/ScopedPalette.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace
{
using namespace halvex::test;

/** The help texts that components inside `root` carry now. */
void collectHelp (juce::Component& root, std::set<juce::String>& texts)
{
    if (const auto text = varnel::findHelp (&root); text.isNotEmpty() && root.getProperties().contains ("varnelHelp"))
        texts.insert (text);
    for (auto* child : root.getChildren())
        collectHelp (*child, texts);
}

/** How the footer drew one help text at one scale. */
struct DrawnText
{
    bool whole = false;   ///< every character drawn, in order, nothing added (no ellipsis)
    bool inside = false;  ///< every glyph inside the text area
    juce::String problem; ///< what is wrong, for the failure message
};

/** Paints the footer showing `text` at `scale` and reads back the glyphs it drew. */
DrawnText drawHelp (tarvo::TarvoEditor& editor, const juce::String& text, float scale)
{
    auto& footer = editor.footer;
    varnel::setHelp (editor.content, text);
    footer.mouseEnter (mouseEventAt (editor.content, { 1.0f, 1.0f }));
    EXPECT_EQ (footer.getHelpText(), text);

    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) footer.getWidth() * scale),
                       juce::roundToInt ((float) footer.getHeight() * scale), true);
    RecordingContext context (image);
    {
        juce::Graphics g (context);
        g.addTransform (juce::AffineTransform::scale (scale));
        footer.paint (g);
    }

    DrawnText drawn;
    if (context.glyphs.empty())
    {
        drawn.problem = "nothing drawn";
        return drawn;
    }

    // One glyph per character that isn't blank, in the font the footer chose.
    const auto font = context.glyphs.front().font;
    juce::Array<int> codes;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, codes, offsets);
    std::vector<int> expected;
    std::vector<float> widths;
    for (int i = 0; i < text.length() && i < codes.size(); ++i)
        if (! juce::CharacterFunctions::isWhitespace (text[i]))
        {
            expected.push_back (codes[i]);
            widths.push_back (offsets[i + 1] - offsets[i]);
        }

    std::vector<int> codesDrawn;
    for (const auto& glyph : context.glyphs)
        codesDrawn.push_back (glyph.glyph);
    drawn.whole = codesDrawn == expected;
    if (! drawn.whole)
        drawn.problem << "drew " << (int) codesDrawn.size() << " of " << (int) expected.size() << " glyphs or others";

    // Against the text area, give or take the half device pixel by which glyphs snap to pixels.
    const auto area = footer.getTextArea().toFloat();
    const auto slack = 0.51f / scale;
    drawn.inside = true;
    for (size_t i = 0; i < context.glyphs.size() && i < widths.size(); ++i)
    {
        const auto origin = context.glyphs[i].origin / scale;
        const juce::Rectangle<float> box (origin.x, origin.y - font.getAscent(), widths[i], font.getHeight());
        if (! area.expanded (slack).contains (box))
        {
            drawn.inside = false;
            drawn.problem << " glyph " << (int) i << " at " << box.toString() << " outside " << area.toString();
            break;
        }
    }
    return drawn;
}

struct TarvoEditorHelpTexts : ::testing::Test
{
    EmptyUserFolders emptyFolders; // before the processor scans them
    ScopedPalette palette;
    tarvo::TarvoProcessor processor;
};
} // namespace

TEST_F (TarvoEditorHelpTexts, EveryHelpTextShowsWholeInTheFooterAtEveryInterfaceSize)
{
    std::unique_ptr<tarvo::TarvoEditor> editor (dynamic_cast<tarvo::TarvoEditor*> (processor.createEditor()));
    HostWindow window (*editor);
    settle();
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    // What the controls carry, then what changes with a choice, with the hovered part of the
    // screen, and what the open preset browser adds.
    std::set<juce::String> texts;
    collectHelp (*editor, texts);

    for (auto* id : { tarvo::ids::style, tarvo::ids::oversampling })
    {
        auto& choice = *processor.parameters.getParameter (id);
        const auto count = choice.getNumSteps();
        for (int i = 0; i < count; ++i)
        {
            choice.setValueNotifyingHost (choice.convertTo0to1 ((float) i));
            collectHelp (*editor, texts);
        }
    }

    auto& screen = editor->getScreen();
    const auto screenArea = editor->getLocalArea (&screen, screen.getLocalBounds());
    const auto loudnessBox =
        editor->getLocalArea (&screen, juce::Rectangle<int> (screen.getWidth() - 476, 120, 424, 36));
    const auto ceilingLine =
        editor->getLocalPoint (&screen, juce::Point<int> (screen.getWidth() - 16, screen.getHeight() / 2));
    for (const auto where : { loudnessBox.getCentre(), screenArea.getCentre().withY (screenArea.getY() + 20) })
    {
        sendToPeer (*peer, where.toFloat());
        collectHelp (*editor, texts);
    }
    // The ceiling line: its height follows the Ceiling, so find it by its help.
    for (int y = screenArea.getY(); y < screenArea.getBottom(); y += 2)
    {
        sendToPeer (*peer, juce::Point<int> (ceilingLine.x, y).toFloat());
        if (varnel::findHelp (&screen).startsWith ("Ceiling"))
        {
            collectHelp (*editor, texts);
            break;
        }
    }

    editor->header.showPresetBrowser ({});
    settle();
    collectHelp (*editor, texts);
    editor->header.browser.reset();

    ASSERT_GE (texts.size(), 35u);

    for (const auto scale : { 0.6f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f })
        for (const auto& text : texts)
        {
            const auto drawn = drawHelp (*editor, text, scale);
            EXPECT_TRUE (drawn.whole && drawn.inside) << "at " << scale << "x: \"" << text << "\": " << drawn.problem;
        }
}

TEST_F (TarvoEditorHelpTexts, TheSettingsHelpNamesOnlyWhatTheSettingsMenuOffers)
{
    std::unique_ptr<tarvo::TarvoEditor> editor (dynamic_cast<tarvo::TarvoEditor*> (processor.createEditor()));
    DesktopHost window ({ 40, 40, editor->getWidth(), editor->getHeight() }); // focused: menus stay open
    window.addAndMakeVisible (*editor);
    settle();

    auto& button = editor->header.settingsButton;
    const auto help = varnel::findHelp (&button).toLowerCase();
    clickOn (window, button);
    auto* menu = waitForMenu();
    ASSERT_NE (menu, nullptr);
    const auto texts = menuItemTexts (*menu);
    ASSERT_GE (texts.size(), 4) << texts.joinIntoString ("|");
    const auto items = texts.joinIntoString ("|").toLowerCase();

    // The limiter forces its skin: no "Skin" in the menu, so none in the help. What the help
    // names is there.
    EXPECT_FALSE (items.contains ("skin"));
    EXPECT_FALSE (help.contains ("skin")) << help;
    for (const auto& [named, item] : { std::pair<const char*, const char*> { "interface size", "interface size" },
                                       { "colour", "colour" },
                                       { "loudness line", "loudness line" },
                                       { "default preset", "default preset" } })
    {
        if (help.contains (named))
        {
            EXPECT_TRUE (items.contains (item)) << named << " in " << items;
        }
    }
    dismissMenus();
    window.removeChildComponent (editor.get());
}
