#pragma once

#include "Kernels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Four-band Linkwitz-Riley tree: a split at the middle frequency, then the low split on the lower
// branch and the high split on the upper one. Each branch gets an all-pass at the split it skipped,
// so the four bands sum back to the input with a flat magnitude. The sections use the framework
// IIRFilter's arithmetic, held as lanes so that one vector instruction runs every stream at once.
class Crossover
{
public:
    static constexpr int numBands = kernels::numBands;
    static constexpr int maxChannels = kernels::maxChannels;

    // Sizes the band buffers for blocks up to maxBlockSize so that such blocks never allocate.
    void reserveBlockSize (int maxBlockSize);

    void designFilters (double lowSplitHz, double middleSplitHz, double highSplitHz, double sampleRate);
    void resetFilters();
    void resetFilters (int channel);

    // Fills bandBuffers[c] (channel = band) from channel c of block, for its first one or two channels.
    void splitBands (const juce::AudioBuffer<float>& block);

    std::array<juce::AudioBuffer<float>, maxChannels> bandBuffers;

    // Which kernel runs the filters; tests compare them.
    kernels::SplitKernel kernel = kernels::fastestSplit();

    // The filters themselves, for a kernel that runs the whole engine in one pass.
    kernels::BranchStage& branchStage() { return branches; }
    kernels::BandStage& bandStage() { return bandFilters; }

private:
    // Splits are designed only below this fraction of the sample rate: nearer the Nyquist frequency the
    // sections' poles crowd towards -1 and single-precision filters can turn unstable. With the splits at
    // 150, 1500 and 6500 Hz every rate from 14.45 kHz up has all four bands.
    static constexpr double highestSplitFraction = 0.45;
    static bool canSplitAt (double splitHz, double sampleRate);

    kernels::BranchStage branches;
    kernels::BandStage bandFilters;
};
