/*
 * Paints the texture of a plate's face into an RGB image. renderPlateSurface first writes the
 * grain straight into the pixels, then lays glows, wave bands, flow lines, vortex halos, dots,
 * scratches and a vertical shade over it through a Graphics scaled to design units. One
 * TextureRandom passes through the random layers in turn, so adding, dropping or moving a draw
 * changes what is painted after it. The same vortices steer the flow lines and place the halos,
 * which keeps the two aligned.
 */
#include "framework/ui/tessel/PlateTexture.h"

#include <cmath>

namespace varnel::tessel
{
namespace
{
    // Grain: coarse and fine value noise over a diagonal three-colour ramp.
    constexpr float coarseCellUnits = 34.0f;
    constexpr float fineCellUnits = 7.0f;
    constexpr float rampAcross = 0.55f;
    constexpr float rampDown = 0.45f;
    constexpr float rampMiddle = 0.6f;
    constexpr float fineDepth = 0.07f;
    constexpr float coarseDepth = 0.2f;
    constexpr float pixelDepth = 0.08f;
    constexpr float blueDepth = 0.9f;

    // Glows.
    constexpr int glowCount = 7;
    constexpr float glowAlpha = 0.05f;
    constexpr float glowRadiusMin = 60.0f;
    constexpr float glowRadiusSpread = 120.0f;

    // Wave bands and threads (design units).
    constexpr float waveMargin = 10.0f;
    constexpr float waveStartX = -4.0f;
    constexpr float waveSpacing = 6.0f;
    constexpr float waveSlope = 0.22f;
    constexpr float bandStepSpread = 22.0f;
    constexpr float bandStepMin = 5.0f;
    constexpr float slowFrequencySpread = 0.003f;
    constexpr float slowFrequencyMin = 0.003f;
    constexpr float fastFrequencySpread = 0.008f;
    constexpr float fastFrequencyMin = 0.011f;
    constexpr float slowAmplitudeSpread = 16.0f;
    constexpr float slowAmplitudeMin = 10.0f;
    constexpr float fastAmplitudeSpread = 3.0f;
    constexpr float fastAmplitudeMin = 2.0f;
    constexpr float phaseSpread = 6.0f;
    constexpr float threadChance = 0.22f;
    constexpr float threadAlphaSpread = 0.1f;
    constexpr float threadAlphaMin = 0.08f;
    constexpr float threadWidthSpread = 0.8f;
    constexpr float threadWidthMin = 0.5f;

    // Flow lines around four vortices.
    constexpr int flowLineCount = 170;
    // Ends a line that keeps circling in a vortex: 260 steps of 3 units make at most 780 units of
    // line.
    constexpr int flowStepsMax = 260;
    constexpr float flowStartX = -20.0f;
    constexpr float flowEndMargin = 20.0f;
    constexpr float flowSpan = 1.3f;
    constexpr float flowOffset = 0.15f;
    constexpr float flowSlope = 0.15f;
    constexpr float vortexStrength = 2600.0f;
    // A vortex pulls hardest 30 units from its centre, the square root of this core: 2600 / (900 +
    // 900) x 30 / 30 = 1.44. That exceeds the forward flow of 1, so a line there can turn back.
    // The core also keeps the divisor above 0 at the centre itself.
    constexpr float vortexCore = 900.0f;
    constexpr float vortexDamping = 30.0f;
    constexpr float flowStep = 3.0f;
    constexpr float flowAlphaSpread = 0.1f;
    constexpr float flowAlphaMin = 0.08f;
    constexpr float flowHaloAlphaFactor = 0.3f;
    constexpr float flowHaloWidth = 1.8f;
    constexpr float flowWidth = 0.6f;

    // Vortex halos.
    constexpr float ringFirst = 5.0f;
    constexpr float ringSpacing = 6.0f;
    constexpr float ringLimit = 80.0f;
    constexpr float ringAlpha = 0.13f;
    constexpr float haloRadius = 60.0f;
    constexpr float haloAlpha = 0.16f;

    // Dot grid.
    constexpr float dotAlpha = 0.07f;
    constexpr float dotRowFirst = 6.0f;
    constexpr float dotRowSpacing = 12.0f;
    constexpr float dotEvenFirst = 4.0f;
    constexpr float dotOddFirst = 11.0f;
    constexpr float dotSpacing = 14.0f;
    constexpr float dotDiameter = 1.1f;

