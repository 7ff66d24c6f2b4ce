// The renderer's true-peak meter against libebur128's own true peak, on the same samples: it must give the
// same value to the last bit, for signals whose peaks come early, late and between samples, at the rates
// that oversample 4x, 2x and not at all, fed in blocks of any length.
#include "TruePeak.h"
#include "DemoSignal.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <random>

namespace
{
// libebur128's measurement of the whole signal, fed in one call per block.
double libebur128TruePeak (const juce::AudioBuffer<float>& audio, double rate, int blockSize, int channel)
{
    const auto channels = audio.getNumChannels();
    auto* state = ebur128_init ((unsigned int) channels, (unsigned long) rate, EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto frames = std::min (blockSize, audio.getNumSamples() - start);
        interleaved.resize ((size_t) (frames * channels));
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                interleaved[(size_t) (i * channels + c)] = audio.getSample (c, start + i);
        ebur128_add_frames_float (state, interleaved.data(), (size_t) frames);
    }
    double peak = 0.0;
    ebur128_true_peak (state, (unsigned int) channel, &peak);
    ebur128_destroy (&state);
    return peak;
}

// The meter's true peak as the renderer reports it: the interpolated peak, or the samples' where larger.
double meterTruePeak (const juce::AudioBuffer<float>& audio, double rate, int blockSize, int channel)
{
    TruePeakMeter meter (audio.getNumChannels(), rate);
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto frames = std::min (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getNumChannels(), frames);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            block.copyFrom (c, 0, audio, c, start, frames);
        meter.add (block, frames);
    }
    return std::max (meter.peak (channel), (double) audio.getMagnitude (channel, 0, audio.getNumSamples()));
}

juce::AudioBuffer<float> noiseSwellingTo (float level, int frames, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    juce::AudioBuffer<float> audio (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, uniform (random) * level * (float) i / (float) frames);
    return audio;
}

// Near-full-scale sine whose crests fall between samples, quiet for its first second, so the peak comes late.
juce::AudioBuffer<float> lateOffPeakSine (double rate)
{
    juce::AudioBuffer<float> audio (2, (int) rate * 2);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto level = i < (int) rate ? 0.01 : 0.9;
        const auto value =
            (float) (level * std::sin (2.0 * juce::MathConstants<double>::pi * 11025.3 * i / rate + 0.7));
        audio.setSample (0, i, value);
        audio.setSample (1, i, -0.5f * value);
    }
    return audio;
}
} // namespace

TEST (TruePeak, IsLibebur128sValueToTheLastBit)
{
    struct Case
    {
        const char* name;
        double rate;
        juce::AudioBuffer<float> audio;
    };
    const Case cases[] = {
        {"demo at 48 kHz", 48000.0, makeDemoSignal (48000.0, 6.0)},
        {"demo at 44.1 kHz", 44100.0, makeDemoSignal (44100.0, 6.0)},
        {"demo at 96 kHz (2x)", 96000.0, makeDemoSignal (96000.0, 3.0)},
        {"demo at 192 kHz (the samples)", 192000.0, makeDemoSignal (192000.0, 2.0)},
        {"swelling noise", 48000.0, noiseSwellingTo (0.99f, 96000, 1)},
        {"late sine between samples", 48000.0, lateOffPeakSine (48000.0)},
        {"late sine at 88.2 kHz", 88200.0, lateOffPeakSine (88200.0)},
    };

    for (const auto& c : cases)
        for (const auto blockSize : {1, 13, 512, 4800})
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_EQ (meterTruePeak (c.audio, c.rate, blockSize, channel),
                           libebur128TruePeak (c.audio, c.rate, blockSize, channel))
                    << c.name << ", blocks of " << blockSize << ", channel " << channel;
}
