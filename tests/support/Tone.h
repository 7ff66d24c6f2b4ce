#pragma once

// Test tones for tests that hand audio to a plug-in, a program or the engine.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Writes amplitude * sin(2 pi (f t + startCycles)) into dest[0..numSamples), t counted in samples from
// firstSample.
inline void writeSine (float* dest, int numSamples, double frequency, double amplitude, double sampleRate,
                       long firstSample = 0, double startCycles = 0.0)
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    for (int i = 0; i < numSamples; ++i)
        dest[i] = (float) (amplitude *
                           std::sin (twoPi * frequency * (double) (firstSample + i) / sampleRate + twoPi * startCycles));
}

// The same sine of this amplitude on every channel.
inline juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double frequency, double amplitude,
                                          double sampleRate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        writeSine (buffer.getWritePointer (channel), numSamples, frequency, amplitude, sampleRate);
    return buffer;
}

// A sine at a level in dBFS, the same on every channel, starting at `phase` (in cycles) and leaving
// `phase` where the tone ends, so that consecutive calls continue one tone.
inline juce::AudioBuffer<float> makeTone (int numChannels, int numSamples, double frequency, double levelDb,
                                          double sampleRate, double& phase)
{
    juce::AudioBuffer<float> tone (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        writeSine (tone.getWritePointer (channel), numSamples, frequency, std::pow (10.0, levelDb / 20.0),
                   sampleRate, 0, phase);
    phase += frequency * numSamples / sampleRate;
    return tone;
}

inline juce::AudioBuffer<float> makeTone (int numChannels, int numSamples, double frequency, double levelDb,
                                          double sampleRate)
{
    double phase = 0.0;
    return makeTone (numChannels, numSamples, frequency, levelDb, sampleRate, phase);
}