    // Scratches.
    constexpr int scratchCount = 28;
    constexpr float scratchLengthSpread = 110.0f;
    constexpr float scratchLengthPower = 2.2f;
    constexpr float scratchLengthMin = 4.0f;
    constexpr float scratchFirstAngleChance = 0.6f;
    constexpr float scratchFirstAngle = -0.5f;
    constexpr float scratchSecondAngle = 0.9f;
    constexpr float scratchAngleSpread = 1.2f;
    constexpr float scratchBend = 0.25f;
    constexpr float scratchAlphaSpread = 0.08f;
    constexpr float scratchAlphaMin = 0.02f;
    constexpr float scratchWidthSpread = 0.7f;
    constexpr float scratchWidthMin = 0.35f;

    // Final vertical shade.
    constexpr float shadeTopAlpha = 0.09f;
    constexpr float shadeBottomAlpha = 0.25f;
    constexpr float shadeClearFrom = 0.08f;
    constexpr float shadeClearTo = 0.92f;

    struct Vortex
    {
        float x, y, spin;
    };

    // Flat at 0 and at 1, so neighbouring noise cells meet without a crease. An input of 0.25
    // gives 2.5 x 0.0625 = 0.156.
    float smoothstep (float t) noexcept { return (3.0f - 2.0f * t) * t * t; }

    // The clamp has to come before the cast, because converting a float outside the range of uint8
    // is undefined. The fraction is cut off, not rounded.
    juce::uint8 channel (float value) noexcept { return (juce::uint8) juce::jlimit (0.0f, 255.0f, value); }

