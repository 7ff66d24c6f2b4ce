#pragma once

// Test tones for tests that hand audio to a plug-in or a program.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// A sine at a level in dBFS, the same on every channel, starting at `phase` (in cycles) and leaving
// `phase` where the tone ends, so that consecutive calls continue one tone.
inline juce::AudioBuffer<float> makeTone (int numChannels, int numSamples, double frequency, double levelDb,
                                          double sampleRate, double& phase)
{
    juce::AudioBuffer<float> tone (numChannels, numSamples);
    const auto amplitude = std::pow (10.0, levelDb / 20.0);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto sample = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * phase));
        for (int channel = 0; channel < numChannels; ++channel)
            tone.setSample (channel, i, sample);
        phase += frequency / sampleRate;
    }
    return tone;
}

inline juce::AudioBuffer<float> makeTone (int numChannels, int numSamples, double frequency, double levelDb,
                                          double sampleRate)
{
    double phase = 0.0;
    return makeTone (numChannels, numSamples, frequency, levelDb, sampleRate, phase);
}
