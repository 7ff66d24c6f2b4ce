#include "BandDynamics.h"
#include "ParameterTable.h"

#include <cmath>

namespace
{
// Follower time constants by Attack and Release index, from the parameters' minimum up.
using TimeTable = std::array<double, 9>;
constexpr TimeTable attackTimesMs{0.1, 0.3, 1.0, 3.0, 10.0, 20.0, 40.0, 60.0, 80.0};
constexpr TimeTable releaseTimesMs{0.1, 1.0, 10.0, 20.0, 40.0, 60.0, 100.0, 200.0, 400.0};

constexpr int minTimeIndex = (int) parameterTable::attack.minimum;
constexpr int maxTimeIndex = (int) parameterTable::attack.maximum;
static_assert (parameterTable::release.minimum == minTimeIndex &&
               parameterTable::release.maximum == maxTimeIndex);
static_assert (maxTimeIndex - minTimeIndex + 1 == std::tuple_size_v<TimeTable>);

// Fraction of the way to a new peak that the follower covers per sample: time constant timeMs.
double followerCoefficient (const TimeTable& timesMs, int index, double sampleRate)
{
    const auto clamped = juce::jlimit (minTimeIndex, maxTimeIndex, index);
    const auto timeMs = timesMs[(size_t) (clamped - minTimeIndex)];
    return 1.0 - std::exp (-1.0 / (timeMs / 1000.0 * sampleRate));
}

} // namespace

void BandDynamics::prepareDynamics (float sampleRate)
{
    upperThresholdDb = {-10.0, -10.0, -10.0, -10.0};
    lowerThresholdDb = {-40.0, -43.0, -46.0, -49.0};
    floorThresholdDb = {-80.0, -80.0, -80.0, -80.0};
    floorRatio = {2.0, 2.0, 2.0, 2.0};
    setBandGains (parameterTable::effect.defaultValue, (int) parameterTable::tone.defaultValue);

    setAttack ((int) parameterTable::attack.defaultValue, sampleRate);
    setRelease ((int) parameterTable::release.defaultValue, sampleRate);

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

void BandDynamics::processBands (std::array<juce::AudioBuffer<float>, maxChannels>& bandBuffers,
                                 int numChannels)
{
    const auto channels = juce::jmin (numChannels, maxChannels);
    float* bands[maxChannels * numBands]{};

    for (int channel = 0; channel < channels; ++channel)
        for (int band = 0; band < numBands; ++band)
            bands[channel * numBands + band] = bandBuffers[(size_t) channel].getWritePointer (band);

    const kernels::GainCurve curve{upperThresholdDb.data(), lowerThresholdDb.data(), floorThresholdDb.data(),
                                   floorRatio.data(), bandGainDb.data()};
    kernel (curve, envelopes[0].data(), bands, channels, bandBuffers[0].getNumSamples());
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
