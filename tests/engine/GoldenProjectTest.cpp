// Projects saved by Corvalis 1.0.2 (the files in projects/, written by its getStateInformation) must open
// in every later version with the same controls, memory slots and sound. A change that breaks them breaks
// users' sessions: mend the change, never the files.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace corvalis::test
{
namespace
{
struct GoldenProject
{
    const char* file;
    float effect;
    int attack, release, tone;
    int currentSlot;
    std::array<MemorySlot, 3> slots;
    // A quiet 487 Hz tone (band 1) at -50 dBFS comes out at -50 dBFS plus Effect plus the voicing's
    // band-1 offset.
    double quietToneDb;
};

void PrintTo (const GoldenProject& project, std::ostream* stream)
{
    *stream << project.file;
}

class GoldenProjects : public ::testing::TestWithParam<GoldenProject>
{
};

TEST_P (GoldenProjects, OpenWithTheirControlsSlotsAndSound)
{
    const auto& project = GetParam();
    juce::MemoryBlock block;
    ASSERT_TRUE (juce::File (CORVALIS_GOLDEN_PROJECTS).getChildFile (project.file).loadFileAsData (block));

    PluginProcessor processor;
    processor.setStateInformation (block.getData(), (int) block.getSize());

    const auto value = [&] (const char* id) { return parameterValue (processor, id); };
    EXPECT_NEAR (value (parameterTable::effect.id), project.effect, 1.0e-4);
    EXPECT_EQ (value (parameterTable::attack.id), (float) project.attack);
    EXPECT_EQ (value (parameterTable::release.id), (float) project.release);
    EXPECT_EQ (value (parameterTable::tone.id), (float) project.tone);

    EXPECT_EQ (processor.currentMemorySlot, project.currentSlot);
    for (size_t slot = 0; slot < 3; ++slot)
    {
        const auto& restored = processor.memorySlots[slot];
        const auto& expected = project.slots[slot];
        EXPECT_NEAR (restored.effectValue, expected.effectValue, 1.0e-4) << "slot " << slot;
        EXPECT_EQ (restored.attackValue, expected.attackValue) << "slot " << slot;
        EXPECT_EQ (restored.releaseValue, expected.releaseValue) << "slot " << slot;
        EXPECT_EQ (restored.eqMode, expected.eqMode) << "slot " << slot;
    }

    constexpr double rate = 48000.0;
    processor.setRateAndBufferSizeDetails (rate, 512);
    processor.prepareToPlay (rate, 512);
    auto audio = makeSine (2, (int) rate, 487.0, dbToGain (-50.0), rate);
    processInBlocks (processor, audio, {512});

    const auto settled = audio.getNumSamples() / 4;
    EXPECT_NEAR (gainToDb (audio.getMagnitude (0, audio.getNumSamples() - settled, settled)),
                 project.quietToneDb, 0.3);
}

constexpr std::array<MemorySlot, 3> defaultSlots{};
constexpr std::array<MemorySlot, 3> extremeSlots{MemorySlot{0.0f, 5, 5, 3}, MemorySlot{-20.0f, 1, 9, 0},
                                                 MemorySlot{20.0f, 1, 9, 6}};

// clang-format off
INSTANTIATE_TEST_SUITE_P (Saved, GoldenProjects, ::testing::Values (
    GoldenProject{ "defaults.corvalis-state", 0.0f, 5, 5, 3, 0, defaultSlots, -50.0 - 1.5 },
    GoldenProject{ "everything-set.corvalis-state", 7.3f, 2, 8, 5, 2,
                   {MemorySlot{-4.5f, 2, 8, 1}, MemorySlot{12.5f, 9, 1, 6}, MemorySlot{7.3f, 2, 8, 5}},
                   -50.0 + 7.3 - 2.5 },
    GoldenProject{ "effect-lowest.corvalis-state", -20.0f, 1, 9, 0, 1, extremeSlots, -50.0 - 20.0 },
    GoldenProject{ "effect-highest.corvalis-state", 20.0f, 1, 9, 6, 2, extremeSlots, -50.0 + 20.0 - 3.0 }),
    [] (const auto& instance) { return juce::File (instance.param.file).getFileNameWithoutExtension().replaceCharacter ('-', '_').toStdString(); });
// clang-format on
} // namespace
} // namespace corvalis::test
