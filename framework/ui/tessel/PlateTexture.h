#pragma once

#include "framework/ui/tessel/Finish.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace varnel::tessel
{
/** The plate texture's random numbers: the linear congruential generator
    x <- 1664525 x + 1013904223 (mod 2^32), each draw yielding (x >> 8) / 2^24 in [0, 1). Every render
    starts it from the surface's seed, so a surface keeps its pattern for ever. */
struct TextureRandom
{
    std::uint32_t state = 0;

    /** The generator at the start of a render for `seed`: 1234567 - 1640531535 x seed (mod 2^32). */
    static TextureRandom forSeed (int seed) noexcept { return { 1234567u - 1640531535u * (std::uint32_t) seed }; }

    /** Advances the generator and returns a value in [0, 1). */
    float next() noexcept
    {
        state = 1664525u * state + 1013904223u;
        return (float) (state >> 8) / 16777216.0f;
    }
};

/** Value noise: one random value per cell corner, read bilinearly with smoothstep weights. */
struct NoiseGrid
{
    int columns = 0;
    int rows = 0;
    float cellSize = 1.0f;     ///< pixels per cell
    std::vector<float> values; ///< row by row

    /** The noise at pixel (x, y): the four values around (x / cell, y / cell), weights (3 - 2t) t^2. */
    float sample (float x, float y) const noexcept;
};

/** A grid of (ceil(width / cell) + 2) x (ceil(height / cell) + 2) values, each one draw of
    `random`, row by row. Allocates. */
NoiseGrid noiseGrid (TextureRandom& random, int width, int height, float cellSize);

/** Renders the machined surface of a plate face of `faceWidth` x `faceHeight` design units at
    `pixelsPerUnit` into an opaque RGB image of round(size x pixelsPerUnit) pixels (each at least 1):
    grain, glows, wave bands, flow lines, vortex halos, a dot grid, scratches and a vertical shade.
    `random` continues across the steps. Allocates; message thread. */
juce::Image renderPlateSurface (TextureRandom& random, float faceWidth, float faceHeight, float pixelsPerUnit,
                                Finish finish);
} // namespace varnel::tessel
