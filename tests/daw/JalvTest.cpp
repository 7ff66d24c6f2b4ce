// Corvalis in jalv 1.6.6, LV2's reference host, on a JACK server of the test's own (the dummy driver): a
// 700 Hz tone at -50 dBFS from JACK's metronome goes through the plug-in, commands typed at jalv's console
// set Effect and load a factory preset (with no list of presets asked for first), and what JACK records of
// the plug-in's output holds the tone at the level the renderer gives it with the same settings.
#include <gtest/gtest.h>

#include "../support/AudioFiles.h"
#include "../support/ProgramRun.h"
#include "../support/ProgramSession.h"
#include "../support/Tone.h"
#include "../support/WaitUntil.h"

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double toneHz = 700.0;
constexpr double toneDb = -50.0;

double peakDb (const juce::AudioBuffer<float>& audio, int channel, int start)
{
    return juce::Decibels::gainToDecibels (audio.getMagnitude (channel, start, audio.getNumSamples() - start),
                                           -200.0f);
}

class Jalv : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (home.createDirectory());
        ASSERT_TRUE (
            juce::File (CORVALIS_BUILT_LV2).copyDirectoryTo (home.getChildFile (".lv2/Corvalis.lv2")));
        jackd = std::make_unique<ProgramSession> (
            withJack ({"jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"}));
        ASSERT_TRUE (waitUntil ([this] { return runProgram (withJack ({"jack_lsp"})).exitCode == 0; }, 10000))
            << "the JACK server did not start";
        // 30 beats a minute, each a 1.9 s tone with 1 % ramps: the plug-in hears a steady tone but for a
        // short pause every two seconds.
        metronome = std::make_unique<ProgramSession> (
            withJack ({"jack_metro", "-n", "tone", "-b", "30", "-D", "1900", "-a", "1", "-d", "1", "-f",
                       juce::String (toneHz), "-A", juce::String (juce::Decibels::decibelsToGain (toneDb))}));
        jalv =
            std::make_unique<ProgramSession> (withJack ({"jalv", "-x", "-n", "corvalis", CORVALIS_LV2_URI}));
        ASSERT_TRUE (waitUntil (
            [this]
            {
                const auto ports = runProgram (withJack ({"jack_lsp"})).output;
                return ports.contains ("corvalis:audio_in_2") && ports.contains ("tone:");
            },
            10000))
            << "jalv or the metronome did not come up";
        for (const auto* input : {"corvalis:audio_in_1", "corvalis:audio_in_2"})
            ASSERT_EQ (runProgram (withJack ({"jack_connect", "tone:30_bpm", input})).exitCode, 0);
    }

    // The server last, and asked to end rather than killed: JACK's registry of running servers is shared
    // by everyone on the machine, and holds few.
    void TearDown() override
    {
        for (auto* program : {&jalv, &metronome, &jackd})
            if (*program != nullptr)
                (*program)->terminate (5000);
        home.deleteRecursively();
    }

    // A command with the test's JACK server and home.
    juce::StringArray withJack (const juce::StringArray& command) const
    {
        juce::StringArray line{"/usr/bin/env", "JACK_DEFAULT_SERVER=" + server, "JACK_NO_AUDIO_RESERVATION=1",
                               "HOME=" + home.getFullPathName()};
        line.addArray (command);
        return line;
    }

    // Two seconds of the tone and of the plug-in's left output, as JACK records them.
    juce::AudioBuffer<float> record (const juce::String& name)
    {
        const auto file = home.getChildFile (name);
        const auto run = runProgram (withJack ({"jack_rec", "-f", file.getFullPathName(), "-d", "2", "-b",
                                                "32", "tone:30_bpm", "corvalis:audio_out_1"}));
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return readAudioFile (file);
    }

    // What the renderer makes of the same tone, held for four seconds, and the level it ends at.
    double renderedDb (const juce::StringArray& settings)
    {
        const auto input = home.getChildFile ("tone.wav"), output = home.getChildFile ("rendered.wav");
        EXPECT_TRUE (writeAudioFile (
            input,
            makeSine (2, 4 * (int) sampleRate, toneHz, juce::Decibels::decibelsToGain (toneDb), sampleRate),
            sampleRate, 32));
        juce::StringArray command{CORVALIS_RENDERER,        "--overwrite",          "--no-loudness", "-o",
                                  output.getFullPathName(), input.getFullPathName()};
        command.addArray (settings);
        const auto run = runProgram (command);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return peakDb (readAudioFile (output), 0, 3 * (int) sampleRate);
    }

    void type (const juce::String& line)
    {
        ASSERT_TRUE (jalv->writeLine (line));
        // jalv applies a command with its next cycles; the followers settle in well under a second.
        juce::Thread::sleep (1000);
    }

    juce::File home = juce::File::createTempFile ("corvalis-jalv");
    juce::String server = "corvalis-test-" + juce::String (getpid());
    std::unique_ptr<ProgramSession> jackd, metronome, jalv;
};
} // namespace

TEST_F (Jalv, ConsoleCommandsSetEffectAndLoadAPresetAsTheRendererPlaysThem)
{
    const struct
    {
        const char* command;
        juce::StringArray settings;
    } steps[] = {
        {"set effect 12", {"--effect", "12"}},
        {"preset " CORVALIS_LV2_URI ":preset:dialogue-lift", {"--preset", "Dialogue Lift"}},
        {"set effect -20", {"--preset", "Dialogue Lift", "--effect", "-20"}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.command);
        type (step.command);
        const auto recorded = record ("recorded.wav");
        ASSERT_EQ (recorded.getNumChannels(), 2);
        ASSERT_GT (recorded.getNumSamples(), (int) sampleRate);
        EXPECT_NEAR (peakDb (recorded, 0, 0), toneDb, 0.1) << "the tone";
        EXPECT_NEAR (peakDb (recorded, 1, 0), renderedDb (step.settings), 0.2) << "the plug-in's output";
    }
}
