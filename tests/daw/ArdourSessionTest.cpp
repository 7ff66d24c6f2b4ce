// Corvalis in a real DAW, end to end: Ardour 7 scans the built VST3, then its Lua session tool records
// a generated signal on the dummy audio backend, inserts Corvalis with Effect and Tone set, saves,
// reopens, and Ardour's exporter renders the session. The export must be what corvalis-render makes of
// the recorded signal with the same settings. Ardour's configuration and caches live in a private home.
#include <gtest/gtest.h>

#include "../support/AudioFiles.h"
#include "../support/ProgramRun.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int leadFrames = 48000; // the script places the recording one second into the session
const juce::String sessionName = "corvalis-session";

class ArdourSession : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (home.createDirectory()); }
    void TearDown() override { home.deleteRecursively(); }

    // Ardour's tools with their libraries, and with the private home for configuration and caches.
    juce::StringArray ardour (const juce::StringArray& command) const
    {
        juce::StringArray line{"/usr/bin/env", "HOME=" + home.getFullPathName(),
                               "XDG_CONFIG_HOME=" + home.getChildFile ("config").getFullPathName(),
                               "XDG_CACHE_HOME=" + home.getChildFile ("cache").getFullPathName(),
                               "LD_LIBRARY_PATH=" CORVALIS_ARDOUR_LIBRARIES};
        line.addArray (command);
        return line;
    }

    // A copy of the built bundle where Ardour looks for VST3 plug-ins. Ardour takes a scan as current
    // only when the cache is newer than the bundle to the sub-second, and its scanner stamps the cache
    // in whole seconds: the copy gets a whole-second time in the past.
    juce::File installBundle() const
    {
        const auto bundle = home.getChildFile (".vst3/Corvalis.vst3");
        juce::File (CORVALIS_BUILT_VST3).copyDirectoryTo (bundle);
        const auto stamp = juce::Time ((juce::Time::currentTimeMillis() / 1000 - 60) * 1000);
        for (const auto& entry : bundle.findChildFiles (juce::File::findFilesAndDirectories, true))
            entry.setLastModificationTime (stamp);
        bundle.setLastModificationTime (stamp);
        return bundle;
    }

    // The recorded stereo signal after the session's one second of silence, as the plug-in meets it.
    juce::AudioBuffer<float> recordedInput() const
    {
        const auto left = session.findChildFiles (juce::File::findFiles, true, "*%L.wav");
        const auto right = session.findChildFiles (juce::File::findFiles, true, "*%R.wav");
        if (left.size() != 1 || right.size() != 1)
            return {};

        const auto l = readAudioFile (left[0]), r = readAudioFile (right[0]);
        if (l.getNumSamples() == 0 || l.getNumSamples() != r.getNumSamples())
            return {};

        juce::AudioBuffer<float> input (2, leadFrames + l.getNumSamples());
        input.clear();
        input.copyFrom (0, leadFrames, l, 0, 0, l.getNumSamples());
        input.copyFrom (1, leadFrames, r, 0, 0, r.getNumSamples());
        return input;
    }

    juce::File home = juce::File::createTempFile ("corvalis-ardour");
    juce::File session = home.getChildFile (sessionName);
};
} // namespace

TEST_F (ArdourSession, ExportsWhatTheRendererMakesOfTheRecordingAfterSavingAndReopening)
{
    const auto bundle = installBundle();
    const auto scan = runProgram (ardour ({CORVALIS_ARDOUR_VST3_SCANNER, "-f", bundle.getFullPathName()}));
    ASSERT_EQ (scan.exitCode, 0) << scan.output;

    // Effect +12 dB, Tone "Mellow" (1), three seconds of the generated signal.
    const auto script = runProgram (ardour ({CORVALIS_ARDOUR_LUA, CORVALIS_ARDOUR_SCRIPT,
                                             session.getFullPathName(), sessionName, "12", "1", "3"}));
    ASSERT_TRUE (script.output.contains ("reopened plug-in: Corvalis")) << script.output;
    EXPECT_TRUE (script.output.contains ("reopened parameter 0: 0.800000")) << script.output;
    EXPECT_TRUE (script.output.contains ("reopened parameter 3: 0.166667")) << script.output;
    EXPECT_TRUE (script.output.contains ("reopened regions: 1")) << script.output;

    const auto exported = home.getChildFile ("exported.wav");
    const auto exporting =
        runProgram (ardour ({CORVALIS_ARDOUR_EXPORT, "-b", "float", "-o", exported.getFullPathName(),
                             session.getFullPathName(), sessionName}));
    ASSERT_TRUE (exported.existsAsFile()) << exporting.output;

    const auto input = recordedInput();
    ASSERT_GT (input.getNumSamples(), leadFrames + (int) sampleRate) << script.output;
    const auto inputFile = home.getChildFile ("input.wav"), rendered = home.getChildFile ("rendered.wav");
    ASSERT_TRUE (writeFloatWav (inputFile, input, sampleRate));
    const auto render = runProgram ({CORVALIS_RENDERER, "--effect", "12", "--tone", "Mellow", "-o",
                                     rendered.getFullPathName(), inputFile.getFullPathName()});
    ASSERT_EQ (render.exitCode, 0) << render.output;

    const auto fromArdour = readAudioFile (exported), fromRenderer = readAudioFile (rendered);
    ASSERT_EQ (fromArdour.getNumChannels(), 2);
    ASSERT_EQ (fromArdour.getNumSamples(), fromRenderer.getNumSamples()) << script.output;
    ASSERT_EQ (fromArdour.getNumSamples(), input.getNumSamples()) << script.output;

    // Ardour's path around the plug-in leaves differences of up to about 4e-5 on some recordings of the
    // generator (1e-7 on most), so the match is to -80 dBFS; the plug-in itself changed the sound.
    EXPECT_LE (largestDifference (fromArdour, fromRenderer), 1.0e-4f);
    EXPECT_GT (largestDifference (fromArdour, input), 0.1f);
}
