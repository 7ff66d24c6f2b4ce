#include "Crossover.h"

#include <algorithm>

namespace
{
using Coefficients = juce::IIRCoefficients;

template <typename Stage>
void setSection (Stage& stage, int section, int lane, const Coefficients& coefficients)
{
    const auto* c = coefficients.coefficients;
    stage.b0[section][lane] = c[0];
    stage.b1[section][lane] = c[1];
    stage.b2[section][lane] = c[2];
    stage.a1[section][lane] = c[3];
    stage.a2[section][lane] = c[4];
}

template <typename Stage> void clearLanes (Stage& stage, int firstLane, int numLanes)
{
    for (auto& section : stage.v1)
        std::fill (section + firstLane, section + firstLane + numLanes, 0.0f);
    for (auto& section : stage.v2)
        std::fill (section + firstLane, section + firstLane + numLanes, 0.0f);
}
} // namespace

void Crossover::reserveBlockSize (int maxBlockSize)
{
    for (auto& bands : bandBuffers)
        bands.setSize (numBands, juce::jmax (1, maxBlockSize), false, false, true);
}

bool Crossover::canSplitAt (double splitHz, double sampleRate)
{
    return splitHz < highestSplitFraction * sampleRate;
}

void Crossover::designFilters (double lowSplitHz, double middleSplitHz, double highSplitHz, double sampleRate)
{
    // A split the rate cannot hold moves to the Nyquist frequency: its low-pass passes everything, its
    // high-pass nothing and its all-pass leaves the phase alone, so the band above it stays empty and the
    // bands still sum to the input.
    const Coefficients passAll (1.0, 0.0, 0.0, 1.0, 0.0, 0.0), passNothing (0.0, 0.0, 0.0, 1.0, 0.0, 0.0);
    const auto lowPass = [&] (double hz)
    { return canSplitAt (hz, sampleRate) ? Coefficients::makeLowPass (sampleRate, hz) : passAll; };
    const auto highPass = [&] (double hz)
    { return canSplitAt (hz, sampleRate) ? Coefficients::makeHighPass (sampleRate, hz) : passNothing; };
    const auto allPass = [&] (double hz)
    { return canSplitAt (hz, sampleRate) ? Coefficients::makeAllPass (sampleRate, hz) : passAll; };

    for (int channel = 0; channel < maxChannels; ++channel)
    {
        // Lower branch: below the middle split, with the high split's phase; upper: the mirror image.
        const Coefficients lower[] = {lowPass (middleSplitHz), lowPass (middleSplitHz),
                                      allPass (highSplitHz)};
        const Coefficients upper[] = {highPass (middleSplitHz), highPass (middleSplitHz),
                                      allPass (lowSplitHz)};

        for (int section = 0; section < 3; ++section)
        {
            setSection (branches, section, channel * 2, lower[section]);
            setSection (branches, section, channel * 2 + 1, upper[section]);
        }

        // Each band: two equal Butterworth sections, a fourth-order Linkwitz-Riley half.
        const Coefficients bands[] = {lowPass (lowSplitHz), highPass (lowSplitHz), lowPass (highSplitHz),
                                      highPass (highSplitHz)};

        for (int band = 0; band < numBands; ++band)
            for (int section = 0; section < 2; ++section)
                setSection (bandFilters, section, channel * numBands + band, bands[band]);
    }

    resetFilters();
}

void Crossover::resetFilters()
{
    for (int channel = 0; channel < maxChannels; ++channel)
        resetFilters (channel);
}

void Crossover::resetFilters (int channel)
{
    clearLanes (branches, channel * 2, 2);
    clearLanes (bandFilters, channel * numBands, numBands);
}

void Crossover::splitBands (const juce::AudioBuffer<float>& block)
{
    const auto numSamples = block.getNumSamples();

    // Keeps the allocation when the block shrinks, so only growth past the reserved size allocates.
    for (auto& bands : bandBuffers)
        bands.setSize (numBands, numSamples, false, false, true);

    const auto numChannels = juce::jmin (block.getNumChannels(), maxChannels);
    const float* inputs[maxChannels]{};
    float* bands[maxChannels * numBands]{};

    for (int channel = 0; channel < numChannels; ++channel)
    {
        inputs[channel] = block.getReadPointer (channel);
        for (int band = 0; band < numBands; ++band)
            bands[channel * numBands + band] = bandBuffers[(size_t) channel].getWritePointer (band);
    }

    kernel (branches, bandFilters, inputs, numChannels, bands, numSamples);
}
