// Seeded mutations of real state blocks and preset files: no crash, no hang, no assertion,
// and never a non-finite parameter.

#include "framework/processor/PresetFile.h"
#include "framework/processor/Snapshot.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
// Shared by both tests; each round does a full load or file write, so this sets their running
// time.
constexpr int mutationRounds = 400;

// Applies one to six random edits to a copy, leaving the original intact for the next round. The
// result may be empty.
juce::MemoryBlock mutate (const juce::MemoryBlock& original, std::mt19937& rng)
{
    juce::MemoryBlock block (original);
    std::uniform_int_distribution<int> kind (0, 4), byte (0, 255);
    const int edits = 1 + (int) (rng() % 6);

    // An edit can cut the block to nothing, and the modulo below would then divide by zero.
    for (int e = 0; e < edits && block.getSize() > 0; ++e)
    {
        const auto at = (size_t) (rng() % block.getSize());
        switch (kind (rng))
        {
            case 0: block[at] = (char) byte (rng); break;
            case 1: block.setSize (at); break;
            // The section may reach past the end, in which case JUCE just cuts the block at this
            // position.
            case 2: block.removeSection (at, 1 + rng() % 16); break;
            case 3:
            {
                const char* words[] = { "nan", "inf", "-1e999", "\"", "<", "/>", "-2000000000", "\xff\xfe" };
                const auto* w = words[rng() % std::size (words)];
                block.insert (w, std::strlen (w), at);
                break;
            }
            default:
            {
                // A run of the block copied over another place in it; the two may overlap.
                const auto to = (size_t) (rng() % block.getSize());
                // Limits the run to what is left after both positions. With 100 bytes, at 97 and
                // to 50, it copies 3 bytes instead of 8.
                const auto length = juce::jmin ((size_t) 8, block.getSize() - at, block.getSize() - to);
                std::memmove (static_cast<char*> (block.getData()) + to, static_cast<char*> (block.getData()) + at,
                              length);
                break;
            }
        }
    }
    return block;
}

// A failed ASSERT only leaves this helper, so the calling loop carries on with its next round.
void expectFinite (tarvo::TarvoProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        ASSERT_TRUE (std::isfinite (p->getValue())) << p->getName (32);
        ASSERT_GE (p->getValue(), 0.0f);
        ASSERT_LE (p->getValue(), 1.0f);
    }
    ASSERT_TRUE (std::isfinite (processor.getUiScale()));
}
} // namespace

TEST (StateFuzz, MutatedStateBlocksNeverBreakTheProcessor)
{
    halvex::test::clearUserFolders();
    tarvo::TarvoProcessor source;
    // Set before the seed is taken, so the mutated state does not come from an untouched
    // processor.
    source.setUiScale (1.25f);
    source.abCompare.copyToOtherSlot();
    juce::MemoryBlock seed;
    source.getStateInformation (seed);

    // The length field must still cover the text for most mutations to reach the parser.
    std::mt19937 rng (20240611);
    // One target takes all rounds, so each load starts from whatever the previous one left behind.
    tarvo::TarvoProcessor target;
    for (int round = 0; round < mutationRounds; ++round)
    {
        auto block = mutate (seed, rng);
        // Even rounds rewrite bytes 4 to 7 with the size after the 8-byte header, such as 492 for
        // a block of 500. Odd rounds keep whatever length the mutation left.
        if (block.getSize() > 8 && round % 2 == 0)
        {
            const auto textLength = (juce::uint32) (block.getSize() - 8);
            block.copyFrom (&textLength, 4, 4);
        }
        target.setStateInformation (block.getData(), (int) block.getSize());
        expectFinite (target);
        juce::MemoryBlock again;
        // The result is not examined; saving just has to work after any load.
        target.getStateInformation (again);
    }
}

TEST (StateFuzz, MutatedPresetFilesNeverBreakTheProcessor)
{
    halvex::test::clearUserFolders();
    tarvo::TarvoProcessor processor;
    const auto file = halvex::test::presetsFolder().getChildFile ("Fuzz.varnelpreset");
    ASSERT_TRUE (processor.presetManager.saveUserPreset ("Fuzz", "seed"));
    juce::MemoryBlock seed;
    ASSERT_TRUE (file.loadFileAsData (seed));

    // A fixed seed repeats the same mutations on each run with the same standard library.
    std::mt19937 rng (77);
    for (int round = 0; round < mutationRounds; ++round)
    {
        const auto block = mutate (seed, rng);
        // An empty block makes JUCE delete the file, so such a round reads a missing preset.
        file.replaceWithData (block.getData(), block.getSize());
        // An unreadable file applies nothing, and the parameters keep their values from earlier
        // rounds.
        if (const auto snapshot = varnel::presetFile::read (file))
            varnel::applySnapshot (processor.parameters, *snapshot);
        expectFinite (processor);
    }
}
