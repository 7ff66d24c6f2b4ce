#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>

// Audio to render, read front to back. Only audio that is really in the file is read: a file cut short
// (a header declaring more than the file holds) yields what is there, and `truncated` says so afterwards.
class InputAudio
{
public:
    struct Opened
    {
        std::unique_ptr<InputAudio> audio;
        juce::String error; // one line, set when audio is empty
    };

    // A mono or stereo (or any channel count; the caller decides) WAV, AIFF or FLAC file.
    static Opened open (const juce::File& file);
    // The built-in demo signal.
    static std::unique_ptr<InputAudio> demo();

    virtual ~InputAudio() = default;

    // Reads up to numFrames into the start of the block's channels; fewer (0 at the end) when the audio ends.
    int read (juce::AudioBuffer<float>& block, int numFrames);

    // After reading to the end: the file held fewer frames than its header declared.
    bool truncated() const { return framesRead < framesDeclared; }

    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 framesDeclared = 0;
    juce::int64 framesRead = 0;
    juce::String formatName;        // "WAV", "AIFF", "FLAC", or "demo"
    juce::StringPairArray metadata; // the framework's view of the file's chunks (BWF, INFO, ...)

protected:
    virtual int readFrames (juce::AudioBuffer<float>& block, int numFrames) = 0;
};
