/*
 * Gathers the highest absolute sample and the sum of squares block by block, and turns them into
 * dBFS text only on request.
 */
#include "LevelMeter.h"

#include <cmath>

LevelMeter::LevelMeter (int numChannels) : channels ((size_t) numChannels) {}

void LevelMeter::add (const juce::AudioBuffer<float>& block, int numChannels, int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = channels[(size_t) c];
        const auto* samples = block.getReadPointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            channel.peak = juce::jmax (channel.peak, std::abs (samples[i]));
            channel.sumOfSquares += (double) samples[i] * samples[i];
        }
    }

    // Counts frames once per block, not per channel, because each channel's mean is divided by
    // this number.
    numSamplesSeen += numSamples;
}

juce::String LevelMeter::describe() const
{
    const auto dbfs = [] (double gain)
    { return juce::String (juce::Decibels::gainToDecibels (gain, -150.0), 1); };
    const char* const names[] = {"L", "R"};

    juce::StringArray parts;

    for (size_t c = 0; c < channels.size(); ++c)
    {
        // With nothing seen the RMS is 0, which prints as the -150 dB floor.
        const auto rms =
            numSamplesSeen > 0 ? std::sqrt (channels[c].sumOfSquares / (double) numSamplesSeen) : 0.0;
        // Two names exist, so at most two channels can be described.
        const auto name = channels.size() == 1 ? juce::String ("mono") : juce::String (names[c]);
        parts.add (name + " peak " + dbfs (channels[c].peak) + " dBFS, RMS " + dbfs (rms) + " dBFS");
    }

    return parts.joinIntoString ("; ");
}
