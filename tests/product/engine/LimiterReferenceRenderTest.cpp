// The whole engine against renders fixed before its rework: every Style and True Peak setting at
// 44.1 and 48 kHz, over a music-like signal and over noise, with the link, release, ceiling,
// lookahead and Style moving on the way. Output samples and meter points must stay bit for bit the
// same; the table holds a 64-bit hash of each render. Set HALVEX_PRINT_RENDER_HASHES=1 to print
// the table of the engine under test. The engine runs with the library's logarithm in the release
// depth, as it did then; LimiterFastLogarithmTest bounds what the faster one changes.

#include "product/engine/TarvoProcessor.h"
#include "tests/product/engine/EngineProbe.h"
#include "tests/support/StillClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr double rates[] = { 44100.0, 48000.0 };
constexpr int numTruePeakSettings = 5;
constexpr int numStyles = 4;
constexpr int numSignals = 2; // 0 music-like, 1 noise

// FNV-1a over 64 bits, fed with the exact bits of every value.
class RenderHash
{
public:
    void add (float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        add (bits);
    }

    void add (std::uint32_t bits)
    {
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }

    std::uint64_t value() const { return hash; }

private:
    std::uint64_t hash = 0xcbf29ce484222325ull;
};

std::vector<std::vector<float>> makeSignal (int kind, double rate, int length)
{
    std::vector<std::vector<float>> s (2, std::vector<float> ((size_t) length));
    std::mt19937 rng (1234u + (unsigned) kind);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    const auto twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i / rate;
        if (kind == 0)
        {
            // A chord with a bright partial, a decaying kick every 0.25 s and noisy hits.
            const auto beat = std::fmod (t, 0.25);
            const auto kick = std::sin (twoPi * 55.0 * beat) * std::exp (-beat * 18.0);
            const auto chord = 0.22 * std::sin (twoPi * 220.0 * t) + 0.18 * std::sin (twoPi * 277.2 * t + 0.4)
                               + 0.15 * std::sin (twoPi * 329.6 * t + 1.1) + 0.06 * std::sin (twoPi * 7040.0 * t);
            const auto hit = std::fmod (t, 0.125) < 0.004 ? (double) uniform (rng) : 0.0;
            s[0][(size_t) i] = (float) (chord + 0.7 * kick + 0.5 * hit);
            s[1][(size_t) i] = (float) (0.8 * chord + 0.6 * kick - 0.4 * hit);
        }
        else
        {
            // Noise under a slow swell, the channels partly correlated.
            const auto swell = 0.3 + 0.2 * std::sin (twoPi * 1.5 * t);
            const auto common = uniform (rng);
            s[0][(size_t) i] = (float) (swell * (0.7 * common + 0.3 * uniform (rng)));
            s[1][(size_t) i] = (float) (swell * (0.5 * common + 0.5 * uniform (rng)));
        }
    }
    return s;
}

