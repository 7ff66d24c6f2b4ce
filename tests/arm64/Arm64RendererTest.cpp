// The aarch64 corvalis-render under qemu, as a user on an ARM machine runs it: a folder with a WAV and a
// FLAC file rendered with the aarch64 VST3, and with the aarch64 CLAP through our CLAP host, and a FLAC
// written, each output and the report against this build's renderer with this build's plug-in.
#include <gtest/gtest.h>

#include "../support/AudioFiles.h"
#include "Arm64Run.h"
#include "DemoSignal.h"

namespace
{
// The rendered files' names, statuses and levels, by input name.
std::map<juce::String, juce::var> entriesByInput (const juce::var& report)
{
    std::map<juce::String, juce::var> entries;
    if (const auto* files = report["files"].getArray())
        for (const auto& entry : *files)
            entries[juce::File (entry["input"].toString()).getFileName()] = entry;
    return entries;
}

// A plug-in of the aarch64 build and the same plug-in of this build.
struct BuiltPair
{
    const char* format;
    const char* arm64;
    const char* here;
};

void PrintTo (const BuiltPair& plugins, std::ostream* stream)
{
    *stream << plugins.format;
}

class Arm64Renderer : public ::testing::TestWithParam<BuiltPair>
{
};
} // namespace

TEST_P (Arm64Renderer, RendersAWavAndAFlacAndReportsThemAsThisBuildDoes)
{
    const auto& plugins = GetParam();
    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.getChildFile ("in").createDirectory());
    ASSERT_TRUE (
        writeAudioFile (folder.getChildFile ("in/stereo.wav"), makeDemoSignal (48000.0, 3.0), 48000.0, 24));
    auto mono = makeDemoSignal (44100.0, 2.0);
    mono.setSize (1, mono.getNumSamples(), true);
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in/mono.flac"), mono, 44100.0, 24));

    const auto render = [&] (const juce::String& name, const juce::StringArray& program, const char* bundle)
    {
        juce::StringArray command (program);
        command.addArray ({"--plugin", bundle, "--effect", "12", "--tone", "2", "--attack", "3",
                           "--no-dither", "--output-dir", folder.getChildFile (name).getFullPathName(),
                           "--report", folder.getChildFile (name + ".json").getFullPathName(),
                           folder.getChildFile ("in").getFullPathName()});
        return name == "arm64" ? runArm64 (command) : runProgram (command);
    };

    const auto arm64 = render ("arm64", {CORVALIS_ARM64_RENDERER}, plugins.arm64);
    ASSERT_EQ (arm64.exitCode, 0) << arm64.output;
    EXPECT_TRUE (arm64.output.contains (plugins.arm64)) << arm64.output;
    const auto here = render ("here", {CORVALIS_RENDERER}, plugins.here);
    ASSERT_EQ (here.exitCode, 0) << here.output;

    for (const auto* name : {"stereo.wav", "mono.wav"})
    {
        const auto fromArm64 = readAudioFile (folder.getChildFile ("arm64").getChildFile (name));
        const auto fromHere = readAudioFile (folder.getChildFile ("here").getChildFile (name));
        ASSERT_GT (fromHere.getNumSamples(), 0) << name;
        // The outputs are 32-bit float WAV: the modules' difference, unrounded.
        EXPECT_LE (largestDifference (fromArm64, fromHere), 1.0e-5f) << name;
    }

    // FLAC written there too (24-bit, undithered: within a step of 2^-23 of the float output).
    const auto flac = folder.getChildFile ("stereo.flac");
    const auto toFlac =
        runArm64 ({CORVALIS_ARM64_RENDERER, "--plugin", plugins.arm64, "--effect", "12", "--tone", "2",
                   "--attack", "3", "--no-dither", "-o", flac.getFullPathName(),
                   folder.getChildFile ("in/stereo.wav").getFullPathName()});
    ASSERT_EQ (toFlac.exitCode, 0) << toFlac.output;
    EXPECT_LE (
        largestDifference (readAudioFile (flac), readAudioFile (folder.getChildFile ("here/stereo.wav"))),
        1.0e-5f + 1.0f / 8388608.0f);

    auto reportHere = entriesByInput (juce::JSON::parse (folder.getChildFile ("here.json")));
    const auto reportArm64 = entriesByInput (juce::JSON::parse (folder.getChildFile ("arm64.json")));
    ASSERT_EQ (reportArm64.size(), 2u) << folder.getChildFile ("arm64.json").loadFileAsString();
    for (const auto& [input, entry] : reportArm64)
    {
        const auto& expected = reportHere[input];
        EXPECT_EQ (entry["status"].toString(), "rendered") << input;
        EXPECT_EQ ((int) entry["framesRendered"], (int) expected["framesRendered"]) << input;
        for (const auto* side : {"inputLevels", "outputLevels"})
            for (const auto* measure :
                 {"integratedLufs", "loudnessRangeLu", "truePeakDbtp", "samplePeakDbfs"})
                EXPECT_NEAR ((double) entry[side][measure], (double) expected[side][measure], 0.01)
                    << input << " " << side << " " << measure;
    }
}

INSTANTIATE_TEST_SUITE_P (Plugins, Arm64Renderer,
                          ::testing::Values (BuiltPair{"Vst3", CORVALIS_ARM64_VST3, CORVALIS_BUILT_VST3},
                                             BuiltPair{"Clap", CORVALIS_ARM64_CLAP, CORVALIS_BUILT_CLAP}),
                          [] (const auto& info) { return std::string (info.param.format); });
