#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Four-band Linkwitz-Riley tree: a split at the middle frequency, then the low split on the lower
// branch and the high split on the upper one. Each branch gets an all-pass at the split it skipped,
// so the four bands sum back to the input with a flat magnitude.
class Crossover
{
public:
    static constexpr int numBands = 4;
    static constexpr int maxChannels = 2;

    // Sizes the band buffers for blocks up to maxBlockSize so that such blocks never allocate.
    void reserveBlockSize (int maxBlockSize);

    void designFilters (double lowSplitHz, double middleSplitHz, double highSplitHz, double sampleRate);
    void resetFilters();
    void resetFilters (int channel);

    // Fills bandBuffers[c] (channel = band) from channel c of block, for its first one or two channels.
    void splitBands (const juce::AudioBuffer<float>& block);

    std::array<juce::AudioBuffer<float>, maxChannels> bandBuffers;

private:
    using FilterPair = std::array<juce::IIRFilter, maxChannels>;

    // One branch of the tree: the middle split and the other branch's all-pass, copied into the upper
    // band, then split at the branch's own frequency.
    struct Branch
    {
        juce::IIRFilter& entryA;
        juce::IIRFilter& entryB;
        juce::IIRFilter& phase;
        juce::IIRFilter& lowPassA;
        juce::IIRFilter& lowPassB;
        juce::IIRFilter& highPassA;
        juce::IIRFilter& highPassB;
    };

    void processChannel (const float* input, juce::AudioBuffer<float>& bands, int channel, int numSamples);
    static void splitBranch (const float* input, float* lowerBand, float* upperBand, int numSamples,
                             const Branch& branch);

    FilterPair lowPass150a, lowPass150b;
    FilterPair lowPass1500a, lowPass1500b;
    FilterPair lowPass6500a, lowPass6500b;
    FilterPair highPass150a, highPass150b;
    FilterPair highPass1500a, highPass1500b;
    FilterPair highPass6500a, highPass6500b;
    FilterPair allPass150;
    FilterPair allPass6500;
};