void setPlain (tarvo::TarvoProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// A Style change that never switches the clip stage on (that switch has its own test).
int nextStyleWithoutLoud (int style)
{
    constexpr int transparent = 0, punchy = 1, loud = 2, safe = 3;
    switch (style)
    {
        case transparent: return safe;
        case punchy: return transparent;
        case loud: return transparent;
        default: return punchy;
    }
}

std::uint64_t render (double rate, int truePeak, int style, int signal, int channels = 2)
{
    tarvo::TarvoProcessor p;
    halvex::test::holdClockStill (p);
    tarvo::EngineProbe (p).useReferenceArithmetic (true);
    if (channels == 1)
        p.setPlayConfigDetails (1, 1, rate, 512);
    setPlain (p, "oversampling", (float) truePeak);
    setPlain (p, "style", (float) style);
    setPlain (p, "gain", signal == 0 ? 10.0f : 14.0f);
    setPlain (p, "ceiling", -1.0f);
    p.prepareToPlay (rate, 512);

    const auto length = (int) (rate * 0.5);
    const auto input = makeSignal (signal, rate, length);
    const int blockSizes[] = { 512, 300, 512, 17, 512, 450 };

    RenderHash hash;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (channels, 512);
    int block = 0;

    for (int start = 0; start < length; ++block)
    {
        // Settings move at block boundaries, as host automation does.
        const auto at = [&] (double fraction) { return start == (int) (fraction * length) / 512 * 512; };
        if (at (0.10))
            setPlain (p, "lookahead", 2.0f);
        if (at (0.25))
            setPlain (p, "link", 60.0f);
        if (at (0.40))
            setPlain (p, "release", 1.0f);
        if (at (0.55))
            setPlain (p, "ceiling", -3.0f);
        if (at (0.70))
            setPlain (p, "style", (float) nextStyleWithoutLoud (style));
        if (at (0.85))
            setPlain (p, "release", 200.0f);

        const auto n = std::min (blockSizes[block % (int) std::size (blockSizes)], length - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, n);
        for (int ch = 0; ch < channels; ++ch)
            view.copyFrom (ch, 0, input[(size_t) ch].data() + start, n);
        p.processBlock (view, midi);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                hash.add (view.getSample (ch, i));

        tarvo::MeterPoint point;
        while (p.meterFifo.pop (&point, 1) == 1)
            for (auto v : { point.inputPeakDb, point.outputPeakDb, point.gainReductionDb, point.shortTermLufs })
                hash.add (v);
        hash.add (p.gainReductionDb.load());
        hash.add ((std::uint32_t) p.getLatencySamples());
        start += n;
    }
    return hash.value();
}

// [rate][True Peak][Style][signal], rendered by the engine before its rework.
constexpr std::uint64_t referenceHashes[2][numTruePeakSettings][numStyles][numSignals] = {
    {
        { { 0x14dd2f2927b1c642ull, 0x27d57e9ea16a6d73ull },
          { 0x7a8bb80d207e9956ull, 0xd4aa86d12cf49e3eull },
          { 0x16842b67d4cf4073ull, 0xbfd3c2fe511fa53cull },
          { 0x43b93745eeabb4deull, 0x4ae317c7a6fa61feull } },
        { { 0xa3e6fcfb1a02ae6eull, 0x466c4d45b463ca79ull },
          { 0x011cf95f44789bf8ull, 0x695720004ffb6f41ull },
          { 0xe310ad22af3110eeull, 0x0bff7afe5975a4f1ull },
          { 0xbe3b56663648a093ull, 0x36b14ffc0c7f9e1eull } },
        { { 0xea6c048555d7bef3ull, 0x2c99fd92ee317e62ull },
          { 0xa00be373aff1d28bull, 0x6bef683148612dbfull },
          { 0xf4f0ccc3f0c2cb6full, 0x6b62acad392a1ae3ull },
          { 0x6cbb8ffc4cefcdbcull, 0x31747053430c4ce1ull } },
        { { 0x07d79313e12ec14dull, 0x3c2d8b9e7ddd4b6dull },
          { 0x467ee8fbf882833dull, 0xeeeeff029fd477b3ull },
          { 0xc0ad4f02e720e25full, 0x9716493c4907ceebull },
          { 0x42c431b12edcfa34ull, 0x03a6a472ab76a407ull } },
        { { 0x392919ef5ca8b719ull, 0x943d1266701eae46ull },
          { 0x44f8888ca008e267ull, 0x3880c264614b5fd0ull },
          { 0x0a68664ea725a4dbull, 0x9f76638297f3648full },
          { 0x656196132475e148ull, 0x6491bc060e61e0a0ull } },
    },
    {
        { { 0x4e26899457118b22ull, 0x63653987578c437dull },
          { 0x628444609bd4cea9ull, 0xef16e091c974f937ull },
          { 0xf14973b936c18f98ull, 0xb32b3fe007718682ull },
          { 0x17adbf2b469e91aeull, 0x0a835dda67c02327ull } },
        { { 0x13bfaf47a4041273ull, 0x4779f3c25778b68aull },
          { 0x810340bb54cb3c20ull, 0xcca471aa93184127ull },
          { 0x00805386c72e4f85ull, 0xac870e8ecbeecb11ull },
          { 0x7435d953b419f7f9ull, 0x35dd46688a1cb193ull } },
        { { 0x98454c9733d378c9ull, 0xc9362e7a0fd81253ull },
          { 0x2515af69b8bbdfd0ull, 0x1699a010585c4b83ull },
          { 0x84ac0c9449725a16ull, 0x09724ec602ccb4baull },
          { 0x3c18b5e20f9dc26aull, 0x00eecdd6c9d2ee8eull } },
        { { 0xc1dc562124107fe4ull, 0x529b311c79527a3bull },
          { 0xa9504ac15cd707edull, 0x5ae248d59d7e5243ull },
          { 0x05201af9773e4c3full, 0xbdd4b499fbbd792bull },
          { 0x1688cc8beb2c94c4ull, 0x5ff83651513e9b08ull } },
        { { 0xb7df6c97e5dc3736ull, 0xd12609560b0f77e8ull },
          { 0x2a0b67d93b60fca4ull, 0x70d7deda1c83b2f0ull },
          { 0x04bbeb7005f412e1ull, 0xf855f54a2297db21ull },
          { 0x331068c8439ef495ull, 0x18662f810b31f9d3ull } },
    },
};

struct RenderCase
{
    int rate;
    int truePeak;
    int style;
    int signal;
};

std::vector<RenderCase> allCases()
{
    std::vector<RenderCase> cases;
    for (int r = 0; r < 2; ++r)
        for (int t = 0; t < numTruePeakSettings; ++t)
            for (int s = 0; s < numStyles; ++s)
                for (int k = 0; k < numSignals; ++k)
                    cases.push_back ({ r, t, s, k });
    return cases;
}

std::string caseName (const ::testing::TestParamInfo<RenderCase>& info)
{
    const auto& c = info.param;
    static const char* styles[] = { "Transparent", "Punchy", "Loud", "Safe" };
    return std::string (c.rate == 0 ? "At44k1" : "At48k") + "TruePeak" + std::to_string (c.truePeak) + styles[c.style]
           + (c.signal == 0 ? "Music" : "Noise");
}
} // namespace

