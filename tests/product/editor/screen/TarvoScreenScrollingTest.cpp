// The meter screen's scrolling traces against the full redraw they replace: the same screen painted
// both ways at several moments of its history (a fresh history, a full one, points arriving in
// bursts, a jump after a stall, a new lane range, hovering), at 1x, at 2x and inside content scaled
// by 1.25, with ordinary and with dense material.
//
// Tolerances. The scrolling image moves by whole device pixels, so its traces lie up to half a
// device pixel left or right of where today's full redraw puts them; the full redraw "on pixels"
// draws them at the same rounded place. So:
// - against the full redraw on pixels, every pixel is the same within 6 levels of 255 (the traces
//   are blended into one premultiplied layer first and that onto the background, so rounding
//   differs), except in the strip from 2 units left to 2 units right of the plot's left edge, where
//   the full redraw squeezes its oldest point onto the edge and the scrolling image shows the
//   history before it;
// - against today's full redraw, the same within 6 levels wherever that picture is flat (no edge
//   within two pixels); near edges the half-pixel move changes a pixel by up to about half the
//   edge's contrast, under 2 levels on average over the picture (at most 3 allowed).

#include "tests/product/editor/screen/ScreenFixture.h"
#include "tests/support/FourByteRgbImage.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using halvex::test::ScreenFixture;
using tarvo::MeterPoint;
using tarvo::TarvoScreen;

constexpr int roundingLevels = 6;                              ///< of 255, per channel
constexpr int flatLevels = 2;                                  ///< a neighbourhood within this range has no edge
constexpr double meanLevels = 3.0;                             ///< average difference from today's full redraw
constexpr float edgeStripLeft = 42.0f, edgeStripRight = 46.0f; ///< units: around the plot's left edge

/** Music-like points: a hit every half second, peaks decaying by about a decibel per point into a
    limiter at -1 dB, jitter, a slowly drifting short-term loudness with a silent stretch; or dense,
    steadily limited material with the output pressed against the ceiling. */
class Material
{
public:
    explicit Material (bool isDense) : dense (isDense) {}

    MeterPoint next()
    {
        const auto i = index++;
        if (dense)
        {
            const auto input = 2.0f + 3.0f * jitter (rng);
            const auto output = -1.0f + 0.4f * jitter (rng);
            return { input, output, output - input, -9.0f + 0.2f * jitter (rng) };
        }
        const auto sinceHit = (float) (i % 60);
        const auto body = -12.0f + 3.0f * std::sin ((float) i * 0.01f);
        const auto input = juce::jmax (body, 4.0f - 1.03f * sinceHit) + jitter (rng);
        const auto output = juce::jmin (input, -1.0f);
        const auto shortTerm = (i / 300) % 4 == 3 ? -80.0f : -13.0f + 2.0f * std::sin ((float) i * 0.003f);
        return { input, output, juce::jmin (0.0f, output - input), shortTerm };
    }

private:
    bool dense;
    int index = 0;
    std::mt19937 rng { 11 };
    std::uniform_real_distribution<float> jitter { -0.5f, 0.5f };
};

/** An image's RGB bytes, row by row, for fast comparison. */
struct Pixels
{
    explicit Pixels (const juce::Image& image) : width (image.getWidth()), height (image.getHeight())
    {
        bytes.resize ((size_t) (width * height * 3));
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto colour = data.getPixelColour (x, y);
                auto* p = &bytes[(size_t) ((y * width + x) * 3)];
                p[0] = colour.getRed();
                p[1] = colour.getGreen();
                p[2] = colour.getBlue();
            }
    }

    int at (int x, int y, int channel) const { return bytes[(size_t) ((y * width + x) * 3 + channel)]; }

    int width, height;
    std::vector<juce::uint8> bytes;
};

