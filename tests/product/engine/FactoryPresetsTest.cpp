/*
 * Pins down the built-in presets: their names, order, categories, texts and the parameter values
 * that loading them produces. Each test compares the list from createFactoryPresets, a fresh
 * processor's presetManager, or both, with tables written out here. Presets are loaded by index
 * through the manager and the result is read back from the processor's parameters, so the whole
 * path from preset to parameter is covered. The factory presets must come first in the manager's
 * entries, in the same order as in the list, because one index is used for both.
 */
#include "product/engine/TarvoProcessor.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

namespace
{
struct FactoryPresetsTest : ::testing::Test
{
    // Runs before the test body builds a processor, so files left by earlier runs are gone by the
    // time its preset manager exists.
    void SetUp() override { halvex::test::clearUserFolders(); }
};
} // namespace

TEST_F (FactoryPresetsTest, NinePresetsInOrderWithTheirCategoriesAndValues)
{
    // One expected preset in plain units, with count as the number of values the preset lists
    // itself. No count reaches five, the number of value columns, so each row also checks at least
    // one value the preset leaves at its default.
    struct Row
    {
        const char* name;
        const char* category;
        float style, gain, ceiling, release, dither;
        size_t count;
    };
    const Row rows[] = {
        { "Streaming Safe", "Mastering", 0, 2, -1, 80, 0, 3 }, { "Streaming +4 dB", "Mastering", 0, 4, -1, 100, 0, 4 },
        { "Loud Master", "Mastering", 2, 6, -1, 40, 0, 4 },    { "CD 16-bit Master", "Mastering", 0, 4, -1, 80, 2, 4 },
        { "Podcast Voice", "Vocals", 3, 4, -1, 150, 0, 4 },    { "Vocal Safety", "Vocals", 3, 3, -1, 120, 0, 4 },
        { "Punchy Drums", "Drums", 1, 5, -1, 30, 0, 4 },       { "Drum Bus Catch", "Drums", 1, 2, -1, 40, 0, 4 },
        { "Gentle Catch", "Mix", 3, 2, -1, 200, 0, 4 },
    };

    tarvo::TarvoProcessor processor;
    auto& manager = processor.presetManager;
    // At least as many, not exactly as many: the manager may list further presets after these. The
    // assertion also stops the test before the loop could index past the end.
    ASSERT_GE (manager.entries.size(), std::size (rows));
    const auto presets = tarvo::TarvoProcessor::createFactoryPresets();
    ASSERT_EQ (presets.size(), std::size (rows));

    // A parameter's getValue is normalised to 0..1; convertFrom0to1 brings it back to the units
    // used in the table.
    auto plain = [&] (const char* id)
    {
        auto& p = *processor.parameters.getParameter (id);
        return p.convertFrom0to1 (p.getValue());
    };

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        EXPECT_EQ (presets[i].name, row.name);
        EXPECT_EQ (presets[i].values.size(), row.count) << row.name;
        EXPECT_EQ (presets[i].values.front().id, "style") << row.name;
        EXPECT_FALSE (presets[i].description.isEmpty());
        EXPECT_EQ (manager.entries[i].name, row.name);
        EXPECT_EQ (manager.entries[i].category, row.category);

        // The presets are loaded one over the other on the same processor, so a value left behind
        // by the previous row shows up. After "CD 16-bit Master" sets dither to 2, for example,
        // "Podcast Voice" must bring it back to 0.
        manager.loadPresetAt ((int) i);
        EXPECT_NEAR (plain (tarvo::ids::style), row.style, 1e-4f) << row.name;
        EXPECT_NEAR (plain (tarvo::ids::gain), row.gain, 1e-4f) << row.name;
        EXPECT_NEAR (plain (tarvo::ids::ceiling), row.ceiling, 1e-4f) << row.name;
        // Release values run up to 200, so the round trip through the 0..1 range costs more
        // absolute error than for the other parameters; hence the wider tolerance.
        EXPECT_NEAR (plain (tarvo::ids::release), row.release, 1e-2f) << row.name;
        EXPECT_NEAR (plain (tarvo::ids::dither), row.dither, 1e-4f) << row.name;
        // Nothing else moves from its default.
        EXPECT_NEAR (plain (tarvo::ids::lookahead), 1.5f, 1e-4f) << row.name;
        EXPECT_NEAR (plain (tarvo::ids::oversampling), 2.0f, 1e-4f) << row.name;
        EXPECT_NEAR (plain (tarvo::ids::autoRelease), 0.0f, 1e-4f) << row.name;
        EXPECT_NEAR (plain (tarvo::ids::noiseShaping), 0.0f, 1e-4f) << row.name;
        EXPECT_NEAR (plain (tarvo::ids::link), 100.0f, 1e-4f) << row.name;
        EXPECT_EQ (manager.getLoadedPresetName(), row.name);
        // Loading sets many parameters, and none of those changes may count as an edit by the
        // user.
        EXPECT_FALSE (manager.isPresetEdited()) << row.name;
    }
}

