#pragma once

#include "PluginHost.h"

#include <cmath>

// Prepares a hosted Corvalis with Effect +20 (fast attack, slow release) and plays one block of a quiet
// 500 Hz tone (band 1) at -50 dBFS: the Natural voicing lifts it by 18.5 dB once the follower has
// caught up, within that first block already. Returns the level of the block's second half in dBFS.
inline float firstBlockLevelOfALiftedQuietTone (juce::AudioPluginInstance& plugin, double sampleRate,
                                                int blockSize)
{
    hosting::prepareWithParameters (plugin, {{"Effect", 20.0f}, {"Attack", 1.0f}, {"Release", 9.0f}},
                                    sampleRate, blockSize);

    const auto amplitude = juce::Decibels::decibelsToGain (-50.0f);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
        for (int c = 0; c < 2; ++c)
            block.setSample (c, i,
                             amplitude * std::sin (juce::MathConstants<float>::twoPi * 500.0f * (float) i /
                                                   (float) sampleRate));

    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);
    return juce::Decibels::gainToDecibels (block.getMagnitude (0, blockSize / 2, blockSize / 2));
}
