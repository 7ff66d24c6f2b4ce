// The factory bank as hosts load it from the built bundles. (The .vstpreset files are read through JUCE's
// VST3 host by the renderer's tests, which compare their sound with the same settings typed out.)
#include "FactoryPresets.h"
#include "../support/ProjectBlock.h"
#include "BuiltPlugins.h"

#include <gtest/gtest.h>

namespace
{
double plainValue (juce::AudioPluginInstance& plugin, const char* name)
{
    const auto* parameter = hosting::findParameter (plugin, name);
    return parameter == nullptr ? -1000.0 : hosting::plainValue (*parameter);
}
} // namespace

// JUCE's LV2 host offers the bundle's presets as programs, by label, and restores one through lilv as
// LV2 hosts do.
TEST (FactoryPresets, EachLv2PresetRestoresItsRowsSettings)
{
    auto loaded = loadBuilt (BuiltFormat::lv2, 48000.0, 512);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    plugin.prepareToPlay (48000.0, 512);
    ASSERT_EQ (plugin.getNumPrograms(), (int) product::factoryPresets.size());

    for (const auto& preset : product::factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        int program = 0;
        while (program < plugin.getNumPrograms() && plugin.getProgramName (program) != preset.name)
            ++program;
        ASSERT_LT (program, plugin.getNumPrograms());

        plugin.setCurrentProgram (program);
        // The plug-in reports its new values to the host from its next block.
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (silence, midi);
        hosting::runMessageLoop (20);
        EXPECT_EQ (plainValue (plugin, "Effect"), preset.effectDb);
        EXPECT_EQ (plainValue (plugin, "Attack"), preset.attack);
        EXPECT_EQ (plainValue (plugin, "Release"), preset.release);
        EXPECT_EQ (plainValue (plugin, "Tone"), product::voicings::indexOf (preset.tone));
    }
}

// A factory preset is a whole state, as every .vstpreset is: loaded over a project with memory slots, it
// brings the slots of a fresh instance (all three at Effect 0, Attack 5, Release 5, Tone 3; the first
// active) with its own four settings.
TEST (FactoryPresets, AVst3PresetBringsFreshMemorySlots)
{
    auto loaded = loadBuilt (BuiltFormat::vst3, 48000.0, 512);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    const auto project = hosting::vst3HostState (projectBlock (
        {{"audioProcessingMemory", 2}, {"MEM_2_effectValue", 7.5}, {"MEM_2_eqMode", 6}}, {7.5, 2, 8, 6}));
    plugin.setStateInformation (project.getData(), (int) project.getSize());

    const auto& preset = product::factoryPresets.back();
    juce::MemoryBlock file;
    ASSERT_TRUE (juce::File (CORVALIS_FACTORY_PRESETS)
                     .getChildFile ("vst3/" + juce::String (preset.name) + ".vstpreset")
                     .loadFileAsData (file));
    ASSERT_TRUE (hosting::loadVst3Preset (plugin, file));

    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    const auto block = hosting::vst3PluginBlock (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("audioProcessingMemory", -1), 0);
    for (int slot = 0; slot < 3; ++slot)
    {
        const auto prefix = "MEM_" + juce::String (slot);
        EXPECT_EQ (xml->getStringAttribute (prefix + "_effectValue"), "0.0");
        EXPECT_EQ (xml->getIntAttribute (prefix + "_attackValue"), 5);
        EXPECT_EQ (xml->getIntAttribute (prefix + "_releaseValue"), 5);
        EXPECT_EQ (xml->getIntAttribute (prefix + "_eqMode"), 3);
    }
    EXPECT_EQ (plainValue (plugin, "Effect"), preset.effectDb);
    EXPECT_EQ (plainValue (plugin, "Tone"), product::voicings::indexOf (preset.tone));
}