TEST_F (FactoryPresetsTest, StreamingSafeAfterPodcastVoiceReturnsUnlistedValuesToTheirDefaults)
{
    tarvo::TarvoProcessor processor;
    auto& manager = processor.presetManager;
    manager.loadPresetAt (4);
    ASSERT_EQ (manager.getLoadedPresetName(), "Podcast Voice");
    manager.loadPresetAt (0);

    auto plain = [&] (const char* id)
    {
        auto& p = *processor.parameters.getParameter (id);
        return p.convertFrom0to1 (p.getValue());
    };
    // "Podcast Voice" had set 150 ms. If loading wrote only the values a preset lists, that 150
    // would still stand here instead of 80.
    EXPECT_NEAR (plain (tarvo::ids::release), 80.0f, 1e-2f);
    EXPECT_NEAR (plain (tarvo::ids::style), 0.0f, 1e-4f);
    EXPECT_NEAR (plain (tarvo::ids::gain), 2.0f, 1e-4f);
}

TEST_F (FactoryPresetsTest, DescriptionsReadExactlyAsWritten)
{
    // The browser searches and shows these texts word for word.
    const char* descriptions[] = {
        "Gently lifts the mix by 2 dB and keeps true peaks under -1 dBTP, the usual safety margin for streaming. "
        "How loud it ends up depends on the level of your mix.",
        "For a mix that arrives around -18 LUFS: +4 dB gets it near -14 LUFS, a common streaming level. "
        "A limiter cannot set loudness by itself, so check your LUFS meter and adjust Gain.",
        "Loud and dense: +6 dB into a fast Loud-style limiter with a -1 dBTP ceiling. "
        "Best on a mix around -14 LUFS or quieter; hotter mixes will sound crushed.",
        "Transparent +4 dB with 16-bit dither for a CD or 16-bit file. Dither is applied after the limiter. "
        "Ceiling -1 dBTP leaves room for converters.",
        "For spoken word around -20 LUFS: +4 dB with the gentle Safe style gets it near -16 LUFS, "
        "the usual podcast level. Check your LUFS meter and adjust Gain.",
        "Catches the occasional loud peak on a vocal: +3 dB of gentle Safe-style limiting under a -1 dBTP ceiling. "
        "Level depends on your input.",
        "Keeps the hit of the drums: +5 dB with the Punchy style and a fast 30 ms release. "
        "The more level you feed it, the harder it works.",
        "Lighter than Punchy Drums: +2 dB, fast 40 ms release, just trims the loudest hits on a drum bus.",
        "Safe, slow limiting for a bus or a full mix: +2 dB and a 200 ms release. Level depends on your input.",
    };

    const auto presets = tarvo::TarvoProcessor::createFactoryPresets();
    ASSERT_EQ (presets.size(), std::size (descriptions));
    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ (presets[i].description, juce::String (descriptions[i])) << presets[i].name;

    // The manager lists the same texts.
    tarvo::TarvoProcessor processor;
    // Uses the preset's own index for the manager's entries, which holds only while the factory
    // presets are listed first.
    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ (processor.presetManager.entries[i].description, juce::String (descriptions[i]));
}