    // Works in device pixels; the cell sizes are multiplied by pixelsPerUnit so that the grain
    // keeps its size in design units at any render scale. It takes one draw for each grid point
    // and one for each pixel, so another image size or scale shifts the draws of the later layers
    // even when the seed is the same.
    void paintGrain (juce::Image& image, TextureRandom& random, float pixelsPerUnit, const FinishColours& colours)
    {
        const auto width = image.getWidth();
        const auto height = image.getHeight();
        const auto coarse = noiseGrid (random, width, height, coarseCellUnits * pixelsPerUnit);
        const auto fine = noiseGrid (random, width, height, fineCellUnits * pixelsPerUnit);

        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int i = 0; i < height; ++i)
        {
            for (int j = 0; j < width; ++j)
            {
                const auto e = rampAcross * (float) j / (float) width + rampDown * (float) i / (float) height;
                // The ramp runs from the top left to the bottom right. Half way across and down, e
                // is 0.275 + 0.225 = 0.5, which is 0.5 / 0.6 = 83% of the way from grainStart to
                // grainMiddle.
                const auto base = e < rampMiddle
                                      ? colours[grainStart].interpolatedWith (colours[grainMiddle], e / rampMiddle)
                                      : colours[grainMiddle].interpolatedWith (colours[grainEnd],
                                                                               (e - rampMiddle) / (1.0f - rampMiddle));

                const auto w = random.next();
                // Each part is centred on 0, so the grain can darken as well as brighten. With
                // draws from 0 to 1, light stays within 0.035 + 0.1 + 0.04 = 0.175 either way.
                const auto light = (fine.sample ((float) j, (float) i) - 0.5f) * fineDepth
                                   + (coarse.sample ((float) j, (float) i) - 0.5f) * coarseDepth
                                   + (w - 0.5f) * pixelDepth;

                auto* pixel = reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (j, i));
                // Blue follows the light less than red and green do. At light 0.1 a level of 100
                // becomes 110 in red but 109 in blue, so bright grain turns slightly warmer.
                pixel->setARGB (255, channel ((float) base.getRed() * (1.0f + light)),
                                channel ((float) base.getGreen() * (1.0f + light)),
                                channel ((float) base.getBlue() * (1.0f + blueDepth * light)));
            }
        }
    }

    void paintGlows (juce::Graphics& g, TextureRandom& random, juce::Rectangle<float> face, juce::Colour sheenColour)
    {
        for (int n = 0; n < glowCount; ++n)
        {
            const auto x = random.next() * face.getWidth();
            const auto y = random.next() * face.getHeight();
            const auto radius = glowRadiusMin + glowRadiusSpread * random.next();
            g.setGradientFill (juce::ColourGradient (sheenColour.withAlpha (glowAlpha), x, y,
                                                     sheenColour.withAlpha (0.0f), x + radius, y, true));
            g.fillRect (face);
        }
    }

    struct Wave
    {
        float slowFrequency, fastFrequency, slowAmplitude, fastAmplitude, phase;

        // Gives the height of the curve at x, with y growing downwards. One phase, doubled for the
        // fast sine, shifts both sines. Curves of the same Wave differ only by their baseline, so
        // they never cross.
        float at (float baseline, float x) const noexcept
        {
            return baseline + waveSlope * x + slowAmplitude * std::sin (slowFrequency * x + phase)
                   + fastAmplitude * std::sin (fastFrequency * x + 2.0f * phase);
        }
    };

    void paintWaveBands (juce::Graphics& g, TextureRandom& random, float fw, float fh)
    {
        const juce::Colour bandColours[] = { juce::Colour::fromRGB (170, 170, 178).withAlpha (0.07f),
                                             juce::Colours::black.withAlpha (0.28f),
                                             juce::Colour::fromRGB (120, 120, 128).withAlpha (0.035f) };
        const auto threadColour = juce::Colour::fromRGB (225, 225, 232);
        const auto right = fw + waveMargin;

        int band = 0;
        // Starts half a face height above the top because the slope lowers the right-hand ends. On
        // a face of 244 x 119 they drop by 0.22 x 244 = 53.7 units, against a start at -59.5. Only
        // step moves d on, so it must stay above 0 for the loop to end.
        for (auto d = -fh / 2.0f; d < 1.5f * fh; ++band)
        {
            const auto step = bandStepSpread * random.next() + bandStepMin;
            Wave wave;
            wave.slowFrequency = slowFrequencySpread * random.next() + slowFrequencyMin;
            wave.fastFrequency = fastFrequencySpread * random.next() + fastFrequencyMin;
            wave.slowAmplitude = slowAmplitudeSpread * random.next() + slowAmplitudeMin;
            wave.fastAmplitude = fastAmplitudeSpread * random.next() + fastAmplitudeMin;
            wave.phase = phaseSpread * random.next();

            juce::Path bandPath;
            bandPath.startNewSubPath (-waveMargin, wave.at (d, -waveMargin));
            for (auto x = waveStartX; x <= right; x += waveSpacing)
                bandPath.lineTo (x, wave.at (d, x));
            // Returns along the lower edge, step units below the upper one, which gives the band
            // an even vertical thickness. The two runs can meet the right side at different x, for
            // fw = 240 at 248 going and 250 returning; the 10-unit margin keeps that outside the
            // face.
            for (auto x = right; x >= -waveMargin; x -= waveSpacing)
                bandPath.lineTo (x, wave.at (d + step, x));
            bandPath.closeSubPath();

            const auto kind = band % 4;
            g.setColour (kind == 0 ? bandColours[0] : kind == 2 ? bandColours[1] : bandColours[2]);
            g.fillPath (bandPath);

            // This test takes a draw even when no thread follows, and a thread takes three more.
            // The thread follows the band's own wave from a baseline between its two edges, so it
            // runs inside the band.
            if (random.next() < threadChance)
            {
                const auto baseline = d + random.next() * step;
                juce::Path thread;
                thread.startNewSubPath (-waveMargin, wave.at (baseline, -waveMargin));
                for (auto x = waveStartX; x <= right; x += waveSpacing)
                    thread.lineTo (x, wave.at (baseline, x));

                const auto alpha = threadAlphaSpread * random.next() + threadAlphaMin;
                const auto thickness = threadWidthSpread * random.next() + threadWidthMin;
                g.setColour (threadColour.withAlpha (alpha));
                g.strokePath (thread, juce::PathStrokeType (thickness));
            }

            d += step;
        }
    }

    // Traces each line step by step through a field that flows right and slightly down and bends
    // round the vortices, with spin setting the direction of the turn. The path itself takes no
    // draws; each line takes one, for its alpha.
    void paintFlowLines (juce::Graphics& g, TextureRandom& random, const Vortex (&vortices)[4], float fw, float fh,
                         const FinishColours& colours)
    {
        for (int i = 0; i < flowLineCount; ++i)
        {
            auto x = flowStartX;
            // Starts are spread from 0.15 of the face height above the top to almost as far below
            // the bottom, so lines bent inwards also fill the edges.
            auto y = flowSpan * fh * (float) i / (float) flowLineCount - flowOffset * fh;

            juce::Path line;
            line.startNewSubPath (x, y);

            for (int n = 0; n < flowStepsMax && x < fw + flowEndMargin; ++n)
            {
                auto dx = 1.0f;
                auto dy = flowSlope;
                for (const auto& v : vortices)
                {
                    const auto k = vortexStrength / ((y - v.y) * (y - v.y) + (x - v.x) * (x - v.x) + vortexCore);
                    dx -= k * (y - v.y) * v.spin / vortexDamping;
                    dy += k * (x - v.x) * v.spin / vortexDamping;
                }

                const auto length = std::sqrt (dx * dx + dy * dy);
                // Where the vortices exactly cancel the forward flow there is no direction to
                // follow, and the divisions below would be by 0.
                if (length <= 0.0f)
                    break;

                x += flowStep * dx / length;
                y += flowStep * dy / length;
                line.lineTo (x, y);
            }

            const auto colour =
                colours[i % 3 == 0 ? sheenSecond : sheen].withAlpha (flowAlphaSpread * random.next() + flowAlphaMin);
            g.setColour (colour.withMultipliedAlpha (flowHaloAlphaFactor));
            g.strokePath (line, juce::PathStrokeType (flowHaloWidth));
            g.setColour (colour);
            g.strokePath (line, juce::PathStrokeType (flowWidth));
        }
    }

    void paintVortexHalos (juce::Graphics& g, const Vortex (&vortices)[4], juce::Colour sheenColour)
    {
        for (const auto& v : vortices)
        {
            // The radii run from 5 in steps of 6 to 77, and the alpha falls from 0.13 x (1 - 5 /
            // 80) = 0.122 to 0.13 x (1 - 77 / 80) = 0.005, so the outermost ring barely shows.
            for (auto r = ringFirst; r < ringLimit; r += ringSpacing)
            {
                g.setColour (sheenColour.withAlpha (ringAlpha * (1.0f - r / ringLimit)));
                g.drawEllipse (v.x - r, v.y - r, 2.0f * r, 2.0f * r, 1.0f);
            }

            g.setGradientFill (juce::ColourGradient (sheenColour.withAlpha (haloAlpha), v.x, v.y,
                                                     sheenColour.withAlpha (0.0f), v.x + haloRadius, v.y, true));
            g.fillEllipse (v.x - haloRadius, v.y - haloRadius, 2.0f * haloRadius, 2.0f * haloRadius);
        }
    }

    void paintDotGrid (juce::Graphics& g, float fw, float fh, juce::Colour sheenColour)
    {
        if (fh <= dotRowFirst)
            return;

        g.setColour (sheenColour.withAlpha (dotAlpha));
        int row = 0;
        // Odd rows start at 11 instead of 4, a shift of 7 or half the spacing, which staggers the
        // dots.
        for (auto y = dotRowFirst; y < fh; y += dotRowSpacing, ++row)
            for (auto x = row % 2 == 0 ? dotEvenFirst : dotOddFirst; x < fw; x += dotSpacing)
                g.fillEllipse (x - dotDiameter / 2.0f, y - dotDiameter / 2.0f, dotDiameter, dotDiameter);
    }

    void paintScratches (juce::Graphics& g, TextureRandom& random, float fw, float fh, juce::Colour sheenColour)
    {
        for (int n = 0; n < scratchCount; ++n)
        {
            const auto x = random.next() * fw;
            const auto y = random.next() * fh;
            // The power favours short scratches: a draw of 0.5 gives 110 x 0.218 + 4 = 27.9 units,
            // well below the middle of the range from 4 to 114.
            const auto length = scratchLengthSpread * std::pow (random.next(), scratchLengthPower) + scratchLengthMin;
            const auto base = random.next() < scratchFirstAngleChance ? scratchFirstAngle : scratchSecondAngle;
            const auto angle = base + scratchAngleSpread * (random.next() - 0.5f);
            const auto bend = scratchBend * length * (random.next() - 0.5f);

            const auto c = std::cos (angle);
            const auto s = std::sin (angle);
            juce::Path scratch;
            scratch.startNewSubPath (x, y);
            // The control point sits beside the middle of the scratch, moved by bend at right
            // angles to it. With draws from 0 to 1, bend is at most 0.125 of the length, and the
            // curve itself strays by half of that.
            scratch.quadraticTo (x + 0.5f * length * c - bend * s, y + 0.5f * length * s + bend * c, x + length * c,
                                 y + length * s);

            const auto alpha = scratchAlphaSpread * random.next() + scratchAlphaMin;
            const auto thickness = scratchWidthSpread * random.next() + scratchWidthMin;
            g.setColour (sheenColour.withAlpha (alpha));
            g.strokePath (scratch, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                                         juce::PathStrokeType::rounded));
        }
    }

    void paintVerticalShade (juce::Graphics& g, juce::Rectangle<float> face, juce::Colour sheenColour)
    {
        // Clear between 8% and 92%, or 9.5 to 109.5 units of a face 119 high, so only the top and
        // bottom edges are tinted.
        juce::ColourGradient shade (sheenColour.withAlpha (shadeTopAlpha), 0.0f, 0.0f,
                                    juce::Colours::black.withAlpha (shadeBottomAlpha), 0.0f, face.getHeight(), false);
        shade.addColour (shadeClearFrom, juce::Colours::transparentBlack);
        shade.addColour (shadeClearTo, juce::Colours::transparentBlack);
        g.setGradientFill (shade);
        g.fillRect (face);
    }
} // namespace

