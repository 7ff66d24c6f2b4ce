#include "Crossover.h"

void Crossover::reserveBlockSize (int maxBlockSize)
{
    for (auto& bands : bandBuffers)
        bands.setSize (numBands, juce::jmax (1, maxBlockSize), false, false, true);
}

void Crossover::designFilters (double lowSplitHz, double middleSplitHz, double highSplitHz, double sampleRate)
{
    using Coefficients = juce::IIRCoefficients;
    const auto lowPass = [sampleRate] (double hz) { return Coefficients::makeLowPass (sampleRate, hz); };
    const auto highPass = [sampleRate] (double hz) { return Coefficients::makeHighPass (sampleRate, hz); };
    const auto allPass = [sampleRate] (double hz) { return Coefficients::makeAllPass (sampleRate, hz); };

    const auto assign = [] (FilterPair& pair, const Coefficients& coefficients)
    {
        for (auto& filter : pair)
            filter.setCoefficients (coefficients);
    };

    assign (lowPass150a, lowPass (lowSplitHz));
    assign (lowPass150b, lowPass (lowSplitHz));
    assign (lowPass1500a, lowPass (middleSplitHz));
    assign (lowPass1500b, lowPass (middleSplitHz));
    assign (lowPass6500a, lowPass (highSplitHz));
    assign (lowPass6500b, lowPass (highSplitHz));
    assign (highPass150a, highPass (lowSplitHz));
    assign (highPass150b, highPass (lowSplitHz));
    assign (highPass1500a, highPass (middleSplitHz));
    assign (highPass1500b, highPass (middleSplitHz));
    assign (highPass6500a, highPass (highSplitHz));
    assign (highPass6500b, highPass (highSplitHz));
    assign (allPass150, allPass (lowSplitHz));
    assign (allPass6500, allPass (highSplitHz));

    resetFilters();
}

void Crossover::resetFilters()
{
    for (int channel = 0; channel < maxChannels; ++channel)
        resetFilters (channel);
}

void Crossover::resetFilters (int channel)
{
    for (auto* pair : {&lowPass150a, &lowPass150b, &lowPass1500a, &lowPass1500b, &lowPass6500a, &lowPass6500b,
                       &highPass150a, &highPass150b, &highPass1500a, &highPass1500b, &highPass6500a,
                       &highPass6500b, &allPass150, &allPass6500})
        (*pair)[(size_t) channel].reset();
}

void Crossover::splitBands (const juce::AudioBuffer<float>& block)
{
    const auto numSamples = block.getNumSamples();

    // Keeps the allocation when the block shrinks, so only growth past the reserved size allocates.
    for (auto& bands : bandBuffers)
        bands.setSize (numBands, numSamples, false, false, true);

    const auto numChannels = juce::jmin (block.getNumChannels(), maxChannels);

    for (int channel = 0; channel < numChannels; ++channel)
        processChannel (block.getReadPointer (channel), bandBuffers[(size_t) channel], channel, numSamples);
}

void Crossover::processChannel (const float* input, juce::AudioBuffer<float>& bands, int channel,
                                int numSamples)
{
    const auto c = (size_t) channel;

    // Lower branch: below the middle split, with the high split's phase, then split at the low frequency.
    splitBranch (input, bands.getWritePointer (0), bands.getWritePointer (1), numSamples,
                 {lowPass1500a[c], lowPass1500b[c], allPass6500[c], lowPass150a[c], lowPass150b[c],
                  highPass150a[c], highPass150b[c]});

    // Upper branch: above the middle split, with the low split's phase, then split at the high frequency.
    splitBranch (input, bands.getWritePointer (2), bands.getWritePointer (3), numSamples,
                 {highPass1500a[c], highPass1500b[c], allPass150[c], lowPass6500a[c], lowPass6500b[c],
                  highPass6500a[c], highPass6500b[c]});
}

void Crossover::splitBranch (const float* input, float* lowerBand, float* upperBand, int numSamples,
                             const Branch& branch)
{
    const auto run = [numSamples] (juce::IIRFilter& filter, float* samples)
    { filter.processSamples (samples, numSamples); };

    juce::FloatVectorOperations::copy (lowerBand, input, numSamples);
    run (branch.entryA, lowerBand);
    run (branch.entryB, lowerBand);
    run (branch.phase, lowerBand);
    juce::FloatVectorOperations::copy (upperBand, lowerBand, numSamples);
    run (branch.lowPassA, lowerBand);
    run (branch.lowPassB, lowerBand);
    run (branch.highPassA, upperBand);
    run (branch.highPassB, upperBand);
}
