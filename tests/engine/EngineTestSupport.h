#pragma once

// Signals, measurements and processor set-up shared by the engine tests.

#include "ProductFacts.h"
#include "SineFit.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorParameters.h"
#include "support/Tone.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace corvalis::test
{
inline constexpr double pi = juce::MathConstants<double>::pi;

// The rate the engine tests play at where the rate is not what they are about.
inline constexpr double testRate = 48000.0;

// Tone indices, in the order of the Tone parameter.
inline constexpr int subsonic = 0, mellow = 1, warm = 2, natural = 3, bright = 4, sizzle = 5, sharp = 6;

// Split frequencies of the product's band layout.
inline constexpr auto splitHz = product::splitHz;

inline double dbToGain (double db)
{
    return std::pow (10.0, db / 20.0);
}

inline double gainToDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

// Something music-like: a tone in each band, each swelling and fading over 70 dB at its own rate, over a
// little noise, so every band keeps passing through all regions of the gain curve.
inline juce::AudioBuffer<float> makeProgramme (int numChannels, int numSamples, double sampleRate,
                                               int seed = 1)
{
    constexpr std::array<double, 4> frequencies{55.0, 440.0, 2500.0, 9000.0};
    constexpr std::array<double, 4> peaks{0.3, 0.2, 0.1, 0.05};
    constexpr std::array<double, 4> swellHz{0.7, 1.1, 1.7, 2.3};

    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / sampleRate;
            auto sample = 0.003 * (2.0 * random.nextDouble() - 1.0);

            for (size_t k = 0; k < frequencies.size(); ++k)
            {
                const auto swellDb =
                    -35.0 + 35.0 * std::sin (2.0 * pi * swellHz[k] * t + channel + (double) k);
                sample += peaks[k] * dbToGain (swellDb) * std::sin (2.0 * pi * frequencies[k] * t);
            }

            samples[i] = (float) sample;
        }
    }

    return buffer;
}

// Magnitude of a fourth-order Linkwitz-Riley low-pass (two Butterworth sections, bilinear with the
// cutoff pre-warped) at `frequency`; the matching high-pass is 1 minus this, and the two are in phase.
// A split at or above 0.45 of the sample rate does not exist: everything stays below it.
inline double linkwitzRileyLowPass (double frequency, double cutoff, double sampleRate)
{
    if (cutoff >= 0.45 * sampleRate)
        return 1.0;

    const auto ratio = std::tan (pi * frequency / sampleRate) / std::tan (pi * cutoff / sampleRate);
    return 1.0 / (1.0 + std::pow (ratio, 4.0));
}

// Share of a sine's amplitude that lands in each band. All four bands are in phase, so the shares add up
// to 1.
inline std::array<double, 4> bandWeights (double frequency, double sampleRate)
{
    const auto low = linkwitzRileyLowPass (frequency, splitHz[0], sampleRate);
    const auto middle = linkwitzRileyLowPass (frequency, splitHz[1], sampleRate);
    const auto high = linkwitzRileyLowPass (frequency, splitHz[2], sampleRate);
    return {middle * low, middle * (1.0 - low), (1.0 - middle) * high, (1.0 - middle) * (1.0 - high)};
}

//==============================================================================
// What the product promises for a steady sine, from its band layout and gain curve.

// Frequencies well inside each band, chosen off any simple ratio of the sample rates so that over many
// cycles the samples hit every phase of the waveform and the peak follower sees the true peak.
inline constexpr std::array<double, 4> toneHz{41.0, 487.0, 3109.0, 13297.0};

inline constexpr std::array<double, 4> lowerThresholdDb{-40.0, -43.0, -46.0, -49.0};

// Offsets (dB) that each voicing adds to the Effect value in bands 0..3.
inline constexpr std::array<std::array<double, 4>, 7> voicingOffsetsDb{{
    {+4.5, 0.0, -1.5, -4.5},  // Subsonic
    {+3.0, -0.5, -1.0, -3.0}, // Mellow
    {+1.5, -1.0, -0.5, -1.5}, // Warm
    {0.0, -1.5, 0.0, 0.0},    // Natural
    {-1.5, -2.0, +0.5, +1.5}, // Bright
    {-3.0, -2.5, +1.0, +3.0}, // Sizzle
    {-4.5, -3.0, +1.5, +4.5}, // Sharp
}};

// The static gain curve of one band: 0 dB from -10 dBFS up, a straight line in dB down to the full target at
// the band's lower threshold, the target down to -80 dBFS, and 1:2 expansion below that. The detector
// reads nothing below -100 dBFS.
inline double curveGainDb (int band, double levelDb, double targetDb)
{
    levelDb = std::max (levelDb, -100.0);

    if (levelDb >= -10.0)
        return 0.0;

    if (levelDb <= -80.0)
        return targetDb + (levelDb + 80.0);

    const auto lower = lowerThresholdDb[(size_t) band];
    return levelDb <= lower ? targetDb : targetDb * (levelDb + 10.0) / (lower + 10.0);
}