// Blends the four grid values round the point, first along x on two neighbouring rows, then along
// y. The position must be in the same unit as cellSize, which paintGrain gives in device pixels.
float NoiseGrid::sample (float x, float y) const noexcept
{
    const auto gx = x / cellSize;
    const auto gy = y / cellSize;
    // The limits keep the next column and row inside the grid. With cells of 54.4 pixels, x = 68
    // gives gx = 1.25: column 1, with a smoothed weight of 0.156 towards column 2.
    const auto column = juce::jlimit (0, columns - 2, (int) std::floor (gx));
    const auto row = juce::jlimit (0, rows - 2, (int) std::floor (gy));
    const auto tx = smoothstep (gx - (float) column);
    const auto ty = smoothstep (gy - (float) row);

    const auto* top = values.data() + (size_t) (row * columns + column);
    const auto* bottom = top + columns;
    const auto upper = top[0] + (top[1] - top[0]) * tx;
    const auto lower = bottom[0] + (bottom[1] - bottom[0]) * tx;
    return upper + (lower - upper) * ty;
}

NoiseGrid noiseGrid (TextureRandom& random, int width, int height, float cellSize)
{
    NoiseGrid grid;
    grid.cellSize = cellSize;
    // The cell size must be above 0. For a width of 390 and cells of 54.4, 7.17 rounds up to 8 and
    // makes 10 columns. Pixel 389 needs columns 7 and 8, so samples inside the image do not run
    // into the limits in sample.
    grid.columns = (int) std::ceil ((float) width / cellSize) + 2;
    grid.rows = (int) std::ceil ((float) height / cellSize) + 2;
    grid.values.resize ((size_t) (grid.columns * grid.rows));

    for (auto& value : grid.values)
        value = random.next();

    return grid;
}

