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
    const auto run = [numSamples] (juce::IIRFilter& filter, float* samples)
    { filter.processSamples (samples, numSamples); };

    auto* band0 = bands.getWritePointer (0);
    auto* band1 = bands.getWritePointer (1);
    auto* band2 = bands.getWritePointer (2);
    auto* band3 = bands.getWritePointer (3);

    // Lower branch: below the middle split, with the high split's phase.
    juce::FloatVectorOperations::copy (band0, input, numSamples);
    run (lowPass1500a[c], band0);
    run (lowPass1500b[c], band0);
    run (allPass6500[c], band0);
    juce::FloatVectorOperations::copy (band1, band0, numSamples);
    run (lowPass150a[c], band0);
    run (lowPass150b[c], band0);
    run (highPass150a[c], band1);
    run (highPass150b[c], band1);

    // Upper branch: above the middle split, with the low split's phase.
    juce::FloatVectorOperations::copy (band2, input, numSamples);
    run (highPass1500a[c], band2);
    run (highPass1500b[c], band2);
    run (allPass150[c], band2);
    juce::FloatVectorOperations::copy (band3, band2, numSamples);
    run (lowPass6500a[c], band2);
    run (lowPass6500b[c], band2);
    run (highPass6500a[c], band3);
    run (highPass6500b[c], band3);
}
