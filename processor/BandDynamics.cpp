#include "BandDynamics.h"
#include "CpuFeatures.h"
#include "ParameterSpecs.h"

#include <cmath>

namespace
{
// Follower time constants by Attack and Release index, from the parameters' minimum up.
using TimeTable = std::array<double, 9>;
constexpr TimeTable attackTimesMs{0.1, 0.3, 1.0, 3.0, 10.0, 20.0, 40.0, 60.0, 80.0};
constexpr TimeTable releaseTimesMs{0.1, 1.0, 10.0, 20.0, 40.0, 60.0, 100.0, 200.0, 400.0};

constexpr int minTimeIndex = (int) parameterSpecs::attack.minimum;
constexpr int maxTimeIndex = (int) parameterSpecs::attack.maximum;
static_assert (parameterSpecs::release.minimum == minTimeIndex &&
               parameterSpecs::release.maximum == maxTimeIndex);
static_assert (maxTimeIndex - minTimeIndex + 1 == std::tuple_size_v<TimeTable>);

constexpr double silentDb = -100.0;

// Fraction of the way to a new peak that the follower covers per sample: time constant timeMs.
double followerCoefficient (const TimeTable& timesMs, int index, double sampleRate)
{
    const auto clamped = juce::jlimit (minTimeIndex, maxTimeIndex, index);
    const auto timeMs = timesMs[(size_t) (clamped - minTimeIndex)];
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

// The gain curve of one band at a detected level: 1 from the upper threshold up, a straight line in dB
// down to the full target at the lower threshold, the target down to the floor, expansion below it.
double gainFor (const kernels::GainCurve& curve, float levelDb, int band) noexcept
{
    const auto b = (size_t) band;
    const auto level = (double) levelDb;

    if (level >= curve.upperThresholdDb[b])
        return 1.0;

    if (level <= curve.floorThresholdDb[b])
        return singlePrecisionGain ((
            float) ((level - curve.floorThresholdDb[b]) * (curve.floorRatio[b] - 1.0) + curve.bandGainDb[b]));

    if (level <= curve.lowerThresholdDb[b])
        return singlePrecisionGain ((float) curve.bandGainDb[b]);

    const auto share = (float) ((level - curve.upperThresholdDb[b]) /
                                (curve.lowerThresholdDb[b] - curve.upperThresholdDb[b]));
    const auto gainDb = share * curve.bandGainDb[b];
    return gainDb > silentDb ? std::pow (10.0, gainDb * 0.05) : 0.0;
}
} // namespace

namespace kernels
{
void dynamicsStraightforward (const GainCurve& curve, BandEnvelope* envelopes, float* const* bands,
                              int numChannels, int numSamples)
{
    for (int lane = 0; lane < numChannels * numBands; ++lane)
    {
        auto& envelope = envelopes[lane];
        auto* samples = bands[lane];
        const auto band = lane % numBands;
        auto level = envelope.level;

        for (int i = 0; i < numSamples; ++i)
        {
            // The level includes the sample it gains: follow, then detect, then apply.
            const auto magnitude = std::abs ((double) samples[i]);
            const auto coefficient =
                magnitude > level ? envelope.attackCoefficient : envelope.releaseCoefficient;
            level = level + (magnitude - level) * coefficient;

            samples[i] = (float) ((double) samples[i] * gainFor (curve, detectedLevelDb (level), band));
        }

        envelope.level = level;
    }
}

DynamicsKernel fastestDynamics()
{
    return cpuHasAvx2AndFma() ? &dynamicsAvx2 : &dynamicsStraightforward;
}
} // namespace kernels

void BandDynamics::prepareDynamics (float sampleRate)
{
    upperThresholdDb = {-10.0, -10.0, -10.0, -10.0};
    lowerThresholdDb = {-40.0, -43.0, -46.0, -49.0};
    floorThresholdDb = {-80.0, -80.0, -80.0, -80.0};
    floorRatio = {2.0, 2.0, 2.0, 2.0};
    setBandGains (parameterSpecs::effect.defaultValue, (int) parameterSpecs::tone.defaultValue);

    setAttack ((int) parameterSpecs::attack.defaultValue, sampleRate);
    setRelease ((int) parameterSpecs::release.defaultValue, sampleRate);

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