juce::Image renderPlateSurface (TextureRandom& random, float faceWidth, float faceHeight, float pixelsPerUnit,
                                Finish finish)
{
    const auto& colours = finishColours (finish);
    const auto width = juce::jmax (1, juce::roundToInt (faceWidth * pixelsPerUnit));
    const auto height = juce::jmax (1, juce::roundToInt (faceHeight * pixelsPerUnit));

    // Left uncleared because paintGrain writes every pixel. The grain must come first, as it would
    // overwrite any layer already drawn.
    juce::Image image (juce::Image::RGB, width, height, false);
    paintGrain (image, random, pixelsPerUnit, colours);

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelsPerUnit));

    const juce::Rectangle<float> face (0.0f, 0.0f, faceWidth, faceHeight);
    const Vortex vortices[4] = { { 0.24f * faceWidth, 0.5f * faceHeight, 1.0f },
                                 { 0.62f * faceWidth, 0.35f * faceHeight, -1.0f },
                                 { 0.88f * faceWidth, 0.75f * faceHeight, 1.0f },
                                 { 0.45f * faceWidth, 0.95f * faceHeight, -1.0f } };

    paintGlows (g, random, face, colours[sheen]);
    paintWaveBands (g, random, faceWidth, faceHeight);
    paintFlowLines (g, random, vortices, faceWidth, faceHeight, colours);
    paintVortexHalos (g, vortices, colours[sheen]);
    paintDotGrid (g, faceWidth, faceHeight, colours[sheen]);
    paintScratches (g, random, faceWidth, faceHeight, colours[sheen]);
    paintVerticalShade (g, face, colours[sheen]);
    return image;
}
} // namespace varnel::tessel
