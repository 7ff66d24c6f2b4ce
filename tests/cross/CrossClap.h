#pragma once

#include "ClapHost.h"
#include "CrossHost.h"

#include <optional>

// The steps that the Windows probe (the Windows Corvalis.clap under Wine) and the tests of the native CLAP
// take identically through our CLAP host, so that their results can be compared.
namespace crosshost
{
// What the module offers a host before any processing: its descriptor and each parameter's info, as one
// report object.
juce::var describeClap (const juce::File& module, juce::String& error);

// Each parameter's name and its value as the plug-in writes it ("Tone=Sharp"), in the plug-in's order.
juce::StringArray parameterTexts (const clapHost::Instance& instance);

// The ID of the parameter of that name, if there is one.
std::optional<clap_id> parameterNamed (const clapHost::Instance& instance, const juce::String& name);

// What a fresh instance did with the settings, as renderFresh for a VST3: a saved state block loaded, or
// else the plain values (found by their parameters' names) as events at the first frame; the input
// played in stereo blocks of blockSize, its state saved after and its parameters' texts ("Effect=7.3").
Rendered renderClap (const juce::File& module, const Settings& settings,
                     const juce::AudioBuffer<float>& input);
} // namespace crosshost
