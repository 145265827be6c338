// The built bundle's editor under Windows: opened by a host in a real window, grabbed from the
// screen and looked at, then closed. The plug-in draws into JUCE's Windows window image (RGB in
// four bytes a pixel, bottom-up) and repaints only what moves; Windows has it repaint areas it
// never asked for. After seconds of music, and after such areas, the window must show what
// painting all of it shows, with the meter screen where it belongs. Wine gives no vertical blank:
// the music's traces reach the window only if the plug-in's frames come from its fallback clock.
#include "tests/host/HostedBundle.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"
#include "tests/support/WordMark.h"
#include "tests/windows/host/ScreenGrab.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
constexpr int designWidth = 820, designHeight = 600, headerHeight = 52;

// The meter screen's plot at scale 1: its top edge is a light line over these columns (the gain
// reduction trace, while there is none), and below it, down to the plate, the plot's background
// is never black.
constexpr int plotLeft = 44, plotRight = 728, plotTopRow = 61;
const juce::Rectangle<int> plotAbovePlate { plotLeft, 70, plotRight - plotLeft, 330 };
constexpr int lineLevel = 180;      ///< the top edge's channels reach this
constexpr int blackLevel = 2;       ///< a column whose channels stay at or below this is black
constexpr int repaintTolerance = 2; ///< levels of 255 between partial and whole repaints

/** Areas of the window repainted at Windows' request: across the meter screen's plot, its
    readout boxes and the 512-pixel pieces it is composed in; across its right edge, its dB scale
    and the output strip. */
const juce::Rectangle<int> invalidatedAreas[] = { { 300, 90, 400, 250 }, { 600, 280, 200, 160 } };

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double musicSeconds = 6.0;

/** A host's top-level window around the plug-in's view, opaque as hosts make them: a see-through
    JUCE window is a layered window on Windows, which never shows the plug-in's child window. */
class OpaqueHostWindow : public juce::Component
{
public:
    explicit OpaqueHostWindow (juce::Component& view)
    {
        setOpaque (true);
        setBounds (40, 40, view.getWidth(), view.getHeight());
        addAndMakeVisible (view);
        addToDesktop (0);
        setVisible (true);
    }

    ~OpaqueHostWindow() override
    {
        removeAllChildren();
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
};

/** Distinct colours in a band of rows: a blank or half-drawn area has only a few. */
size_t coloursIn (const juce::Image& image, juce::Rectangle<int> area)
{
    std::set<juce::uint32> colours;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size();
}

int brightest (juce::Colour c) { return juce::jmax (c.getRed(), c.getGreen(), c.getBlue()); }

/** The columns of the light run through `x` on a row. */
juce::Range<int> lightRunThrough (const juce::Image& image, int row, int x)
{
    const auto lit = [&] (int column) { return brightest (image.getPixelAt (column, row)) >= lineLevel; };
    if (! lit (x))
        return {};
    auto start = x, end = x + 1;
    while (start > 0 && lit (start - 1))
        --start;
    while (end < image.getWidth() && lit (end))
        ++end;
    return { start, end };
}

/** The columns of `area` in which every pixel is black. */
std::vector<int> blackColumns (const juce::Image& image, juce::Rectangle<int> area)
{
    std::vector<int> columns;
    for (int x = area.getX(); x < area.getRight(); ++x)
    {
        auto black = true;
        for (int y = area.getY(); y < area.getBottom() && black; ++y)
            black = brightest (image.getPixelAt (x, y)) <= blackLevel;
        if (black)
            columns.push_back (x);
    }
    return columns;
}

/** The pixels of two same-sized pictures whose channels differ by more than the tolerance, and
    the first of them. */
std::pair<int, juce::Point<int>> differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    juce::Point<int> first;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > repaintTolerance
                || std::abs (p.getGreen() - q.getGreen()) > repaintTolerance
                || std::abs (p.getBlue() - q.getBlue()) > repaintTolerance)
                if (count++ == 0)
                    first = { x, y };
        }
    return { count, first };
}

/** The meter screen's place in a picture of the editor, before any gain reduction (its trace
    runs along the plot's top edge): the edge spans the plot's columns. */
void expectTheTopEdgeOverThePlot (const juce::Image& picture, const char* what)
{
    EXPECT_EQ (lightRunThrough (picture, plotTopRow, (plotLeft + plotRight) / 2),
               juce::Range<int> (plotLeft, plotRight))
        << what << ": the plot's top edge";
}

