// The straightforward dynamics kernel: the arithmetic of the band dynamics one lane and one sample at a
// time, in double precision with single-precision dB steps; it runs on every CPU.
#include "Kernels.h"

#include <cmath>

namespace
{
constexpr double silentDb = -100.0;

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
CurveLines curveLines (const GainCurve& c)
{
    CurveLines lines{};
    for (int b = 0; b < numBands; ++b)
    {
        lines.upperOctaves[b] = c.upperThresholdDb[b] * octavesPerDecibel;
        lines.lowerOctaves[b] = c.lowerThresholdDb[b] * octavesPerDecibel;
        lines.floorOctaves[b] = c.floorThresholdDb[b] * octavesPerDecibel;

        lines.rampSlope[b] = c.bandGainDb[b] / (c.lowerThresholdDb[b] - c.upperThresholdDb[b]);
        lines.rampOffset[b] = -c.upperThresholdDb[b] * lines.rampSlope[b] * octavesPerDecibel;
        lines.targetOffset[b] = c.bandGainDb[b] * octavesPerDecibel;
        lines.floorSlope[b] = c.floorRatio[b] - 1.0;
        lines.floorOffset[b] =
            (c.bandGainDb[b] - c.floorThresholdDb[b] * lines.floorSlope[b]) * octavesPerDecibel;
    }
    return lines;
}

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

} // namespace kernels