class LimiterReferenceRender : public ::testing::TestWithParam<RenderCase>
{};

TEST_P (LimiterReferenceRender, OutputAndMeterPointsAreBitIdenticalToTheReference)
{
    const auto c = GetParam();
    const auto hash = render (rates[c.rate], c.truePeak, c.style, c.signal);

    if (std::getenv ("HALVEX_PRINT_RENDER_HASHES") != nullptr)
        std::printf ("HASH [%d][%d][%d][%d] = 0x%016llxull\n", c.rate, c.truePeak, c.style, c.signal,
                     (unsigned long long) hash);

    EXPECT_EQ (hash, referenceHashes[c.rate][c.truePeak][c.style][c.signal]) << std::hex << "render hash 0x" << hash;
}

INSTANTIATE_TEST_SUITE_P (EveryStyleAndTruePeakSetting, LimiterReferenceRender, ::testing::ValuesIn (allCases()),
                          caseName);

//==============================================================================
namespace
{
struct OtherRender
{
    double rate;
    int channels;
    int truePeak;
    int style;
    std::uint64_t hash;
};

// The music-like signal at the rates around the clip stage's limits (no clip low-pass below
// 40 kHz, the higher cutoff above 50 kHz) and through a mono bus, rendered before the rework.
constexpr OtherRender otherRenders[] = {
    { 32000.0, 2, 0, 0, 0x4445a0e583d8a98bull }, { 32000.0, 2, 0, 2, 0x1001532d9f52bb79ull },
    { 32000.0, 2, 1, 2, 0x3a79f04b36aca196ull }, { 32000.0, 2, 2, 2, 0x6cdcf72583fc763full },
    { 96000.0, 2, 1, 0, 0x36232cee19bbf6f5ull }, { 96000.0, 2, 1, 2, 0x77bf255f0f4c999dull },
    { 96000.0, 2, 3, 2, 0x76db23421a55a878ull }, { 96000.0, 2, 4, 3, 0x2fc77058c3cdf2fbull },
    { 48000.0, 1, 0, 2, 0xc7c4c1fb508f841eull }, { 48000.0, 1, 1, 0, 0x6426781a9b2be283ull },
    { 48000.0, 1, 2, 2, 0x453f797877146ae6ull }, { 48000.0, 1, 3, 1, 0x728fa44a3ba19b51ull },
    { 48000.0, 1, 4, 2, 0xa58fb3181c21dd83ull },
};

std::string otherName (const ::testing::TestParamInfo<OtherRender>& info)
{
    const auto& c = info.param;
    return "At" + std::to_string ((int) c.rate) + (c.channels == 1 ? "Mono" : "Stereo") + "TruePeak"
           + std::to_string (c.truePeak) + "Style" + std::to_string (c.style);
}
} // namespace

class LimiterReferenceRenderElsewhere : public ::testing::TestWithParam<OtherRender>
{};

TEST_P (LimiterReferenceRenderElsewhere, OutputAndMeterPointsAreBitIdenticalToTheReference)
{
    const auto c = GetParam();
    const auto hash = render (c.rate, c.truePeak, c.style, 0, c.channels);

    if (std::getenv ("HALVEX_PRINT_RENDER_HASHES") != nullptr)
        std::printf ("OTHER %d %d %d %d = 0x%016llxull\n", (int) c.rate, c.channels, c.truePeak, c.style,
                     (unsigned long long) hash);

    EXPECT_EQ (hash, c.hash) << std::hex << "render hash 0x" << hash;
}

INSTANTIATE_TEST_SUITE_P (OtherRatesAndMono, LimiterReferenceRenderElsewhere, ::testing::ValuesIn (otherRenders),
                          otherName);
