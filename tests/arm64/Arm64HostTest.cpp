// The aarch64 VST3 and LV2 loaded under qemu by the aarch64 probe (JUCE's hosting, built for aarch64), and
// compared with this build's modules driven through the same steps: the same sound within 1e-5 of full
// scale across the settings and rates, and project state that moves between the two unchanged.
#include <gtest/gtest.h>

#include "../support/AudioFiles.h"
#include "../support/ProjectBlock.h"
#include "Arm64Run.h"
#include "CrossHost.h"
#include "DemoSignal.h"

namespace
{
constexpr float tolerance = 1.0e-5f;

struct Format
{
    const char* name;
    const char* arm64Bundle;
    std::function<hosting::LoadedPlugin (double)> loadHere;
};

const Format vst3{"vst3", CORVALIS_ARM64_VST3, [] (double rate) {
                      return hosting::loadVst3 (juce::File (CORVALIS_BUILT_VST3), rate, crosshost::blockSize);
                  }};
const Format lv2{"lv2", CORVALIS_ARM64_LV2, [] (double rate) {
                     return hosting::loadLv2 (juce::File (CORVALIS_BUILT_LV2), CORVALIS_LV2_URI, rate,
                                              crosshost::blockSize);
                 }};

// Every tone at the Effect's ends and middle, and the followers' fastest and slowest speeds at both ends.
std::vector<hosting::NamedValues> settingsTable()
{
    std::vector<hosting::NamedValues> rows;
    for (int tone = 0; tone < 7; ++tone)
        for (const auto effect : {-20.0f, 0.0f, 20.0f})
            rows.push_back (
                {{"Effect", effect}, {"Attack", 5.0f}, {"Release", 5.0f}, {"Tone", (float) tone}});
    for (const auto effect : {-20.0f, 20.0f})
        for (const auto attack : {1.0f, 9.0f})
            for (const auto release : {1.0f, 9.0f})
                rows.push_back (
                    {{"Effect", effect}, {"Attack", attack}, {"Release", release}, {"Tone", 3.0f}});
    return rows;
}

juce::String rowText (const hosting::NamedValues& row)
{
    juce::StringArray pairs;
    for (const auto& [name, value] : row)
        pairs.add (name + "=" + juce::String (value));
    return pairs.joinIntoString (" ");
}

class Arm64Host : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeInput (double rate)
    {
        input = makeDemoSignal (rate, 1.0);
        const auto file = folder.getChildFile ("input.wav");
        EXPECT_TRUE (writeAudioFile (file, input, rate, 32));
        return file;
    }

    // This build's module, driven through the same steps as the probe drives the aarch64 one.
    crosshost::Rendered renderHere (const Format& format, const crosshost::Settings& settings)
    {
        auto rendered = crosshost::renderFresh (format.loadHere (settings.rate), settings, input);
        EXPECT_EQ (rendered.error, "");
        return rendered;
    }

    // A name of its own: CTest runs these tests in parallel processes.
    juce::File folder = juce::File::createTempFile ("corvalis-arm64");
    juce::AudioBuffer<float> input;
};

struct TableCase
{
    const Format* format;
    double rate;
};

std::ostream& operator<< (std::ostream& stream, const TableCase& c)
{
    return stream << c.format->name << " at " << c.rate << " Hz";
}

class Arm64Table : public Arm64Host, public ::testing::WithParamInterface<TableCase>
{
};
} // namespace

