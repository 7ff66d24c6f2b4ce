// Corvalis in a real DAW, end to end: Ardour 7 scans the built VST3, then its Lua session tool records
// a generated signal on the dummy audio backend, inserts Corvalis with Effect and Tone set, saves,
// reopens, and Ardour's exporter renders the session. The export must be what corvalis-render makes of
// the recorded signal with the same settings. Ardour's configuration and caches live in a private home.
#include <gtest/gtest.h>

#include "PluginHost.h"

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int leadFrames = 48000; // the script places the recording one second into the session
const juce::String sessionName = "corvalis-session";

struct Run
{
    int exitCode = -1;
    juce::String output;
};

Run run (const juce::StringArray& command)
{
    Run result;
    juce::ChildProcess process;
    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (300000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

juce::AudioBuffer<float> readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        file.createOutputStream().release(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto largest = 0.0f;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return largest;
}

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

        const auto l = readAudio (left[0]), r = readAudio (right[0]);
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
    const auto scan = run (ardour ({CORVALIS_ARDOUR_VST3_SCANNER, "-f", bundle.getFullPathName()}));
    ASSERT_EQ (scan.exitCode, 0) << scan.output;

    // Effect +12 dB, Tone "Mellow" (1), three seconds of the generated signal.
    const auto script = run (ardour ({CORVALIS_ARDOUR_LUA, CORVALIS_ARDOUR_SCRIPT, session.getFullPathName(),
                                      sessionName, "12", "1", "3"}));
    ASSERT_TRUE (script.output.contains ("reopened plug-in: Corvalis")) << script.output;
    EXPECT_TRUE (script.output.contains ("reopened parameter 0: 0.800000")) << script.output;
    EXPECT_TRUE (script.output.contains ("reopened parameter 3: 0.166667")) << script.output;
    EXPECT_TRUE (script.output.contains ("reopened regions: 1")) << script.output;

    const auto exported = home.getChildFile ("exported.wav");
    const auto exporting =
        run (ardour ({CORVALIS_ARDOUR_EXPORT, "-b", "float", "-o", exported.getFullPathName(),
                      session.getFullPathName(), sessionName}));
    ASSERT_TRUE (exported.existsAsFile()) << exporting.output;

    const auto input = recordedInput();
    ASSERT_GT (input.getNumSamples(), leadFrames + (int) sampleRate) << script.output;
    const auto inputFile = home.getChildFile ("input.wav"), rendered = home.getChildFile ("rendered.wav");
    ASSERT_TRUE (writeFloatWav (inputFile, input));
    const auto render = run ({CORVALIS_RENDERER, "--effect", "12", "--tone", "Mellow", "-o",
                              rendered.getFullPathName(), inputFile.getFullPathName()});
    ASSERT_EQ (render.exitCode, 0) << render.output;

    const auto fromArdour = readAudio (exported), fromRenderer = readAudio (rendered);
    ASSERT_EQ (fromArdour.getNumChannels(), 2);
    ASSERT_EQ (fromArdour.getNumSamples(), fromRenderer.getNumSamples()) << script.output;
    ASSERT_EQ (fromArdour.getNumSamples(), input.getNumSamples()) << script.output;

    // Ardour's gain stages at unity leave only float rounding; the plug-in itself changed the sound.
    EXPECT_LE (largestDifference (fromArdour, fromRenderer), 1.0e-5f);
    EXPECT_GT (largestDifference (fromArdour, input), 0.1f);
}
