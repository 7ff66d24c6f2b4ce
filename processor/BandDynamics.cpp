#include "BandDynamics.h"
#include "Voicings.h"

#include <cmath>

namespace
{
constexpr std::array<double, 9> attackTimesMs{0.1, 0.3, 1.0, 3.0, 10.0, 20.0, 40.0, 60.0, 80.0};
constexpr std::array<double, 9> releaseTimesMs{0.1, 1.0, 10.0, 20.0, 40.0, 60.0, 100.0, 200.0, 400.0};

constexpr int defaultTimeIndex = 5;
constexpr double silentDb = -100.0;

// Fraction of the way to a new peak that the follower covers per sample: time constant timeMs.
double followerCoefficient (const std::array<double, 9>& timesMs, int index, double sampleRate)
{
    const auto clamped = juce::jlimit (BandDynamics::minTimeIndex, BandDynamics::maxTimeIndex, index);
    const auto timeMs = timesMs[(size_t) (clamped - BandDynamics::minTimeIndex)];
    return 1.0 - std::exp (-1.0 / (timeMs / 1000.0 * sampleRate));
}

// The follower's level in dBFS, from its single-precision value, never below -100.
float detectedLevelDb (double level) noexcept
{
    const auto magnitude = (float) level;

    if (!(magnitude > 0.0f))
        return (float) silentDb;

    const auto db = 20.0f * std::log10 (magnitude);
    return db < (float) silentDb ? (float) silentDb : db;
}

double singlePrecisionGain (float gainDb) noexcept
{
    return gainDb > (float) silentDb ? (double) std::pow (10.0f, gainDb * 0.05f) : 0.0;
}
} // namespace

void BandDynamics::prepareDynamics (float sampleRate)
{
    upperThresholdDb = {-10.0, -10.0, -10.0, -10.0};
    lowerThresholdDb = {-40.0, -43.0, -46.0, -49.0};
    floorThresholdDb = {-80.0, -80.0, -80.0, -80.0};
    floorRatio = {2.0, 2.0, 2.0, 2.0};
    setBandGains (0.0f, voicings::natural);

    setAttack (defaultTimeIndex, sampleRate);
    setRelease (defaultTimeIndex, sampleRate);

    for (auto& channel : envelopes)
        for (auto& envelope : channel)
            envelope.level = 0.0;
}

void BandDynamics::setAttack (int index, double sampleRate)
{
    const auto coefficient = followerCoefficient (attackTimesMs, index, sampleRate);

    for (auto& channel : envelopes)
        for (auto& envelope : channel)
            envelope.attackCoefficient = coefficient;
}

void BandDynamics::setRelease (int index, double sampleRate)
{
    const auto coefficient = followerCoefficient (releaseTimesMs, index, sampleRate);

    for (auto& channel : envelopes)
        for (auto& envelope : channel)
            envelope.releaseCoefficient = coefficient;
}

void BandDynamics::setBandGains (float effectDb, int voicing)
{
    const auto effect = (double) effectDb;
    const auto tilt = voicings::voicingTilt (voicing);

    bandGainDb = {effect + 3.0 * tilt, (effect - 1.5) + tilt, effect - tilt, effect - 3.0 * tilt};
}

double BandDynamics::gainFor (float levelDb, int band) const noexcept
{
    const auto b = (size_t) band;
    const auto level = (double) levelDb;

    if (level >= upperThresholdDb[b])
        return 1.0;

    if (level <= floorThresholdDb[b])
        return singlePrecisionGain (
            (float) ((level - floorThresholdDb[b]) * (floorRatio[b] - 1.0) + bandGainDb[b]));

    if (level <= lowerThresholdDb[b])
        return singlePrecisionGain ((float) bandGainDb[b]);

    // On the ramp: a straight line in dB from the full target at the lower threshold to 0 dB at the upper.
    const auto share = (float) ((level - upperThresholdDb[b]) / (lowerThresholdDb[b] - upperThresholdDb[b]));
    const auto gainDb = share * bandGainDb[b];
    return gainDb > silentDb ? std::pow (10.0, gainDb * 0.05) : 0.0;
}

void BandDynamics::processBands (std::array<juce::AudioBuffer<float>, maxChannels>& bandBuffers,
                                 int numChannels)
{
    for (int channel = 0; channel < juce::jmin (numChannels, maxChannels); ++channel)
    {
        auto& bands = bandBuffers[(size_t) channel];
        const auto numSamples = bands.getNumSamples();

        for (int band = 0; band < numBands; ++band)
        {
            auto& envelope = envelopes[(size_t) channel][(size_t) band];
            auto* samples = bands.getWritePointer (band);
            auto level = envelope.level;

            for (int i = 0; i < numSamples; ++i)
            {
                const auto magnitude = std::abs ((double) samples[i]);
                const auto coefficient =
                    magnitude > level ? envelope.attackCoefficient : envelope.releaseCoefficient;
                level = level + (magnitude - level) * coefficient;

                samples[i] = (float) ((double) samples[i] * gainFor (detectedLevelDb (level), band));
            }

            envelope.level = level;
        }
    }
}

bool BandDynamics::clearNonFiniteLevels (int channel)
{
    auto cleared = false;

    for (auto& envelope : envelopes[(size_t) channel])
    {
        if (!std::isfinite (envelope.level))
        {
            envelope.level = 0.0;
            cleared = true;
        }
    }

    return cleared;
}