TEST_P (Arm64Table, SoundsLikeThisBuildWithinOneHundredThousandthAtEverySample)
{
    const auto [format, rate] = GetParam();
    const auto inputFile = writeInput (rate);
    const auto rows = settingsTable();

    juce::StringArray lines;
    for (const auto& row : rows)
        lines.add (rowText (row));
    const auto rowsFile = folder.getChildFile ("rows.txt");
    ASSERT_TRUE (rowsFile.replaceWithText (lines.joinIntoString ("\n")));

    const auto run =
        runArm64 ({CORVALIS_ARM64_PROBE, "table", format->name, format->arm64Bundle, juce::String (rate),
                   inputFile.getFullPathName(), rowsFile.getFullPathName(), folder.getFullPathName()});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    auto largest = 0.0f;
    std::vector<juce::AudioBuffer<float>> outputs;
    for (size_t row = 0; row < rows.size(); ++row)
    {
        crosshost::Settings settings;
        settings.parameters = rows[row];
        settings.rate = rate;
        outputs.push_back (renderHere (*format, settings).output);

        const auto arm64Output = readAudioFile (folder.getChildFile ("row-" + juce::String (row) + ".wav"));
        const auto difference = largestDifference (arm64Output, outputs.back());
        EXPECT_LE (difference, tolerance) << lines[(int) row];
        largest = std::max (largest, difference);
    }
    RecordProperty ("largest_difference", juce::String (largest, 9).toStdString());

    // The table reaches the sound: the Effect's ends differ, as do the tones.
    EXPECT_GT (largestDifference (outputs[0], outputs[2]), 0.01f);
    EXPECT_GT (largestDifference (outputs[2], outputs[5]), 0.001f);
}

INSTANTIATE_TEST_SUITE_P (FormatsAndRates, Arm64Table,
                          ::testing::Values (TableCase{&vst3, 44100.0}, TableCase{&vst3, 48000.0},
                                             TableCase{&lv2, 44100.0}, TableCase{&lv2, 48000.0}));

TEST_F (Arm64Host, StateSavedHereRestoresOnArm64AndBack)
{
    const auto inputFile = writeInput (crosshost::sampleRate);

    // A project with memory slots and the third slot active, as this build saves it.
    crosshost::Settings project;
    project.pluginBlock = projectBlock (
        {{"audioProcessingMemory", 2}, {"MEM_1_effectValue", 12.5}, {"MEM_0_eqMode", 1}}, {7.3, 2, 8, 5});
    const auto savedHere = renderHere (vst3, project).saved;
    ASSERT_FALSE (savedHere.isEmpty());
    const auto outputHere = renderHere (vst3, {savedHere, {}}).output;

    const auto stateIn = folder.getChildFile ("here.state"), stateOut = folder.getChildFile ("arm64.state"),
               outputFile = folder.getChildFile ("arm64.wav");
    ASSERT_TRUE (stateIn.replaceWithData (savedHere.getData(), savedHere.getSize()));
    const auto run = runArm64 ({CORVALIS_ARM64_PROBE, "render", "vst3", CORVALIS_ARM64_VST3,
                                inputFile.getFullPathName(), outputFile.getFullPathName(), "--state-in",
                                stateIn.getFullPathName(), "--state-out", stateOut.getFullPathName()});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    EXPECT_EQ (crosshost::reportedTexts (juce::JSON::parse (run.output)).joinIntoString (","),
               "Effect=7.3,Attack=2,Release=8,Tone=5,Bypass=Off");
    EXPECT_LE (largestDifference (readAudioFile (outputFile), outputHere), tolerance);

    juce::MemoryBlock savedOnArm64;
    ASSERT_TRUE (stateOut.loadFileAsData (savedOnArm64));
    // The same block holds the same parameters and memory slots.
    EXPECT_EQ (savedOnArm64, savedHere) << "the aarch64 module saved a different block than it was given";

    // And back: a state the aarch64 module saved from values of its own.
    const auto run2 =
        runArm64 ({CORVALIS_ARM64_PROBE, "render", "vst3", CORVALIS_ARM64_VST3, inputFile.getFullPathName(),
                   outputFile.getFullPathName(), "--set", "Effect=-6.5", "--set", "Attack=9", "--set",
                   "Release=2", "--set", "Tone=0", "--state-out", stateOut.getFullPathName()});
    ASSERT_EQ (run2.exitCode, 0) << run2.output;
    juce::MemoryBlock savedFromValues;
    ASSERT_TRUE (stateOut.loadFileAsData (savedFromValues));

    const auto restoredHere = renderHere (vst3, {savedFromValues, {}});
    EXPECT_EQ (restoredHere.texts.joinIntoString (","), "Effect=-6.5,Attack=9,Release=2,Tone=0,Bypass=Off");
    EXPECT_LE (largestDifference (readAudioFile (outputFile), restoredHere.output), tolerance);
    EXPECT_EQ (restoredHere.saved, savedFromValues) << "this build saved a different block than it was given";
}
