/*
 * Turns table settings into per-sample follower coefficients and band gains, and hands them with
 * the audio to the selected kernel. Preparing puts every setting back to its default and empties
 * the followers, so other settings have to be applied after it. The envelopes carry each
 * follower's level from one block to the next.
 */
#include "BandDynamics.h"
#include "ParameterTable.h"
#include "TimeTables.h"

#include <cmath>

namespace
{
// Fraction of the way to a new peak that the follower covers per sample: time constant timeMs.
double followerCoefficient (const timeTables::Table& timesMs, int index, double sampleRate)
{
    // For example, 10 ms at 48 kHz is 480 samples, giving 1 - exp(-1/480), about 0.0021 of the
    // remaining distance per sample.
    return 1.0 - std::exp (-1.0 / (timeTables::timeMs (timesMs, index) / 1000.0 * sampleRate));
}
} // namespace

void BandDynamics::prepareDynamics (float sampleRate)
{
    upperThresholdDb = {-10.0, -10.0, -10.0, -10.0};
    lowerThresholdDb = {-40.0, -43.0, -46.0, -49.0};
    floorThresholdDb = {-80.0, -80.0, -80.0, -80.0};
    floorRatio = {2.0, 2.0, 2.0, 2.0};
    // Also marks the engine's copy of the curve stale, which covers the thresholds and ratios
    // written directly above.
    setBandGains (parameterTable::effect.defaultValue, (int) parameterTable::tone.defaultValue);

    setAttack ((int) parameterTable::attack.defaultValue, sampleRate);
    setRelease ((int) parameterTable::release.defaultValue, sampleRate);

    for (auto& channel : envelopes)
        for (auto& envelope : channel)
            envelope.level = 0.0;
}

void BandDynamics::setAttack (int index, double sampleRate)
{
    const auto coefficient = followerCoefficient (timeTables::attackMs, index, sampleRate);

    for (auto& channel : envelopes)
        for (auto& envelope : channel)
            envelope.attackCoefficient = coefficient;
}

void BandDynamics::setRelease (int index, double sampleRate)
{
    const auto coefficient = followerCoefficient (timeTables::releaseMs, index, sampleRate);

    for (auto& channel : envelopes)
        for (auto& envelope : channel)
            envelope.releaseCoefficient = coefficient;
}

void BandDynamics::setBandGains (float effectDb, int voicing)
{
    const auto effect = (double) effectDb;
    const auto tilt = product::voicings::voicingTilt (voicing);

    // Tilt pivots between the middle bands: effect 0 and tilt 1 give 3, -0.5, -1 and -3 dB.
    bandGainDb = {effect + 3.0 * tilt, (effect - 1.5) + tilt, effect - tilt, effect - 3.0 * tilt};
    engineCurve.stale = true;
}

void BandDynamics::processBands (std::array<juce::AudioBuffer<float>, maxChannels>& bandBuffers,
                                 int numChannels)
{
    const auto channels = juce::jmin (numChannels, maxChannels);
    // Flat layout the kernels index, channel by channel; entries of an absent channel stay null.
    float* bands[maxChannels * numBands]{};

    for (int channel = 0; channel < channels; ++channel)
        for (int band = 0; band < numBands; ++band)
            bands[channel * numBands + band] = bandBuffers[(size_t) channel].getWritePointer (band);

    // The first buffer's length serves both channels, and the kernel reaches the second channel's
    // envelopes by stepping numBands past the first's.
    kernel (gainCurve(), envelopes[0].data(), bands, channels, bandBuffers[0].getNumSamples());
}

unsigned BandDynamics::clearNonFiniteLevels (int numChannels)
{
    unsigned cleared = 0;

    // The count indexes envelopes unclamped, so it must not exceed maxChannels.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (auto& envelope : envelopes[(size_t) channel])
        {
            if (!std::isfinite (envelope.level))
            {
                envelope.level = 0.0;
                // Bad followers in both channels give 3.
                cleared |= 1u << channel;
            }
        }
    }

    return cleared;
}
