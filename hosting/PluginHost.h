#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

// Loading and driving a built plug-in the way a DAW does, for console programs (renderer, tests).
// Call everything here on the thread that holds the JUCE message manager.
namespace hosting
{
struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

LoadedPlugin loadVst3 (const juce::File& bundle, double sampleRate, int blockSize);
// A .clap through our CLAP host (ClapPluginInstance.h); the instances of one file share its module.
LoadedPlugin loadClap (const juce::File& file, double sampleRate, int blockSize);
// A .clap as a CLAP, anything else as a VST3 bundle.
LoadedPlugin loadPlugin (const juce::File& file, double sampleRate, int blockSize);
#if JUCE_PLUGINHOST_LV2
LoadedPlugin loadLv2 (const juce::File& bundle, const juce::String& uri, double sampleRate, int blockSize);
// An LV2 plug-in installed where LV2 hosts look (~/.lv2, /usr/lib/lv2, /usr/local/lib/lv2), by its URI.
LoadedPlugin loadInstalledLv2 (const juce::String& uri, double sampleRate, int blockSize);
#endif

// A hosted parameter by the name the plug-in gives it; nullptr if there is none.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& name);

// Runs this thread's message loop for a while, so that queued messages and timers are delivered.
void runMessageLoop (int milliseconds);

using NamedValues = std::vector<std::pair<juce::String, float>>;

// Prepares the plug-in for playback from a fresh state and sets parameters by name to plain values (dB,
// indices); they reach the plug-in with the first block, as automation does. Returns the names it could
// not find.
juce::StringArray prepareWithParameters (juce::AudioPluginInstance& plugin, const NamedValues& values,
                                         double sampleRate, int blockSize);

// The same with the values as the host sees them (0 to 1), for a program that prepares many instances:
// mapping a plain value takes JUCE's VST3 host a trip through the message thread.
juce::StringArray prepareWithNormalisedValues (juce::AudioPluginInstance& plugin, const NamedValues& values,
                                               double sampleRate, int blockSize);

// A plain value (dB, index) as the host value of a hosted parameter, mapped into its range by the plug-in
// itself; setPlainValue sets it, plainValue reads it back. A step with a name (the LV2's and the CLAP's
// Tone show the tones' names) is its index.
float normalisedValue (const juce::AudioProcessorParameter& parameter, float plainValue);
void setPlainValue (juce::AudioProcessorParameter& parameter, float plainValue);
float plainValue (const juce::AudioProcessorParameter& parameter);
// The plain value that a host value (0 to 1) of the parameter stands for.
float plainValueAt (const juce::AudioProcessorParameter& parameter, float hostValue);

// Runs the input through the plug-in in consecutive blocks and returns the output.
juce::AudioBuffer<float> renderInBlocks (juce::AudioPluginInstance& plugin,
                                         const juce::AudioBuffer<float>& input, int blockSize);

// JUCE's VST3 host keeps the plug-in's own state block as base64 inside its own XML: the block out of
// a saved host state, and a host state that carries a block, as a project hands it back.
juce::MemoryBlock vst3PluginBlock (const juce::MemoryBlock& hostState);
juce::MemoryBlock vst3HostState (const juce::MemoryBlock& pluginBlock);

// A VST3 instance's state as a .vstpreset file, as a DAW saves it, and such a file loaded as a DAW loads
// it (JUCE's host checks the class ID and hands the states to the plug-in); false if it did not load.
juce::MemoryBlock vst3Preset (juce::AudioPluginInstance& plugin);
bool loadVst3Preset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& preset);
} // namespace hosting
