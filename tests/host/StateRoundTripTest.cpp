// A project saved from one instance of the built VST3 and opened in another plays and saves the same.
#include <gtest/gtest.h>

#include "../support/ProjectBlock.h"
#include "DemoSignal.h"
#include "PluginHost.h"

namespace
{
// Loading, preparing and rendering must agree on the rate and block size, so all three instances
// take them from here.
constexpr double roundTripRate = 48000.0;
constexpr int roundTripBlockSize = 256;

// Returns null after recording the load error. An ASSERT cannot be used in a function that returns
// a value, so each caller asserts on the pointer before going on.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin()
{
    auto loaded = hosting::loadVst3 (juce::File (CORVALIS_BUILT_VST3), roundTripRate, roundTripBlockSize);
    EXPECT_NE (loaded.instance, nullptr) << loaded.error;
    return std::move (loaded.instance);
}

// A project block with non-default controls and memory slots, the third slot active.
juce::MemoryBlock projectWithSlots()
{
    // Slots count from zero, so 2 selects the third. Its values equal the current controls passed
    // to projectBlock below; keep the two in step when changing either.
    std::vector<std::pair<juce::String, double>> attributes{{"audioProcessingMemory", 2}};
    const char* const fields[] = {"_effectValue", "_attackValue", "_releaseValue", "_eqMode"};
    const double slots[3][4] = {{-4.5, 2, 8, 1}, {12.5, 9, 1, 6}, {7.3, 2, 8, 5}};
    // Names are built from slot and field: n = 1, f = 0 gives MEM_1_effectValue with 12.5, which
    // the test looks for in the saved state at its end.
    for (int n = 0; n < 3; ++n)
        for (int f = 0; f < 4; ++f)
            attributes.emplace_back ("MEM_" + juce::String (n) + fields[f], slots[n][f]);

    return projectBlock (attributes, {7.3, 2, 8, 5});
}
} // namespace

TEST (StateRoundTrip, ARestoredInstancePlaysAndSavesExactlyLikeTheSavedOne)
{
    const auto input = makeDemoSignal (roundTripRate, 3.0);

    auto original = loadBuiltPlugin();
    ASSERT_NE (original, nullptr);
    const auto project = hosting::vst3HostState (projectWithSlots());
    // Here the state arrives before prepareToPlay, while the restored instance gets it afterwards.
    // Both orders must lead to the same sound.
    original->setStateInformation (project.getData(), (int) project.getSize());
    original->prepareToPlay (roundTripRate, roundTripBlockSize);
    const auto originalOutput = hosting::renderInBlocks (*original, input, roundTripBlockSize);

    juce::MemoryBlock saved;
    original->getStateInformation (saved);

    // The second instance is already playing its defaults when the project arrives, as when a user
    // opens a preset on a running track.
    auto restored = loadBuiltPlugin();
    ASSERT_NE (restored, nullptr);
    restored->prepareToPlay (roundTripRate, roundTripBlockSize);
    juce::AudioBuffer<float> silence (2, roundTripBlockSize * 4);
    silence.clear();
    hosting::renderInBlocks (*restored, silence, roundTripBlockSize); // leaves the engine at rest
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restoredOutput = hosting::renderInBlocks (*restored, input, roundTripBlockSize);

    // A third instance that never receives the project, for comparison: without it, two instances
    // that both ignored their state would pass as equal.
    auto defaults = loadBuiltPlugin();
    ASSERT_NE (defaults, nullptr);
    defaults->prepareToPlay (roundTripRate, roundTripBlockSize);
    const auto defaultOutput = hosting::renderInBlocks (*defaults, input, roundTripBlockSize);

    auto firstDifference = -1, differsFromDefaults = 0;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // Samples are compared exactly, with no tolerance. The first channel is searched to
            // its end before the second, so the index reported is the earliest in the first
            // channel that differs.
            if (firstDifference < 0 && restoredOutput.getSample (c, i) != originalOutput.getSample (c, i))
                firstDifference = i;
            differsFromDefaults += defaultOutput.getSample (c, i) != originalOutput.getSample (c, i) ? 1 : 0;
        }
    }

    EXPECT_EQ (firstDifference, -1) << "the restored instance plays differently from sample "
                                    << firstDifference;
    // The count runs over both channels, so exceeding the length of one means that more than half
    // of the samples differ and that both channels are affected.
    EXPECT_GT (differsFromDefaults, input.getNumSamples()) << "the project's settings were not audible";

    juce::MemoryBlock savedAgain;
    restored->getStateInformation (savedAgain);
    // Only the plug-in's own block is compared, taken out of the wrapping the host puts around it.
    EXPECT_EQ (hosting::vst3PluginBlock (savedAgain), hosting::vst3PluginBlock (saved));

    const auto block = hosting::vst3PluginBlock (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    // The values are compared as text, so their written form counts too: "1", not "1.0". Slots 0
    // and 1 are not the active one, which shows that the unused slots survive the round trip as
    // well.
    EXPECT_EQ (xml->getStringAttribute ("audioProcessingMemory"), "2");
    EXPECT_EQ (xml->getStringAttribute ("MEM_1_effectValue"), "12.5");
    EXPECT_EQ (xml->getStringAttribute ("MEM_0_eqMode"), "1");
}
