#pragma once

#include "ClapHost.h"
#include "CrossHost.h"

// What the Windows probe (the Windows Corvalis.clap under Wine) and the tests of the native CLAP read
// identically through our CLAP host, so that their answers can be compared. (They render it as they render
// the VST3, through hosting::loadClap.)
namespace crosshost
{
// What the module offers a host before any processing, as one report object: its descriptor, each
// parameter's info, its audio ports' layouts and the kind of window its editor prefers.
juce::var describeClap (const juce::File& module, juce::String& error);

// Each parameter's name and its value as the plug-in writes it ("Tone=Sharp"), in the plug-in's order.
juce::StringArray parameterTexts (const clapHost::Instance& instance);
} // namespace crosshost
