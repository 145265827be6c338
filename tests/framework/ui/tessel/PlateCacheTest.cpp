/*
 * Paints a small component through its plate cache into off-screen images, then reads the cache's
 * fields and the painted pixels to see what each paint did. A scale transform on the graphics
 * context plays the part of the display, while the owner supplies the panel, finish and seed. The
 * cache carries its image and the values it was rendered for from one paint to the next, so the
 * order of paints within a test matters. The last test places the owner inside a real editor,
 * where the render scale is also recorded on the editor and held during a live resize.
 */
#include "framework/ui/tessel/PlateCache.h"
#include "framework/ui/tessel/PlateRenderer.h"
#include "framework/ui/VarnelEditor.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

namespace
{
using varnel::tessel::Finish;

constexpr int seed = 23;

/** A component that draws one plate panel through its cache. */
struct PlateOwner : juce::Component
{
    juce::Rectangle<int> panel { 20, 10, 536, 133 };
    Finish finish = Finish::purple;
    int seed = 23;
    // Lives as long as the component, so the image from one paint is there for the next to reuse.
    varnel::tessel::PlateCache cache;

    void paint (juce::Graphics& g) override { cache.draw (g, *this, panel, finish, seed); }
};

/** Paints `owner` into an image at `scale` device pixels per pixel, as a window would. */
juce::Image paintAt (juce::Component& owner, float scale)
{
    // Sized in device pixels and cleared to transparent: an owner of 600 x 180 at 2.5 gives 1500 x
    // 450.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) owner.getWidth() * scale),
                       juce::roundToInt ((float) owner.getHeight() * scale), true);
    juce::Graphics g (image);
    // Must come before the paint, because the display scale reaches the component's drawing code
    // through this transform.
    g.addTransform (juce::AffineTransform::scale (scale));
    owner.paintEntireComponent (g, false);
    return image;
}

// A juce::Image is a handle to shared pixel data, so the address tells whether the cache still
// holds the same rendering. The pixels themselves are not compared.
const void* imageIdentity (const juce::Image& image) { return image.getPixelData(); }

TEST (PlateCache, RendersAtTheDisplayScaleClampedToTwoToFour)
{
    struct Case
    {
        float displayScale, renderScale;
    };
    const Case cases[] = { { 1.0f, 2.0f }, { 2.5f, 2.5f }, { 4.0f, 4.0f }, { 5.0f, 4.0f } };

    for (const auto& c : cases)
    {
        PlateOwner owner;
        owner.setSize (600, 180);
        paintAt (owner, c.displayScale);

        EXPECT_FLOAT_EQ (owner.cache.renderScale, c.renderScale) << c.displayScale;
        // The 64 is a margin of 32 pixels on each side of the panel, scaled along with it: at 2.5
        // the width is (536 + 64) * 2.5 = 1500.
        EXPECT_EQ (owner.cache.image.getWidth(), juce::roundToInt ((536 + 64) * c.renderScale));
        EXPECT_EQ (owner.cache.image.getHeight(), juce::roundToInt ((133 + 64) * c.renderScale));
    }
}

TEST (PlateCache, RendersAgainOnlyWhenSizeScaleFinishOrSeedChange)
{
    PlateOwner owner;
    owner.setSize (600, 180);
    owner.panel = { 20, 10, 160, 60 };
    // Nothing is rendered by construction or sizing; the first paint creates the image.
    EXPECT_FALSE (owner.cache.image.isValid());

    paintAt (owner, 2.0f);
    ASSERT_TRUE (owner.cache.image.isValid());
    auto rendered = imageIdentity (owner.cache.image);

    // Makes the current image the new baseline after each check, so every call judges only the
    // paints since the call before it.
    const auto expectRender = [&] (bool expected, const char* what)
    {
        const auto now = imageIdentity (owner.cache.image);
        EXPECT_EQ (now != rendered, expected) << what;
        rendered = now;
    };

    paintAt (owner, 2.0f);
    expectRender (false, "a plain repaint");
    paintAt (owner, 2.005f);
    expectRender (false, "a scale change within 0.01");
    paintAt (owner, 2.5f);
    expectRender (true, "a new scale");
    owner.panel.setWidth (150);
    paintAt (owner, 2.5f);
    expectRender (true, "a new width");
    // Position only decides where the image is drawn, so a move must reuse it.
    owner.panel.setPosition (30, 12);
    paintAt (owner, 2.5f);
    expectRender (false, "a move of the panel");
    owner.finish = Finish::black;
    paintAt (owner, 2.5f);
    expectRender (true, "a new finish");
    owner.seed = 37;
    paintAt (owner, 2.5f);
    expectRender (true, "a new seed");
    owner.panel.setHeight (50);
    paintAt (owner, 2.5f);
    expectRender (true, "a new height");

    // The cache keeps the values of its last rendering, here the final width, height, finish and
    // seed set above.
    EXPECT_EQ (owner.cache.panelWidth, 150);
    EXPECT_EQ (owner.cache.panelHeight, 50);
    EXPECT_EQ (owner.cache.finish, (int) Finish::black);
    EXPECT_EQ (owner.cache.seed, 37);
}

