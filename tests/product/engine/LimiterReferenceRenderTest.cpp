// The whole engine against renders fixed before its rework: every Style and True Peak setting at
// 44.1 and 48 kHz, over a music-like signal and over noise, with the link, release, ceiling,
// lookahead and Style moving on the way. Output samples and meter points must stay bit for bit the
// same; the table holds a 64-bit hash of each render. With True Peak on, the points' output peak
// is read between samples since the meter feed measures it on the input's basis; those renders
// hash the rest and were pinned again from the engine that matched the earlier hashes (the True
// Peak Off hashes are the earlier ones). Set HALVEX_PRINT_RENDER_HASHES=1 to print
// the table of the engine under test. The engine runs with the library's logarithm in the release
// depth, as it did then; LimiterFastLogarithmTest bounds what the faster one changes.

#include "product/engine/TarvoProcessor.h"
#include "tests/product/engine/EngineProbe.h"
#include "tests/product/engine/LimiterHarness.h"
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
using halvex::test::setPlain;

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

        // With True Peak on, the points' output peak is read between samples (on the input's
        // basis); the audio does not depend on it, and it is left out there.
        tarvo::MeterPoint point;
        while (p.meterFifo.pop (&point, 1) == 1)
        {
            hash.add (point.inputPeakDb);
            if (truePeak == 0)
                hash.add (point.outputPeakDb);
            hash.add (point.gainReductionDb);
            hash.add (point.shortTermLufs);
        }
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
        { { 0x19e735558bcde2b7ull, 0xa9a732b7b9eedc6bull },
          { 0x7e14a877f6fb8882ull, 0x25b4ef660da6e3dfull },
          { 0x07416890e67b83f4ull, 0x8ec123856722e150ull },
          { 0x4d7c70bde46c9e08ull, 0x39725d5a71ecbbcfull } },
        { { 0x51930b6c66e8496full, 0x25b460a2e9e9b57dull },
          { 0x6b5be0744d97eb2bull, 0xeaeb628e6c398613ull },
          { 0xc6a989acdde6a38full, 0x69f33d1bd6067795ull },
          { 0xdd315498a9ffbd77ull, 0xf13cf4e5cd45059cull } },
        { { 0x829d81639b8fa479ull, 0xfc587a9685be191dull },
          { 0xa788c9519f521be6ull, 0x9f581a0d383339e3ull },
          { 0x5a2adc784bec823cull, 0x9bc88b3111648146ull },
          { 0x1e52b2ce857c3c43ull, 0xa56c9efcf43e3648ull } },
        { { 0x71edec378bdb4093ull, 0xcf758c50e7a10ee0ull },
          { 0x49f315788e7722c1ull, 0x14d818e7297105cbull },
          { 0x58a299f71b9a4a8eull, 0xeeba79d27e87ec5eull },
          { 0xdfd606a1acbeba85ull, 0xab98dcc3bc23c4c0ull } },
    },
    {
        { { 0x4e26899457118b22ull, 0x63653987578c437dull },
          { 0x628444609bd4cea9ull, 0xef16e091c974f937ull },
          { 0xf14973b936c18f98ull, 0xb32b3fe007718682ull },
          { 0x17adbf2b469e91aeull, 0x0a835dda67c02327ull } },
        { { 0x75f05d317078fc53ull, 0x5799030cb53105beull },
          { 0x4711ef9d6a2b3baaull, 0xca522e9b7c0514d5ull },
          { 0x1e000a72262f568eull, 0x556bf67a8d355c2full },
          { 0x634ef8501bf2ab64ull, 0xacc9665e12ec1309ull } },
        { { 0x657dd4ab9a9fbcfbull, 0x67bead6868ae65beull },
          { 0x011b5868fa4a5306ull, 0x2b558bde1725101full },
          { 0x68269269dbd7b55cull, 0x6c9d2ac9bf78ec4aull },
          { 0xdfcdb23a0ae31e7aull, 0xe0489749020b6bc0ull } },
        { { 0x6bc0ae6f32c6e54full, 0x95413324aa65d3adull },
          { 0xde32ba1d149b4e8aull, 0xfdff0a3071074d7eull },
          { 0xc97cc761e75d6ac2ull, 0x3f199b65e59bcb26ull },
          { 0x2dd1f07652f7ea0cull, 0x9a9e3e8058e43879ull } },
        { { 0x180f4eb228f9c41eull, 0xd6a36babb43e7b05ull },
          { 0xbb85b5ddbbead89eull, 0x056f7599a552cd30ull },
          { 0x6afd01e33f5750f9ull, 0x053d3cc8e024c696ull },
          { 0xe8fd954dd2c06052ull, 0x2496c5ac92e93b64ull } },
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
    { 32000.0, 2, 1, 2, 0xb4a3a76d1cc8af45ull }, { 32000.0, 2, 2, 2, 0x78e893ba0575df16ull },
    { 96000.0, 2, 1, 0, 0x3186501419be690full }, { 96000.0, 2, 1, 2, 0x7695d23f38f51899ull },
    { 96000.0, 2, 3, 2, 0x520ca51730240766ull }, { 96000.0, 2, 4, 3, 0x9aec022c6d50f02full },
    { 48000.0, 1, 0, 2, 0xc7c4c1fb508f841eull }, { 48000.0, 1, 1, 0, 0x51d97302e80703ddull },
    { 48000.0, 1, 2, 2, 0xf3e259658eefc8c8ull }, { 48000.0, 1, 3, 1, 0x68d322151d8edad2ull },
    { 48000.0, 1, 4, 2, 0x747ea8a52c40cf0full },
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
