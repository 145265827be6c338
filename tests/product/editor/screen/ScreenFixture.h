#pragma once

// Shared set-up of the meter screen tests: a real processor, the screen at the editor's size in
// the black glass skin, frames driven with synthetic times, and the screen's repaint requests.

#include "framework/ui/Palette.h"
#include "product/editor/screen/TarvoScreen.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace halvex::test
{
/** A processor and its meter screen at 732 x 516 in the black glass skin. */
struct ScreenFixture
{
    static constexpr int width = 732;
    static constexpr int height = 516;
    static constexpr double frameSeconds = 1.0 / 60.0;

    ScreenFixture()
    {
        varnel::Accent accent;
        varnel::applySkin (varnel::Skin::blackGlass, accent);
        screen = std::make_unique<tarvo::TarvoScreen> (processor);
        screen->setSize (width, height);
        screen->setVisible (true);
    }

    /** One display frame `dt` seconds after the previous one. */
    void frame (double dt = frameSeconds)
    {
        now += dt;
        screen->onVBlank (now);
    }

    void frames (int count, double dt = frameSeconds)
    {
        for (int i = 0; i < count; ++i)
            frame (dt);
    }

    /** Queues points as the engine would. */
    void push (int count, tarvo::MeterPoint point = {})
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (processor.meterFifo.push (point));
    }

    /** From now on, records the screen's repaint requests (and stops them from reaching a window). */
    RepaintRecorder& recordRepaints() { return RepaintRecorder::install (*screen); }

    /** The screen painted at `scale` pixels per unit. */
    juce::Image snapshot (float scale = 1.0f)
    {
        return screen->createComponentSnapshot (screen->getLocalBounds(), true, scale);
    }

    ScopedPalette palette;
    tarvo::TarvoProcessor processor;
    std::unique_ptr<tarvo::TarvoScreen> screen;
    double now = 100.0;
};
} // namespace halvex::test
