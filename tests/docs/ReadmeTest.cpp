// The README's pictures and the files it links are in the repository, so that it shows them wherever it
// is read.
#include <gtest/gtest.h>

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
