#pragma once

#include "CrossHost.h"

#include <functional>

// The probes' render command, shared by the Windows probe (under Wine) and the aarch64 probe (under qemu):
//
//   render INPUT.wav OUTPUT.wav [--rate HZ] [--state-in FILE] [--state-out FILE] [--set NAME=VALUE]...
//
// A fresh plug-in gets the settings (a saved state block, else the values), renders the input at the rate
// (48 kHz unless given) to a 32-bit float WAV and, when asked, saves its state block. The report holds
// each parameter's text and the number of samples.
namespace crosshost
{
using Loader = std::function<hosting::LoadedPlugin (double sampleRate)>;

juce::var renderCommand (const Loader& load, const juce::StringArray& args, juce::String& error);

juce::var renderFile (const Loader& load, const Settings& settings, const juce::File& input,
                      const juce::File& output, const juce::File& stateOut, juce::String& error);

// "Effect=-6.5" as the name and plain value it sets.
std::pair<juce::String, float> namedValue (const juce::String& assignment);

// A report object for the probes' JSON output.
juce::var newObject();
void put (juce::var& target, const juce::Identifier& name, const juce::var& value);

// A probe's ending: the report as JSON on standard output alone (exit code 0), or the error on standard
// error (exit code 1).
int finish (const char* program, const juce::var& report, const juce::String& error);
} // namespace crosshost