/** A parent that shows the screen like the editor's content: below a header, scaled as one. */
struct ScaledContent : juce::Component
{
    ScaledContent (juce::Component& screen, float scale) : contentScale (scale)
    {
        setOpaque (true);
        setSize (juce::roundToInt (ScreenFixture::width * scale),
                 juce::roundToInt ((headerHeight + ScreenFixture::height) * scale));
        addAndMakeVisible (screen);
        screen.setBounds (0, headerHeight, ScreenFixture::width, ScreenFixture::height);
        screen.setTransform (juce::AffineTransform::scale (scale));
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    juce::Image snapshotOfScreen()
    {
        const auto area =
            juce::Rectangle<float> (0.0f, headerHeight, ScreenFixture::width, ScreenFixture::height) * contentScale;
        return createComponentSnapshot (getLocalBounds(), true, 1.0f)
            .getClippedImage (area.toNearestInt())
            .createCopy();
    }

    static constexpr int headerHeight = 52;
    float contentScale;
};

struct Case
{
    const char* name;
    float deviceScale;  ///< of a snapshot of the screen itself
    float contentScale; ///< or, when not 1, of content holding the screen
    bool dense;
};

/** A screen driven frame by frame with the material, painted as a display would paint it. */
struct ScrollingRun : ScreenFixture
{
    explicit ScrollingRun (const Case& c) : testCase (c), material (c.dense)
    {
        if (c.contentScale != 1.0f)
            content = std::make_unique<ScaledContent> (*screen, c.contentScale);
    }

    ~ScrollingRun()
    {
        if (content != nullptr)
            content->removeChildComponent (screen.get());
    }

    juce::Image paint (TarvoScreen::TraceDrawing drawing = TarvoScreen::TraceDrawing::scrolling)
    {
        screen->setTraceDrawing (drawing);
        auto image = content != nullptr ? content->snapshotOfScreen() : snapshot (testCase.deviceScale);
        screen->setTraceDrawing (TarvoScreen::TraceDrawing::scrolling);
        return image;
    }

    /** `count` frames, `perBurst` points arriving every `framesPerBurst` frames, each frame painted. */
    void run (int count, int perBurst, int framesPerBurst)
    {
        for (int f = 0; f < count; ++f)
        {
            if (perBurst > 0 && f % framesPerBurst == 0)
                pushMaterial (perBurst);
            frame();
            paint();
        }
    }

    void pushMaterial (int count)
    {
        for (int i = 0; i < count; ++i)
            push (1, material.next());
    }

    /** Compares the scrolling picture with the full redraws; writes them when they differ. */
    void expectSameAsFullRedraw (const char* moment)
    {
        const auto scrolled = paint();
        const auto onPixels = paint (TarvoScreen::TraceDrawing::fullRedrawOnPixels);
        const auto reference = paint (TarvoScreen::TraceDrawing::fullRedraw);
        const Pixels s (scrolled), p (onPixels), r (reference);
        ASSERT_EQ (s.bytes.size(), r.bytes.size());
        ASSERT_EQ (s.bytes.size(), p.bytes.size());

        const auto scale = testCase.deviceScale * testCase.contentScale;
        const auto stripLeft = (int) std::floor (edgeStripLeft * scale);
        const auto stripRight = (int) std::ceil (edgeStripRight * scale);

        int worstOnPixels = 0, worstFlat = 0;
        double total = 0.0;
        int counted = 0;
        juce::Point<int> whereOnPixels, whereFlat;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
            {
                if (x >= stripLeft && x < stripRight)
                    continue;

                ++counted;
                for (int c = 0; c < 3; ++c)
                {
                    const auto v = s.at (x, y, c);
                    if (const auto d = std::abs (v - p.at (x, y, c)); d > worstOnPixels)
                    {
                        worstOnPixels = d;
                        whereOnPixels = { x, y };
                    }

                    const auto d = std::abs (v - r.at (x, y, c));
                    total += d;
                    if (d > worstFlat && isFlat (r, x, y, c))
                    {
                        worstFlat = d;
                        whereFlat = { x, y };
                    }
                }
            }
        const auto mean = total / (3.0 * counted);

        const auto what = juce::String (testCase.name) + ", " + moment;
        EXPECT_LE (worstOnPixels, roundingLevels) << what << ", on pixels, at " << whereOnPixels.toString();
        EXPECT_LE (worstFlat, roundingLevels) << what << ", flat, at " << whereFlat.toString();
        EXPECT_LE (mean, meanLevels) << what;

        if (worstOnPixels > roundingLevels || worstFlat > roundingLevels || mean > meanLevels)
        {
            const auto name = juce::String ("tarvo-screen-scrolling-") + testCase.name + "-" + moment;
            halvex::test::writePicture (scrolled, name + "-scrolled");
            halvex::test::writePicture (onPixels, name + "-on-pixels");
            halvex::test::writePicture (reference, name + "-full-redraw");
        }
    }

