#pragma once

#include "Kernels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Per band and channel: a peak follower driving a fixed gain curve that moves quiet material toward the
// band's target gain, leaves material at or above the upper threshold alone, and expands below a floor.
class BandDynamics
{
public:
    static constexpr int numBands = kernels::numBands;
    static constexpr int maxChannels = kernels::maxChannels;

    void prepareDynamics (float sampleRate);
    void setAttack (int index, double sampleRate);
    void setRelease (int index, double sampleRate);
    void setBandGains (float effectDb, int voicing);

    // The gain curve's constants as the kernels take them (inline: every block of the one-pass engines
    // passes it).
    kernels::GainCurve gainCurve() const
    {
        return {upperThresholdDb.data(), lowerThresholdDb.data(), floorThresholdDb.data(), floorRatio.data(),
                bandGainDb.data()};
    }

    // Applies the band gains in place to the first numChannels band buffers (channel = band).
    void processBands (std::array<juce::AudioBuffer<float>, maxChannels>& bandBuffers, int numChannels);

    // Non-finite input leaves a follower at NaN or infinity, which would hold its band at the floor
    // gain for good. Zeroes such followers of the first numChannels channels, as the one-pass engines do
    // it; gives the channels that had one (bit c for channel c).
    unsigned clearNonFiniteLevels (int numChannels);

    using PerBand = std::array<double, numBands>;

    PerBand upperThresholdDb{};
    PerBand lowerThresholdDb{};
    PerBand bandGainDb{};
    PerBand floorThresholdDb{};
    PerBand floorRatio{};
    std::array<std::array<BandEnvelope, numBands>, maxChannels> envelopes{};
    // The one-pass engines' copy of the curve, marked stale whenever the curve changes.
    kernels::EngineCurve engineCurve;

    // Which kernel follows and applies the gains; tests compare them.
    kernels::DynamicsKernel kernel = kernels::fastestDynamics();
};
