// The built LV2 bundle is found by its URI and offers the same plug-in.
#include <gtest/gtest.h>

#include "PluginHost.h"

TEST (Lv2Bundle, LoadsByItsUriWithTheFourParameters)
{
    auto loaded = hosting::loadLv2 (juce::File (CORVALIS_BUILT_LV2), CORVALIS_LV2_URI, 48000.0, 512);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;

    auto& plugin = *loaded.instance;
    EXPECT_EQ (plugin.getName(), "Corvalis");
    EXPECT_EQ (plugin.getPluginDescription().manufacturerName, "Hollowbeam");

    for (const auto* name : {"Effect", "Attack", "Release", "Tone"})
        EXPECT_NE (hosting::findParameter (plugin, name), nullptr) << name;

    EXPECT_EQ (plugin.getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin.getTotalNumOutputChannels(), 2);
}
