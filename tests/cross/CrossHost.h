#pragma once

#include "PluginHost.h"

// The steps that the probes (the Windows module under Wine, the aarch64 modules under qemu) and the tests
// of the native modules take identically, so that all are driven the same way and their results can be
// compared.
namespace crosshost
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Either a saved plug-in block to restore, or plain parameter values to set (when the block is empty).
struct Settings
{
    juce::MemoryBlock pluginBlock;
    hosting::NamedValues parameters;
    double rate = sampleRate;
};

// Applies the settings and prepares the plug-in for stereo playback. Returns what went wrong, if anything.
juce::String prepare (juce::AudioPluginInstance& plugin, const Settings& settings);

juce::AudioBuffer<float> renderInBlocks (juce::AudioPluginInstance& plugin,
                                         const juce::AudioBuffer<float>& input);

// What a freshly loaded plug-in did with the settings: its output of the input, the block it saved after
// playing and its parameters' texts ("Effect=7.3"); or what went wrong.
struct Rendered
{
    juce::AudioBuffer<float> output;
    juce::MemoryBlock saved;
    juce::StringArray texts;
    juce::String error;
};

Rendered renderFresh (hosting::LoadedPlugin loaded, const Settings& settings,
                      const juce::AudioBuffer<float>& input);

// Each parameter's text in a probe's render report ("Effect=7.3"), in the report's order.
juce::StringArray reportedTexts (const juce::var& report);

// The plug-in's own state block, as carried inside the host's saved state.
juce::MemoryBlock savePluginBlock (juce::AudioPluginInstance& plugin);
void restorePluginBlock (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block);
} // namespace crosshost
