// The test main of the Windows programs: JUCE initialised once per process, as on Linux. The tests
// write and delete presets in the user's Documents and settings in AppData, so they run only in the
// private Wine profile that scripts/test-windows.sh makes (it sets HALVEX_PRIVATE_PROFILE), never
// in a real user's.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

int main (int argc, char** argv)
{
    if (juce::SystemStats::getEnvironmentVariable ("HALVEX_PRIVATE_PROFILE", {}) != "1")
    {
        std::fprintf (stderr, "These tests delete presets and settings of the current user: run them through "
                              "scripts/test-windows.sh, which gives them a private Wine profile.\n");
        return 2;
    }

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