void expectNoBlackColumnInThePlot (const juce::Image& picture, const char* what)
{
    const auto black = blackColumns (picture, plotAbovePlate);
    EXPECT_TRUE (black.empty()) << what << ": " << black.size() << " black columns in the plot, the first at x = "
                                << (black.empty() ? -1 : black.front());
}
} // namespace

TEST (HostedEditorOnWindows, DrawsInARealWindowAsDesignedAndTheSameWhenRepaintedWhole)
{
    auto plugin = halvex::test::loadBuiltPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        OpaqueHostWindow window (*editor);
        ASSERT_EQ (editor->getWidth(), designWidth);
        ASSERT_EQ (editor->getHeight(), designHeight);

        // The plug-in paints in its own time: look again until its header has drawn.
        juce::Image picture;
        juce::Rectangle<int> ink;
        halvex::test::pumpMessagesUntil (
            [&]
            {
            picture = halvex::test::grabWindow (window.getWindowHandle());
            ink = halvex::test::wordMarkInk (picture.getClippedImage ({ 0, 0, designWidth, headerHeight }));
            return halvex::test::matchesDesignedWordMark (ink)
                   && coloursIn (picture, { 0, 300, designWidth, 250 }) > 50;
        });
        EXPECT_TRUE (halvex::test::writePicture (picture, "windows-hosted-editor-opened"));
        EXPECT_TRUE (halvex::test::matchesDesignedWordMark (ink))
            << "word mark ink " << ink.toString() << ", designed " << halvex::test::designedWordMarkInk().toString();
        expectTheTopEdgeOverThePlot (picture, "opened");
        expectNoBlackColumnInThePlot (picture, "opened");

        // Music in real time, processed between runs of the message loop: every display frame
        // repaints only the screen's moving rows, the strip's changed rows and the readouts.
        halvex::test::Band band (sampleRate);
        halvex::test::playInRealTime (*plugin, band, musicSeconds, blockSize);

        // What the frames left (with what they asked for and Windows has not painted yet); then
        // with areas repainted at Windows' request; then all of it repainted: the same moment, as
        // no display frame runs in between.
        const auto handle = window.getWindowHandle();
        halvex::test::paintWindowNow (handle);
        const auto partial = halvex::test::grabWindow (handle);
        for (const auto& area : invalidatedAreas)
            halvex::test::invalidateWindowArea (handle, area);
        halvex::test::paintWindowNow (handle);
        const auto areasRepainted = halvex::test::grabWindow (handle);
        halvex::test::invalidateWindowArea (handle, { designWidth, designHeight });
        halvex::test::paintWindowNow (handle);
        const auto whole = halvex::test::grabWindow (handle);
        EXPECT_TRUE (halvex::test::writePicture (partial, "windows-hosted-editor"));
        EXPECT_TRUE (halvex::test::writePicture (areasRepainted, "windows-hosted-editor-areas-repainted"));
        EXPECT_TRUE (halvex::test::writePicture (whole, "windows-hosted-editor-repainted-whole"));

        ASSERT_EQ (partial.getBounds(), whole.getBounds());
        ASSERT_EQ (areasRepainted.getBounds(), whole.getBounds());
        const auto [framesDiffer, framesFirst] = differingPixels (partial, whole);
        EXPECT_EQ (framesDiffer, 0) << "after the music's frames, the first at " << framesFirst.toString();
        const auto [areasDiffer, areasFirst] = differingPixels (areasRepainted, whole);
        EXPECT_EQ (areasDiffer, 0) << "after repainting areas, the first at " << areasFirst.toString();
        expectNoBlackColumnInThePlot (partial, "after music");
        expectNoBlackColumnInThePlot (whole, "repainted whole");
        // The plate, the strip and the screen drew too, not only the header; the music left
        // traces in the plot.
        EXPECT_GT (coloursIn (partial, { 0, headerHeight, designWidth, 250 }), 50u);
        EXPECT_GT (coloursIn (partial, { 0, 300, designWidth, 250 }), 50u);
        EXPECT_GT (coloursIn (partial, plotAbovePlate), coloursIn (picture, plotAbovePlate));
    }

    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    halvex::test::runPostedMessages();
    plugin->releaseResources();
}
