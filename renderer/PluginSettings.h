#pragma once

#include "PluginHost.h"
#include "RenderOptions.h"

#include <map>
#include <optional>

// What every instance is set to before it plays a file: a DAW's preset, then the command line's values.
struct PluginSettings
{
    std::optional<juce::MemoryBlock> preset; // the contents of a .vstpreset
    hosting::NamedValues values;             // host values (0 to 1) by control name
};

struct ResolvedSettings
{
    std::optional<PluginSettings> settings;
    juce::String error; // one line, set when settings is empty
};

// Checks the command line's settings against the loaded plug-in: the controls, their ranges and the tones
// are the ones the plug-in reports to its host, and a preset must be one of its own.
ResolvedSettings resolveSettings (juce::AudioPluginInstance& plugin, const RenderOptions& options);

// Puts the instance into the settings from a fresh start, for a file of this many channels at this rate.
// Returns an error line, empty on success.
juce::String applySettings (juce::AudioPluginInstance& plugin, const PluginSettings& settings,
                            int numChannels, double sampleRate, int blockSize);

// The plug-in's settings as a .vstpreset file, as a DAW saves them (empty if it gives none), and such a file
// loaded (false if the plug-in did not take it). JUCE's VST3 host reads and writes the file itself; the
// CLAP's state is the VST3's block, which the file carries under the VST3's class ID.
juce::MemoryBlock presetOf (juce::AudioPluginInstance& plugin);
bool loadPreset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& preset);

// The controls as the plug-in shows them ("Effect" -> "7.5", "Tone" -> "Warm"), read back from the
// instance after it has played, so that a preset's values are the ones shown.
std::vector<std::pair<juce::String, juce::String>> describeControls (juce::AudioPluginInstance& plugin);

// Each control's range and default as the plug-in reports them, by control name ("Effect" ->
// "-20 to 20 (default 0)"), for the help.
std::map<juce::String, juce::String> controlRanges (juce::AudioPluginInstance& plugin);

// The tones by index: the Tone control's range as the plug-in reports it, named as on the editor's buttons.
juce::StringArray toneNames (juce::AudioPluginInstance& plugin);
