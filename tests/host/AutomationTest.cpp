// Automation as a DAW sends it, through the built VST3, LV2 and CLAP, with the message thread never run: a
// value the host delivers with block n is heard from block n on. Each case plays a steady tone until the
// followers have settled, then moves one parameter at block n (and, to show a follower time, the tone's
// level).
#include <gtest/gtest.h>

#include "../support/Tone.h"
#include "BuiltPlugins.h"

#include <cmath>
#include <tuple>
#include <vector>

namespace
{
constexpr double automationRate = 48000.0;
// Half a block holds half a period of the lowest tone (50 Hz), so the peak of a half block is the tone's
// level.
constexpr int automationBlockSize = 1024;
constexpr int changeBlock = 47; // about one second in
constexpr double toleranceDb = 0.5;

struct Setting
{
    const char* name;
    float value;
};

struct Case
{
    const char* name;
    std::vector<Setting> before; // all four, sent with the first block
    Setting change;              // sent with block changeBlock
    double toneHz;
    double inputBeforeDb, inputAfterDb;
    double outputBeforeDb, outputAfterDb;
};

void PrintTo (const Case& c, std::ostream* stream)
{
    *stream << c.name;
}

void setPlain (juce::AudioPluginInstance& plugin, const Setting& setting)
{
    auto* parameter = hosting::findParameter (plugin, setting.name);
    ASSERT_NE (parameter, nullptr) << setting.name;
    hosting::setPlainValue (*parameter, setting.value);
}

// Peak level (dBFS) of the second half of a block, past the first moments of a change.
double secondHalfLevelDb (const juce::AudioBuffer<float>& block)
{
    return juce::Decibels::gainToDecibels (
        block.getMagnitude (automationBlockSize / 2, automationBlockSize / 2), -200.0f);
}

class Automation : public ::testing::TestWithParam<std::tuple<BuiltFormat, Case>>
{
};

class FirstBlock : public ::testing::TestWithParam<BuiltFormat>
{
};
} // namespace

TEST_P (Automation, AValueSentWithABlockIsHeardFromThatBlockOn)
{
    const auto& [format, c] = GetParam();
    auto loaded = loadBuilt (format, automationRate, automationBlockSize);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    plugin.prepareToPlay (automationRate, automationBlockSize);
    for (const auto& setting : c.before)
        setPlain (plugin, setting);

    juce::MidiBuffer midi;
    double phase = 0.0;
    std::vector<double> levels;

    for (int n = 0; n <= changeBlock + 1; ++n)
    {
        if (n == changeBlock)
            setPlain (plugin, c.change);

        auto block = makeTone (2, automationBlockSize, c.toneHz,
                               n < changeBlock ? c.inputBeforeDb : c.inputAfterDb, automationRate, phase);
        plugin.processBlock (block, midi);
        levels.push_back (secondHalfLevelDb (block));
    }

    EXPECT_NEAR (levels[changeBlock - 1], c.outputBeforeDb, toleranceDb) << "settled, before the change";
    EXPECT_NEAR (levels[changeBlock], c.outputAfterDb, toleranceDb) << "the block that carried the change";
    EXPECT_NEAR (levels[changeBlock + 1], c.outputAfterDb, toleranceDb) << "the block after it";
}

// The renderer's way in: settings handed over with preparing play from the first block.
TEST_P (FirstBlock, SettingsGivenWhilePreparingPlayFromTheFirstBlock)
{
    auto loaded = loadBuilt (GetParam(), automationRate, automationBlockSize);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    const auto missing = hosting::prepareWithParameters (
        plugin, {{"Effect", 20.0f}, {"Attack", 1.0f}, {"Release", 9.0f}, {"Tone", 3.0f}}, automationRate,
        automationBlockSize);
    EXPECT_TRUE (missing.isEmpty()) << missing.joinIntoString (", ");

    // A quiet 500 Hz tone (band 1) is lifted by Effect +20 less Natural's 1.5 dB as soon as the fast
    // follower has met it.
    auto block = makeTone (2, automationBlockSize, 500.0, -50.0, automationRate);
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);
    EXPECT_NEAR (secondHalfLevelDb (block), -50.0 + 18.5, toleranceDb);
}

// Levels are tone peaks in dBFS. A 500 Hz tone lies in band 1 (Natural: Effect - 1.5 dB for quiet
// signal), a 50 Hz tone in band 0 (Subsonic +4.5 dB, Sharp -4.5 dB); quiet means below the band's lower
// threshold, loud means at or above -10 dBFS, where the gain is 0 dB.
// clang-format off
const Case automationCases[] = {
    { "Effect", {{"Effect", 0}, {"Attack", 1}, {"Release", 9}, {"Tone", 3}}, {"Effect", 20},
      500.0, -50, -50, -50 - 1.5, -50 + 18.5 },
    { "Tone", {{"Effect", 0}, {"Attack", 1}, {"Release", 9}, {"Tone", 0}}, {"Tone", 6},
      50.0, -50, -50, -50 + 4.5, -50 - 4.5 },
    // A quiet tone turns loud as Attack goes from 80 ms to 0.1 ms: the follower meets the loud peaks
    // within a quarter period, so the loud tone passes untouched (at 80 ms it would still be held down
    // by about 9 dB in the block's second half).
    { "Attack", {{"Effect", -20}, {"Attack", 9}, {"Release", 9}, {"Tone", 3}}, {"Attack", 1},
      500.0, -50, -6, -50 - 21.5, -6 },
    // A loud tone turns quiet as Release goes from 400 ms to 0.1 ms: the follower falls to the quiet
    // level within a millisecond, so the quiet tone is pushed down by Effect -20 (at 400 ms it would
    // still be detected as loud and pass at -50 dBFS).
    { "Release", {{"Effect", -20}, {"Attack", 1}, {"Release", 9}, {"Tone", 3}}, {"Release", 1},
      500.0, -6, -50, -6, -50 - 21.5 },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (Formats, Automation,
                          ::testing::Combine (::testing::Values (BuiltFormat::vst3, BuiltFormat::lv2,
                                                                 BuiltFormat::clap),
                                              ::testing::ValuesIn (automationCases)),
                          [] (const auto& instance) {
                              return std::string (nameOf (std::get<0> (instance.param))) + "_" +
                                     std::get<1> (instance.param).name;
                          });

INSTANTIATE_TEST_SUITE_P (Formats, FirstBlock,
                          ::testing::Values (BuiltFormat::vst3, BuiltFormat::lv2, BuiltFormat::clap),
                          [] (const auto& instance) { return std::string (nameOf (instance.param)); });
