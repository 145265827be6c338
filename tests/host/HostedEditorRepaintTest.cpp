// The built bundle's editor in a real X window repaints only what moves; and the X server asks it
// to repaint areas it never asked for (Expose events, as when a window over it moves away). Either
// way the window must show what painting all of it shows.
#include "tests/host/HostedBundle.h"
#include "tests/support/XInput.h"
#include "tests/support/HostWindow.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"
#include "tests/support/TestDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
namespace xin = halvex::test::xinput;
using halvex::test::pumpMessagesUntil;

constexpr int editorWidth = 820, editorHeight = 600;
const juce::Point<int> origin { 50, 50 };
constexpr std::uint32_t markColour = 0xff00ff; ///< a colour the editor never draws
constexpr int tolerance = 2;                   ///< levels of 255 between partial and whole repaints
constexpr double stillMs = 1000.0;             ///< how long the window must not change to count as still
constexpr double lookEveryMs = 100.0;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double musicSeconds = 6.0; ///< into the louder chorus: the limiter works

/** Areas of the editor exposed one after the other: across the meter screen's plot, its readout
    boxes and the 512-pixel pieces it is composed in; across the screen's right edge, its dB scale
    and the output strip. */
const juce::Rectangle<int> exposedAreas[] = { { 300, 90, 400, 250 }, { 600, 280, 200, 160 } };

struct Picture
{
    std::vector<std::uint32_t> pixels;

    bool operator== (const Picture& other) const { return pixels == other.pixels; }
    bool operator!= (const Picture& other) const { return ! (*this == other); }

    juce::Image image() const
    {
        juce::Image result (juce::Image::RGB, editorWidth, editorHeight, true);
        if (pixels.size() == (size_t) (editorWidth * editorHeight))
            for (int y = 0; y < editorHeight; ++y)
                for (int x = 0; x < editorWidth; ++x)
                    result.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * editorWidth + x)]));
        return result;
    }
};

Picture grab() { return { xin::grabScreen (origin.x, origin.y, editorWidth, editorHeight) }; }

/** Pixels whose channels differ by more than the tolerance, and the first of them. */
std::pair<int, juce::Point<int>> differingPixels (const Picture& a, const Picture& b)
{
    int count = 0;
    juce::Point<int> first;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        for (int shift : { 0, 8, 16 })
            if (std::abs ((int) ((a.pixels[i] >> shift) & 0xff) - (int) ((b.pixels[i] >> shift) & 0xff)) > tolerance)
            {
                if (count++ == 0)
                    first = { (int) i % editorWidth, (int) i / editorWidth };
                break;
            }
    return { count, first };
}

/** Has the X server ask the editor to repaint an area, and waits until it has (no pixel of the
    colour the area was marked with left). */
bool exposeAndWait (juce::Rectangle<int> area)
{
    xin::exposeArea (origin.x + area.getX(), origin.y + area.getY(), area.getWidth(), area.getHeight(), markColour);
    return pumpMessagesUntil (
        [&]
        {
        const auto pixels =
            xin::grabScreen (origin.x + area.getX(), origin.y + area.getY(), area.getWidth(), area.getHeight());
        return ! pixels.empty()
               && std::none_of (pixels.begin(), pixels.end(), [] (auto p) { return (p & 0xffffffu) == markColour; });
    });
}

/** Waits until the editor's picture has stood still for a while (the display has caught up with
    the music, the readouts and meters have settled). */
bool waitUntilStill()
{
    auto last = grab();
    auto since = juce::Time::getMillisecondCounterHiRes();
    auto looked = since;
    return pumpMessagesUntil (
        [&]
        {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (now - looked < lookEveryMs)
            return false;
        looked = now;
        auto picture = grab();
        if (picture != last)
        {
            last = std::move (picture);
            since = now;
        }
        return now - since >= stillMs;
    });
}

} // namespace

TEST (HostedEditorRepaint, AfterMusicAndExposedAreasTheWindowShowsWhatAWholeRepaintShows)
{
    // Drawing into the editor's window and moving the pointer away: only on a display of our own.
    if (! halvex::test::usesPrivateDisplay())
        GTEST_SKIP() << "needs the test's private display (run with DISPLAY unset)";

    auto plugin = halvex::test::loadBuiltPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        halvex::test::HostWindow window (*editor, origin);
        xin::moveTo (0, 0); // no hover
        ASSERT_TRUE (pumpMessagesUntil (
            [&]
            {
            const auto pixels = grab().pixels;
            return std::set<std::uint32_t> (pixels.begin(), pixels.end()).size() > 500;
        }));

        // The comparison holds for one moment: if the picture still moved between the whole
        // repaints (the wait for stillness was fooled), the music plays again and it is repeated.
        // A fault shows every time.
        halvex::test::Band band (sampleRate);
        constexpr int attempts = 3;
        for (int attempt = 1; attempt <= attempts; ++attempt)
        {
            halvex::test::playInRealTime (*plugin, band, musicSeconds, blockSize);
            ASSERT_TRUE (waitUntilStill());
            const auto framesLeft = grab();
            for (const auto& area : exposedAreas)
                ASSERT_TRUE (exposeAndWait (area)) << area.toString();
            const auto areasExposed = grab();
            ASSERT_TRUE (exposeAndWait ({ editorWidth, editorHeight }));
            const auto whole = grab();
            ASSERT_TRUE (exposeAndWait ({ editorWidth, editorHeight }));
            if (grab() != whole && attempt < attempts)
                continue;

            const auto [framesDiffer, framesFirst] = differingPixels (framesLeft, whole);
            const auto [areasDiffer, areasFirst] = differingPixels (areasExposed, whole);
            if ((framesDiffer > 0 || areasDiffer > 0) && attempt < attempts)
                continue;

            EXPECT_EQ (framesDiffer, 0) << "after the music's frames, the first at " << framesFirst.toString();
            EXPECT_EQ (areasDiffer, 0) << "after exposing areas, the first at " << areasFirst.toString();
            halvex::test::writePicture (framesLeft.image(), "hosted-editor-after-music");
            halvex::test::writePicture (areasExposed.image(), "hosted-editor-areas-exposed");
            halvex::test::writePicture (whole.image(), "hosted-editor-repainted-whole");
            break;
        }
    }
    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    halvex::test::runPostedMessages();
    plugin->releaseResources();
}
