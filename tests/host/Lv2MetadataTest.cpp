// The built LV2 as LV2 hosts read its metadata, through lilv (lv2info): where a browser files it, who
// made it, and the presets a host's menu offers.
#include "../support/ProgramRun.h"
#include "FactoryPresets.h"

#include <gtest/gtest.h>

namespace
{
struct Lv2Info
{
    juce::String text;

    // The value of an "Label: value" line, empty when there is none.
    juce::String field (const juce::String& label) const
    {
        for (const auto& line : juce::StringArray::fromLines (text))
            if (line.trim().startsWith (label + ":"))
                return line.fromFirstOccurrenceOf (":", false, false).trim();
        return {};
    }

    // The labels lv2info lists under "Presets:", one indented line each up to an empty line (a preset
    // with an empty label shows as a line of blanks).
    juce::StringArray presetLabels() const
    {
        juce::StringArray labels;
        auto inPresets = false;
        for (const auto& line : juce::StringArray::fromLines (text))
        {
            if (inPresets && line.isEmpty())
                break;
            if (inPresets)
                labels.add (line.trim());
            inPresets = inPresets || line.trim() == "Presets:";
        }
        return labels;
    }
};

// What lv2info says of the freshly built bundle, with LV2's core bundle (lv2core.ttl) beside it as on a
// host's search path (the classes' names come from there) and nothing else.
Lv2Info readBuiltLv2()
{
    juce::TemporaryFile searchPath;
    const auto folder = searchPath.getFile();
    EXPECT_TRUE (folder.createDirectory());
    EXPECT_TRUE (
        juce::File (CORVALIS_BUILT_LV2).createSymbolicLink (folder.getChildFile ("Corvalis.lv2"), true));
    EXPECT_TRUE (
        juce::File (CORVALIS_LV2_CORE_SPEC).createSymbolicLink (folder.getChildFile ("core.lv2"), true));

    const auto run = runProgram (
        {"/usr/bin/env", "LV2_PATH=" + folder.getFullPathName(), CORVALIS_LV2INFO, CORVALIS_LV2_URI});
    EXPECT_EQ (run.exitCode, 0) << run.output;
    folder.deleteRecursively();
    return {run.output};
}
} // namespace

TEST (Lv2Metadata, FiledAsDynamicsWithADescriptionOfItsOwn)
{
    const auto info = readBuiltLv2();
    EXPECT_EQ (info.field ("Name"), "Corvalis") << info.text;
    EXPECT_EQ (info.field ("Class"), "Dynamics Plugin") << info.text;
    EXPECT_EQ (info.field ("Author"), "Hollowbeam") << info.text;

    const auto dsp = juce::File (CORVALIS_BUILT_LV2).getChildFile ("dsp.ttl").loadFileAsString();
    EXPECT_TRUE (dsp.contains ("doap:description \"Four-band dynamics that lift or lower quiet material"))
        << dsp;
}

TEST (Lv2Metadata, NoContactThatPointsAtItsOwnFiles)
{
    // lv2info prints the maintainer's e-mail and homepage when there are any; an empty one in the Turtle
    // resolves to the file it stands in.
    const auto info = readBuiltLv2();
    for (const auto* label : {"Author Email", "Author Homepage"})
    {
        const auto value = info.field (label);
        EXPECT_FALSE (value.endsWith (".ttl")) << label << ": " << value;
        EXPECT_FALSE (value.startsWith ("file:")) << label << ": " << value;
    }
}

TEST (Lv2Metadata, PresetsAreTheFactoryBankByName)
{
    const auto info = readBuiltLv2();
    auto labels = info.presetLabels();
    labels.sort (false);
    juce::StringArray bank;
    for (const auto& preset : product::factoryPresets)
        bank.add (preset.name);
    bank.sort (false);
    EXPECT_EQ (labels, bank) << info.text;

    const auto manifest = juce::File (CORVALIS_BUILT_LV2).getChildFile ("manifest.ttl").loadFileAsString();
    EXPECT_FALSE (manifest.contains ("rdfs:label \"\"")) << manifest;
}
