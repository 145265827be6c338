#pragma once

#include <cmath>
#include <random>

namespace halvex::test
{
/** A deterministic band at 120 bpm: kick, snare, hi-hats, a bass line and a pad, with a quieter
    verse and a louder chorus, so the limiter works in bursts and the loudness steps. */
class Band
{
public:
    /** The band at `rate` samples per second, from its first sample. */
    explicit Band (double rate) : sampleRate (rate) {}

    /** The current sample of a channel (0 left, 1 right); next() moves on. */
    float sample (int channel) { return channel == 0 ? left : right; }

    /** Fills the two channels of a buffer (anything with getNumSamples and setSample) with the
        band's next samples. */
    template <typename Buffer>
    void fill (Buffer& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            next();
            buffer.setSample (0, i, left);
            buffer.setSample (1, i, right);
        }
    }

    /** Moves to the next sample. */
    void next()
    {
        const auto t = (double) n / sampleRate;
        const auto beat = t / 0.5;
        const auto beatIndex = (int) beat;
        const auto inBeat = (beat - beatIndex) * 0.5; // seconds since the beat
        const auto eighth = std::fmod (t, 0.25);
        const auto chorus = t >= 4.0;
        const auto level = chorus ? 0.6 : 0.35;

        const auto kickFrequency = 45.0 + 80.0 * std::exp (-inBeat * 30.0);
        kickPhase += twoPi * kickFrequency / sampleRate;
        const auto kick = 0.9 * std::sin (kickPhase) * std::exp (-inBeat * 9.0);

        const auto noiseValue = (double) noise (rng);
        const auto snareOn = beatIndex % 2 == 1;
        const auto snare =
            snareOn ? (0.45 * noiseValue + 0.2 * std::sin (twoPi * 190.0 * t)) * std::exp (-inBeat * 18.0) : 0.0;
        const auto hat = 0.12 * (noiseValue - previousNoise) * std::exp (-eighth * 60.0);
        previousNoise = noiseValue;

        static constexpr double roots[] = { 55.0, 43.65, 49.0, 41.2 }; // A, F, G, E
        const auto root = roots[(int) (t / 2.0) % 4];
        const auto bass = 0.35 * std::sin (twoPi * root * t) * (0.6 + 0.4 * std::exp (-inBeat * 4.0));
        const auto pad = 0.06
                         * (std::sin (twoPi * root * 4.0 * t) + std::sin (twoPi * root * 5.04 * t)
                            + std::sin (twoPi * root * 6.0 * t));

        const auto mid = level * (kick + bass + snare);
        left = (float) (mid + level * (hat + pad));
        right = (float) (mid + level * (0.8 * hat + 1.1 * pad));
        ++n;
    }

private:
    static constexpr double twoPi = 6.283185307179586;

    double sampleRate;
    long n = 0;
    double kickPhase = 0.0;
    double previousNoise = 0.0;
    float left = 0.0f, right = 0.0f;
    std::mt19937 rng { 12345 };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
};
} // namespace halvex::test
