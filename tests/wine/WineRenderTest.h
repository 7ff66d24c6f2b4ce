#pragma once

// The Wine tests that render with the probe: a folder of the test's own, the demo input written into it,
// and the probe's render of it through a Windows module.
#include <gtest/gtest.h>

#include "../support/AudioFiles.h"
#include "CrossHost.h"
#include "DemoSignal.h"
#include "WineRun.h"

// The probe's options that set these parameters.
inline juce::StringArray optionsOf (const hosting::NamedValues& values)
{
    juce::StringArray options;
    for (const auto& [name, value] : values)
        options.addArray ({"--set", name + "=" + juce::String (value)});
    return options;
}

class WineRenderTest : public ::testing::Test
{
protected:
    explicit WineRenderTest (juce::File windowsModule) : module (std::move (windowsModule)) {}

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        input = makeDemoSignal (crosshost::sampleRate, 2.0);
        ASSERT_TRUE (writeAudioFile (inputFile, input, crosshost::sampleRate, 32));
    }

    void TearDown() override { folder.deleteRecursively(); }

    ProbeRun renderOnWindows (const juce::StringArray& options, juce::AudioBuffer<float>& output)
    {
        juce::StringArray arguments{"render", windowsPath (module), windowsPath (inputFile),
                                    windowsPath (outputFile)};
        arguments.addArray (options);
        auto run = runProbe (arguments);
        output = readAudioFile (outputFile);
        return run;
    }

    const juce::File module;
    // A name of its own: CTest runs these tests in parallel processes.
    juce::File folder = juce::File::createTempFile ("corvalis-wine");
    juce::File inputFile = folder.getChildFile ("input.wav");
    juce::File outputFile = folder.getChildFile ("windows-output.wav");
    juce::AudioBuffer<float> input;
};