TEST (PlateCache, ImageLandsOneToOneOnWholeDevicePixels)
{
    // The owner sits at a fractional device position inside its window; the plate's pixels
    // must still arrive unresampled.
    for (const auto scale : { 2.0f, 2.5f, 3.0f })
    {
        juce::Component window;
        window.setSize (640, 220);
        PlateOwner owner;
        // At 2.5 the owner's own origin falls on (7.5, 12.5) device pixels; at 2 and 3 it is
        // whole.
        owner.setBounds (3, 5, 630, 210);
        owner.panel = { 41, 37, 300, 133 };
        window.addAndMakeVisible (owner);

        const auto painted = paintAt (window, scale);
        const auto& plateImage = owner.cache.image;
        ASSERT_TRUE (plateImage.isValid());

        // The image starts 32 pixels left of and above the panel. At 2.5 that is 2.5 * (41 - 32 +
        // 3) = 30 across and 2.5 * (37 - 32 + 5) = 25 down.
        const auto left = juce::roundToInt (scale * (float) (owner.panel.getX() - 32 + owner.getX()));
        const auto top = juce::roundToInt (scale * (float) (owner.panel.getY() - 32 + owner.getY()));

        int compared = 0, different = 0;
        for (int y = 0; y < plateImage.getHeight(); y += 7)
            for (int x = 0; x < plateImage.getWidth(); x += 7)
            {
                if (! painted.getBounds().contains (left + x, top + y))
                    continue;

                ++compared;
                // The window image starts transparent and nothing else is drawn there, so even
                // half-transparent shadow pixels must match exactly.
                if (painted.getPixelAt (left + x, top + y) != plateImage.getPixelAt (x, y))
                    ++different;
            }

        // Guards the next check, which would also pass if no pixel had been compared.
        EXPECT_GT (compared, 1000) << scale;
        EXPECT_EQ (different, 0) << scale;
    }
}

TEST (PlateCache, RenderScaleIsKeptDuringALiveResizeAndRecordedOtherwise)
{
    struct Case
    {
        float scale;
        bool liveResize;
        float recordedBefore, expected, recordedAfter;
    };
    const Case cases[] = {
        { 3.0f, false, 0.0f, 3.0f, 3.0f }, // first render records the scale
        { 3.0f, false, 2.0f, 3.0f, 3.0f }, // a display change outside a resize re-records
        { 3.0f, true, 2.0f, 2.0f, 2.0f },  // during a resize the recorded scale holds
        { 3.0f, true, 0.0f, 3.0f, 3.0f },  // a resize before any render records the first
        { 2.0f, true, 6.0f, 4.0f, 6.0f },  // the result stays clamped
    };

    for (const auto& c : cases)
    {
        // A copy, because the function takes the recorded scale by reference and may overwrite it.
        // In the last case it returns 4.0 but leaves the record at 6.0, so the clamp applies to
        // the result alone.
        auto recorded = c.recordedBefore;
        EXPECT_FLOAT_EQ (varnel::tessel::arbitrateRenderScale (c.scale, c.liveResize, recorded, 2.0f, 4.0f),
                         c.expected);
        EXPECT_FLOAT_EQ (recorded, c.recordedAfter);
    }
}
} // namespace

TEST (PlateCache, InsideAnEditorRecordsItsScaleThereAndKeepsItWhileTheEditorResizes)
{
    // Declared first so that it is destroyed last, after the editor and the processor.
    halvex::test::ScopedPalette keepPalette; // the editor forces its skin process-wide
    tarvo::TarvoProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    // A cast to a reference throws if the processor creates another kind of editor, so the test
    // cannot go on with a null shell.
    auto& shell = dynamic_cast<varnel::VarnelEditor&> (*editor);

    PlateOwner owner;
    owner.setSize (600, 180);
    shell.content.addAndMakeVisible (owner);

    paintAt (owner, 3.0f);
    EXPECT_FLOAT_EQ (shell.renderScale, 3.0f);

    // Set by hand to stand for a resize in progress. The scale of 3.0 recorded by the paint above
    // is what must now hold.
    shell.liveResize = true;
    paintAt (owner, 2.25f);
    EXPECT_FLOAT_EQ (owner.cache.renderScale, 3.0f); // no re-render at intermediate sizes
    EXPECT_FLOAT_EQ (shell.renderScale, 3.0f);

    shell.liveResize = false;
    // The same 2.25 that was held off during the resize is now rendered and recorded.
    paintAt (owner, 2.25f);
    EXPECT_FLOAT_EQ (owner.cache.renderScale, 2.25f);
    EXPECT_FLOAT_EQ (shell.renderScale, 2.25f);

    shell.content.removeChildComponent (&owner);
    // The processor must drop its pointer to the editor before the unique_ptr deletes it at the
    // end of the scope.
    processor.editorBeingDeleted (editor.get());
}
