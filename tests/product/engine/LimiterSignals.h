/*
 * Builds repeatable stereo test signals and measures how high a waveform rises between its
 * samples. The two parts share no state: synthesise fills two channels from a kind, a rate, a
 * length and a seed, while the meter computes its filter table once on construction and only reads
 * it afterwards. One meter can therefore measure many signals, one channel per call, and it
 * answers with a linear magnitude, not dB.
 */
#pragma once

// Test signals for the limiter and an independent true-peak meter, in plain C++ so that the hosting
// tests (with their own JUCE) share them with the engine's tests.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace halvex::test
{
namespace limiterSignals
{
    constexpr double pi = 3.14159265358979323846;
} // namespace limiterSignals

//==============================================================================
// An independent true-peak meter: 16x polyphase interpolation with a 256-tap-per-phase
// Kaiser-windowed sinc (beta 12), far longer than anything in the engine.
class ReferenceTruePeakMeter
{
public:
    static constexpr int phases = 16;
    static constexpr int tapsPerPhase = 256;

    // Row p of the table interpolates p / 16 of a sample after a given one. Row 0 is practically a
    // single 1 at its centre, so the peak also covers the plain sample values.
    ReferenceTruePeakMeter()
    {
        using limiterSignals::pi;
        const int total = phases * tapsPerPhase;
        const double beta = 12.0;
        // Power series of the Bessel function I0 that shapes the Kaiser window; with x at most 12
        // the terms have long vanished by k = 49.
        auto bessel = [] (double x)
        {
            double sum = 1.0, term = 1.0;
            for (int k = 1; k < 50; ++k)
            {
                term *= (x / (2.0 * k)) * (x / (2.0 * k));
                sum += term;
            }
            return sum;
        };
        table.resize ((size_t) total);
        for (int p = 0; p < phases; ++p)
        {
            double sum = 0.0;
            for (int m = 0; m < tapsPerPhase; ++m)
            {
                const double t = (m - tapsPerPhase / 2) + (double) p / phases; // distance in samples
                const double sinc = std::abs (t) < 1e-12 ? 1.0 : std::sin (pi * t) / (pi * t);
                // t runs from -128 to 127.9375, so dividing by 129 keeps the window above zero at
                // the end taps.
                const double r = t / (tapsPerPhase / 2 + 1);
                const double window = bessel (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / bessel (beta);
                table[(size_t) (p * tapsPerPhase + m)] = sinc * window;
                sum += sinc * window;
            }
            // Scaling the row to a sum of 1 makes a constant input read its own level at this
            // phase.
            for (int m = 0; m < tapsPerPhase; ++m)
                table[(size_t) (p * tapsPerPhase + m)] /= sum;
        }
    }

    // The largest interpolated magnitude of x (ignoring the edges, where the filter runs off the signal).
    double truePeak (const std::vector<float>& x, int from) const
    {
        double peak = 0.0;
        const int half = tapsPerPhase / 2;
        // The filter at i reads x[i - 127] to x[i + 128], so these bounds keep it inside the
        // signal. With 256 samples or fewer nothing is measured and the result is 0.
        for (int i = std::max (from, half); i + half < (int) x.size(); ++i)
            for (int p = 0; p < phases; ++p)
            {
                // value at time i + p / phases
                double acc = 0.0;
                const double* h = table.data() + p * tapsPerPhase;
                for (int m = 0; m < tapsPerPhase; ++m)
                    acc += h[m] * x[(size_t) (i + half - m)];
                peak = std::max (peak, std::abs (acc));
            }
        return peak;
    }

private:
    std::vector<double> table;
};

//==============================================================================
enum class Kind
{
    noise,
    square,
    quarterTone,
    nyquistTone,
    drums,
    music
};

inline std::vector<std::vector<float>> synthesise (Kind kind, double rate, int length, unsigned seed)
{
    using limiterSignals::pi;
    std::vector<std::vector<float>> s (2, std::vector<float> ((size_t) length));
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    double phase = 0.3;
    for (int i = 0; i < length; ++i)
    {
        float l = 0.0f, r = 0.0f;
        switch (kind)
        {
            case Kind::noise:
                l = uniform (rng);
                r = uniform (rng);
                break;
            case Kind::square: l = r = ((i / 37) % 2 == 0) ? 0.9f : -0.9f; break;
            // Just off a quarter of the rate (11690 Hz at 48 kHz), the samples drift slowly
            // through the wave's phase, so its crests often fall between them. The seed has no
            // effect on the tones or the square.
            case Kind::quarterTone: l = r = (float) std::sin (2 * pi * (0.25 * rate - 310.0) / rate * i + phase); break;
            case Kind::nyquistTone: l = r = (float) std::sin (2 * pi * (0.5 * rate - 1250.0) / rate * i + phase); break;
            case Kind::drums:
            {
                const int beat = (int) (rate * 0.06);
                const auto t = (double) (i % beat) / rate;
                const auto kick = std::sin (2 * pi * 60.0 * t) * std::exp (-t * 40.0);
                // Noise is drawn only on odd beats, one value shared by both channels; at 48 kHz a
                // beat is 2880 samples.
                const auto snare = (i / beat) % 2 == 1 ? uniform (rng) * std::exp (-t * 60.0) : 0.0;
                l = (float) (0.9 * kick + 0.6 * snare);
                r = (float) (0.9 * kick + 0.5 * snare);
                break;
            }
            case Kind::music:
            {
                const auto t = (double) i / rate;
                const auto chord = 0.25 * std::sin (2 * pi * 220.0 * t) + 0.2 * std::sin (2 * pi * 277.2 * t)
                                   + 0.2 * std::sin (2 * pi * 329.6 * t) + 0.1 * std::sin (2 * pi * 7040.0 * t);
                // A 200-sample burst every 0.1 s, added to the channels with opposite signs. The
                // chord can reach nearly 0.75, so left may exceed full scale.
                const auto hit = (i % (int) (rate * 0.1)) < 200 ? uniform (rng) : 0.0f;
                l = (float) (chord + 0.5 * hit);
                r = (float) (chord * 0.8 - 0.4 * hit);
                break;
            }
        }
        s[0][(size_t) i] = l;
        s[1][(size_t) i] = r;
    }
    return s;
}

} // namespace halvex::test