    /** Whether the picture is flat around a pixel: no edge within two pixels. */
    static bool isFlat (const Pixels& image, int x, int y, int c)
    {
        auto lowest = 255, highest = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
            {
                const auto v =
                    image.at (juce::jlimit (0, image.width - 1, x + dx), juce::jlimit (0, image.height - 1, y + dy), c);
                lowest = juce::jmin (lowest, v);
                highest = juce::jmax (highest, v);
            }
        return highest - lowest <= flatLevels;
    }

    Case testCase;
    Material material;
    std::unique_ptr<ScaledContent> content;
};

const Case cases[] = {
    { "1x", 1.0f, 1.0f, false },      { "2x", 2.0f, 1.0f, false },      { "content-1.25x", 1.0f, 1.25f, false },
    { "1x-dense", 1.0f, 1.0f, true }, { "2x-dense", 2.0f, 1.0f, true },
};
} // namespace

TEST (ScreenScrolling, DrawsWhatTheFullRedrawDrawsWithinHalfADevicePixel)
{
    for (const auto& c : cases)
    {
        ScrollingRun run (c);

        run.frames (3);
        run.paint();
        run.expectSameAsFullRedraw ("empty");

        // A full history: the first paint draws every visible column.
        run.pushMaterial (TarvoScreen::historyCapacity);
        run.frames (40);
        run.expectSameAsFullRedraw ("full");

        // Blocks of points arriving in bursts: each frame draws only the new columns.
        run.run (37, 8, 4);
        run.expectSameAsFullRedraw ("bursts");
        run.run (60, 5, 3);
        run.expectSameAsFullRedraw ("more-bursts");

        // A stall, then a backlog beyond the lag: the display jumps.
        run.run (20, 0, 1);
        run.pushMaterial (200);
        run.frame();
        run.expectSameAsFullRedraw ("jump");

        // A new lane range draws the lane again; the pointer over the plot adds the LUFS scale
        // and the readout line over the traces.
        run.screen->setGrRange (24.0f);
        run.run (6, 2, 1);
        run.expectSameAsFullRedraw ("range");
        run.screen->mouseMove (halvex::test::mouseEventAt (*run.screen, { 420.0f, 330.0f }));
        run.run (20, 2, 1);
        run.expectSameAsFullRedraw ("hover");

        // Dragging the ceiling: the line, its bead and tag drawn active, at a new place.
        auto& screen = *run.screen;
        screen.mouseExit (halvex::test::mouseEventAt (screen, {}));
        const juce::Point<float> bead ((float) ScreenFixture::width - 16.0f,
                                       TarvoScreen::peakY (-1.0f, (float) ScreenFixture::height));
        screen.mouseDown (halvex::test::mouseEventAt (screen, bead, juce::ModifierKeys::leftButtonModifier));
        screen.mouseDrag (halvex::test::mouseEventAt (screen, bead.translated (0.0f, 40.0f),
                                                      juce::ModifierKeys::leftButtonModifier, bead));
        run.run (4, 2, 1);
        run.expectSameAsFullRedraw ("drag");
        screen.mouseUp (halvex::test::mouseEventAt (screen, bead));

        if (c.deviceScale == 1.0f && c.contentScale == 1.0f && ! c.dense)
        {
            halvex::test::writePicture (run.paint(), "tarvo-screen-scrolling-1x");
            halvex::test::writePicture (run.paint (TarvoScreen::TraceDrawing::fullRedraw),
                                        "tarvo-screen-full-redraw-1x");
        }
    }
}

