#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Running peak and RMS per channel over everything it has been shown.
class LevelMeter
{
public:
    explicit LevelMeter (int numChannels);

    void add (const juce::AudioBuffer<float>& block, int numChannels, int numSamples);

    // One line: "L peak -3.1 dBFS, RMS -18.0 dBFS; R ...".
    juce::String describe() const;

private:
    struct Channel
    {
        float peak = 0.0f;
        double sumOfSquares = 0.0;
    };

    std::vector<Channel> channels;
    juce::int64 numSamplesSeen = 0;
};
