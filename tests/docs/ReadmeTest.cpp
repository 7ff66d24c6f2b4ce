// The README's and its pages' pictures and the files they link are in the repository, so that they show
// wherever they are read; the README's table of factory presets is the bank the build makes.
#include <gtest/gtest.h>

#include "FactoryPresets.h"

#include <juce_core/juce_core.h>

TEST (Readme, LinksAndPicturesOfItAndItsPagesPointAtFilesThatExist)
{
    const juce::File root (CORVALIS_SOURCE_DIR);
    auto documents = root.getChildFile ("docs").findChildFiles (juce::File::findFiles, false, "*.md");
    documents.insert (0, root.getChildFile ("README.md"));

    int pictures = 0;
    for (const auto& document : documents)
    {
        const auto text = document.loadFileAsString();
        for (auto open = text.indexOf ("]("); open >= 0; open = text.indexOf (open + 2, "]("))
        {
            const auto close = text.indexOf (open, ")");
            ASSERT_GT (close, open) << document.getFileName();
            const auto target = text.substring (open + 2, close);
            if (target.contains ("://") || target.startsWith ("#"))
                continue;

            // A link is relative to the document's own folder.
            EXPECT_TRUE (document.getParentDirectory().getChildFile (target).existsAsFile())
                << document.getFileName() << ": " << target;
            const auto label = text.substring (0, open).lastIndexOfChar ('[');
            pictures += label > 0 && text[label - 1] == '!' ? 1 : 0;
        }
    }
    EXPECT_GE (pictures, 5);

    // Every page is reached from the README.
    const auto readme = documents[0].loadFileAsString();
    for (const auto& page : documents)
        if (page != documents[0])
            EXPECT_TRUE (readme.contains ("](docs/" + page.getFileName() + ")")) << page.getFileName();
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
