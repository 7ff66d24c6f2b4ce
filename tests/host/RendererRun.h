#pragma once

// corvalis-render run as a user runs it, in a folder of its own per test.
#include <gtest/gtest.h>

#include "../support/AudioFiles.h"
#include "../support/ProgramRun.h"
#include "../support/Tone.h"

#include <juce_audio_formats/juce_audio_formats.h>

constexpr int bothStreams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr;

inline ProgramRun runRenderer (const juce::StringArray& arguments, int streams = bothStreams)
{
    juce::StringArray command{CORVALIS_RENDERER};
    command.addArray (arguments);
    return runProgram (command, streams, 120000);
}

// The audio in the format the file's extension names (WAV, AIFF, FLAC), at the given bit depth.
inline void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                        int bits = 24, const juce::StringPairArray& metadata = {})
{
    ASSERT_TRUE (writeAudioFile (file, audio, sampleRate, bits, metadata)) << file.getFullPathName();
}

inline juce::var readJson (const juce::File& file)
{
    return juce::JSON::parse (file);
}

inline juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// The files below the folder, as paths relative to it, sorted; links are not followed.
inline juce::StringArray relativeFilesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& found :
         folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        names.add (found.getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

// The lines of a program's output that report an error.
inline juce::StringArray errorLines (const ProgramRun& run)
{
    juce::StringArray lines;
    lines.addLines (run.output);
    lines.removeEmptyStrings();
    juce::StringArray errors;
    for (const auto& line : lines)
        if (line.startsWith ("corvalis-render:"))
            errors.add (line);
    return errors;
}

class Renderer : public ::testing::Test
{
protected:
    juce::TemporaryFile folder;

    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }
};
