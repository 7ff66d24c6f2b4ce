// The live microphone's page shows the port values of the bank the build makes, and names the preset that
// the shipped PipeWire configuration carries.
#include <gtest/gtest.h>

#include "FactoryPresets.h"

#include <juce_core/juce_core.h>

namespace
{
// The tests here build the exact text they expect from the preset bank, the tone names or the
// configuration, and search the page for it, so wording and number format must match to the
// character. A page that can't be read gives an empty string, in which no such text is found.
juce::String page()
{
    return juce::File (CORVALIS_SOURCE_DIR).getChildFile ("docs/live-microphone.md").loadFileAsString();
}
} // namespace

TEST (LiveMicrophoneDoc, PortValueTableIsTheBank)
{
    const auto text = page();
    int rows = 0;
    // Any line starting with "| " counts as a row unless it starts with "| Preset", so a second
    // table on the page, or a separator written "| ---", would upset the count.
    for (const auto& line : juce::StringArray::fromLines (text))
        rows += line.startsWith ("| ") && !line.startsWith ("| Preset") ? 1 : 0;
    EXPECT_EQ (rows, (int) product::factoryPresets.size()) << "one row for each preset, no other";

    for (const auto& preset : product::factoryPresets)
    {
        // Values carry one decimal and no plus sign: an effect of 8 must read 8.0.
        const auto row =
            "| " +
            juce::StringArray{preset.name, juce::String (preset.effectDb, 1),
                              juce::String ((double) preset.attack, 1),
                              juce::String ((double) preset.release, 1),
                              juce::String ((double) product::voicings::indexOf (preset.tone), 1)}
                .joinIntoString (" | ") +
            " |";
        EXPECT_TRUE (text.contains (row)) << row;
    }
}

TEST (LiveMicrophoneDoc, ToneIndicesAreTheTones)
{
    juce::StringArray indices;
    for (int index = 0; index < product::voicings::count; ++index)
        indices.add (juce::String (index) + " " + product::voicings::names[(size_t) index]);
    // Line breaks become spaces so that a list wrapped between words still matches.
    EXPECT_TRUE (page().replace ("\n", " ").contains ("(" + indices.joinIntoString (", ") + ")"))
        << indices.joinIntoString (", ");
}

TEST (LiveMicrophoneDoc, NamesThePresetTheConfigurationCarries)
{
    const auto configuration = juce::File (CORVALIS_FACTORY_PRESETS)
                                   .getChildFile ("pipewire/corvalis-microphone.conf")
                                   .loadFileAsString();
    const auto preset = configuration.fromFirstOccurrenceOf ("factory preset\n# \"", false, false)
                            .upToFirstOccurrenceOf ("\"", false, false);
    // Empty when the marker comment is absent from the configuration.
    ASSERT_TRUE (preset.isNotEmpty()) << configuration;
    EXPECT_TRUE (page().replace ("\n", " ").contains ("with the factory preset " + preset + "."));
}