TEST (ScreenScrolling, AWindowRepaintingOnlyWhatEachFrameAsksForShowsTheWholePicture)
{
    // Frames repaint only the traces' bands and the loudness line: a window that paints nothing
    // else must still show everything the screen shows, outside the plate's cut-outs. Now and then
    // the window also repaints an area of its own (uncovered, say), which the screen never asked
    // for, across the pieces the screen is composed in. The window draws into its own image, as
    // JUCE's Linux peer does, or as its Windows peer does: into a four-byte RGB image, bottom-up,
    // at the paint area's origin, then copied to the window area by area.
    enum class Peer
    {
        inPlace,
        likeWindows
    };
    for (const auto peer : { Peer::inPlace, Peer::likeWindows })
        for (auto scale : { 1.0f, 2.0f })
        {
            const auto what = juce::String (peer == Peer::inPlace ? "in place" : "like Windows") + " at "
                              + juce::String (scale) + "x";
            ScreenFixture fixture;
            auto& screen = *fixture.screen;
            const juce::Array<juce::Rectangle<int>> cutouts { juce::Rectangle<int> (113, 359, 506, 133),
                                                              juce::Rectangle<int> (98, 374, 536, 103) };
            screen.setCutouts (cutouts);

            Material material (false);
            for (int i = 0; i < TarvoScreen::historyCapacity; ++i)
                fixture.push (1, material.next());
            fixture.frames (40);

            auto window = fixture.snapshot (scale);
            auto offscreen = halvex::test::makeFourByteRgbImage (window.getWidth(), window.getHeight());
            auto& recorder = fixture.recordRepaints();
            const auto paint = [&] (const juce::RectangleList<int>& area)
            {
                if (peer == Peer::inPlace)
                {
                    juce::Graphics g (window);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    if (g.reduceClipRegion (area))
                        screen.paintEntireComponent (g, false);
                    return;
                }

                juce::RectangleList<int> pixels;
                for (const auto& r : area)
                    pixels.add ((r.toFloat() * scale).getSmallestIntegerContainer());
                pixels.clipTo (window.getBounds());
                const auto bounds = pixels.getBounds();
                pixels.offsetAll (-bounds.getX(), -bounds.getY());
                {
                    juce::LowLevelGraphicsSoftwareRenderer renderer (offscreen, -bounds.getPosition(), pixels);
                    juce::Graphics g (renderer);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    screen.paintEntireComponent (g, false);
                }
                juce::Graphics g (window);
                for (const auto& r : pixels)
                    g.drawImage (offscreen, r.getX() + bounds.getX(), r.getY() + bounds.getY(), r.getWidth(),
                                 r.getHeight(), r.getX(), r.getY(), r.getWidth(), r.getHeight());
            };

            for (int f = 0; f < 120; ++f)
            {
                // A loud stretch lifts the loudness line above the peaks' band, then it falls back;
                // a silent one drops the traces to the bottom and brings them back.
                for (int i = 0; i < 2; ++i)
                {
                    auto point = material.next();
                    if (f >= 20 && f < 40)
                        point.shortTermLufs = 4.0f;
                    if (f >= 55 && f < 70)
                        point = { -120.0f, -120.0f, 0.0f, -120.0f };
                    fixture.push (1, point);
                }
                fixture.frame();

                juce::RectangleList<int> asked;
                for (const auto& area : recorder.areas)
                    asked.add (area);
                recorder.areas.clear();
                if (f % 30 == 29)
                    asked.add (juce::Rectangle<int> (150 + 4 * f, 20 + f, 300, 150));
                paint (asked);
            }

            const Pixels shown (window), whole (fixture.snapshot (scale));
            int differing = 0;
            juce::Point<int> first;
            for (int y = 0; y < shown.height; ++y)
                for (int x = 0; x < shown.width; ++x)
                {
                    const auto unit = juce::Point<float> ((float) x, (float) y) / scale;
                    if (std::any_of (cutouts.begin(), cutouts.end(),
                                     [&] (auto c) { return c.toFloat().expanded (1.0f).contains (unit); }))
                        continue;
                    for (int c = 0; c < 3; ++c)
                        if (shown.at (x, y, c) != whole.at (x, y, c))
                        {
                            if (differing++ == 0)
                                first = { x, y };
                            break;
                        }
                }
            EXPECT_EQ (differing, 0) << what << ", first at " << first.toString();
            if (differing > 0)
            {
                const auto name = (peer == Peer::inPlace ? "in-place-" : "like-windows-") + juce::String (scale) + "x";
                halvex::test::writePicture (window, "tarvo-screen-window-" + name);
                halvex::test::writePicture (fixture.snapshot (scale), "tarvo-screen-whole-" + name);
            }
        }
}