// Output/input gain (dB) for a steady sine whose own band sits at bandLevelDb (peak) and gets
// bandGainDb. The sine's small share in the neighbouring bands gets those bands' gains; the bands are
// in phase, so the shares add up linearly.
inline double expectedToneGainDb (double frequency, double sampleRate, int band, double bandLevelDb,
                                  double bandGainDb, double effectDb, int tone)
{
    const auto weights = bandWeights (frequency, sampleRate);
    const auto own = weights[(size_t) band];
    auto gain = own * dbToGain (bandGainDb);

    for (int other = 0; other < 4; ++other)
    {
        if (other == band)
            continue;

        const auto share = weights[(size_t) other];
        const auto target = effectDb + voicingOffsetsDb[(size_t) tone][(size_t) other];
        gain += share * dbToGain (curveGainDb (other, bandLevelDb + gainToDb (share / own), target));
    }

    return gainToDb (gain);
}

// Input amplitude that puts a sine's share in its own band at bandLevelDb.
inline double toneAmplitudeForBandLevel (double frequency, double sampleRate, int band, double bandLevelDb)
{
    return dbToGain (bandLevelDb) / bandWeights (frequency, sampleRate)[(size_t) band];
}

//==============================================================================
struct EngineSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    float effect = 0.0f;
    int attack = 5;
    int release = 5;
    int tone = 3;
    bool mono = false;
};

inline std::unique_ptr<PluginProcessor> makePreparedProcessor (const EngineSettings& settings = {})
{
    auto processor = std::make_unique<PluginProcessor>();

    if (settings.mono)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        processor->setBusesLayout (layout);
    }

    setParameter (*processor, parameterTable::effect.id, settings.effect);
    setParameter (*processor, parameterTable::attack.id, (float) settings.attack);
    setParameter (*processor, parameterTable::release.id, (float) settings.release);
    setParameter (*processor, parameterTable::tone.id, (float) settings.tone);

    processor->setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    processor->prepareToPlay (settings.sampleRate, settings.blockSize);
    return processor;
}

// Runs `audio` through the processor in place, in consecutive blocks whose lengths cycle through blockSizes;
// beforeBlock, if given, is called with each block's index before it is processed (to move parameters
// between blocks, as automation does).
inline void processInBlocks (PluginProcessor& processor, juce::AudioBuffer<float>& audio,
                             const std::vector<int>& blockSizes,
                             const std::function<void (int block)>& beforeBlock = {})
{
    juce::MidiBuffer midi;
    size_t next = 0;

    for (int start = 0; start < audio.getNumSamples();)
    {
        if (beforeBlock)
            beforeBlock ((int) next);
        const auto length = std::min (blockSizes[next++ % blockSizes.size()], audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                        length);
        processor.processBlock (block, midi);
        start += length;
    }
}

inline void processInBlocks (PluginProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize,
                             const std::function<void (int block)>& beforeBlock = {})
{
    processInBlocks (processor, audio, std::vector<int>{blockSize}, beforeBlock);
}

inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (!std::equal (a.getReadPointer (channel), a.getReadPointer (channel) + a.getNumSamples(),
                         b.getReadPointer (channel),
                         [] (float x, float y) { return std::memcmp (&x, &y, sizeof (float)) == 0; }))
            return false;

    return true;
}

// Plays a sine of the given amplitude in each channel, fading in over 50 ms, so no onset click lingers in
// the slow followers, and returns each channel's output/input gain (dB) over the last quarter second.
inline std::vector<double> measureSteadyToneGainDb (PluginProcessor& processor, double frequency,
                                                    const std::vector<double>& amplitudes,
                                                    double seconds = 0.6)
{
    const auto sampleRate = processor.getSampleRate();
    const auto numSamples = (int) (seconds * sampleRate);
    const auto fadeSamples = (int) (0.05 * sampleRate);
    const auto window = (int) (0.25 * sampleRate);

    juce::AudioBuffer<float> audio ((int) amplitudes.size(), numSamples);

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        auto* samples = audio.getWritePointer (channel);
        writeSine (samples, numSamples, frequency, amplitudes[(size_t) channel], sampleRate);

        for (int i = 0; i < fadeSamples; ++i)
            samples[i] *= (float) (0.5 - 0.5 * std::cos (pi * i / fadeSamples));
    }

    processInBlocks (processor, audio, 512);

    std::vector<double> gains;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto out = sineAmplitude (audio.getReadPointer (channel, numSamples - window), window,
                                        frequency, sampleRate);
        gains.push_back (gainToDb (out / amplitudes[(size_t) channel]));
    }

    return gains;
}
} // namespace corvalis::test
