// The README's pictures and the files it links are in the repository, so that it shows them wherever it
// is read; its table of factory presets is the bank the build makes.
#include <gtest/gtest.h>

#include "FactoryPresets.h"

#include <juce_core/juce_core.h>

TEST (Readme, LinksAndPicturesPointAtFilesThatExist)
{
    const juce::File root (CORVALIS_SOURCE_DIR);
    const auto readme = root.getChildFile ("README.md").loadFileAsString();

    int pictures = 0;
    for (auto open = readme.indexOf ("]("); open >= 0; open = readme.indexOf (open + 2, "]("))
    {
        const auto close = readme.indexOf (open, ")");
        ASSERT_GT (close, open);
        const auto target = readme.substring (open + 2, close);
        if (target.contains ("://") || target.startsWith ("#"))
            continue;

        EXPECT_TRUE (root.getChildFile (target).existsAsFile()) << target;
        const auto label = readme.substring (0, open).lastIndexOfChar ('[');
        pictures += label > 0 && readme[label - 1] == '!' ? 1 : 0;
    }
    EXPECT_GE (pictures, 5);
}

TEST (Readme, FactoryPresetTableIsTheBank)
{
    const auto readme = juce::File (CORVALIS_SOURCE_DIR).getChildFile ("README.md").loadFileAsString();
    for (const auto& preset : product::factoryPresets)
    {
        const auto effect = (preset.effectDb > 0.0 ? "+" : "") + juce::String (preset.effectDb) + " dB";
        const auto row =
            "| " +
            juce::StringArray{
                preset.name, effect,        juce::String (preset.attack), juce::String (preset.release),
                preset.tone, preset.purpose}
                .joinIntoString (" | ") +
            " |";
        EXPECT_TRUE (readme.contains (row)) << row;
    }
}
