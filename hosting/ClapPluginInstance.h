#pragma once

// A built CLAP plug-in as a JUCE plug-in instance, through our CLAP host, so that a program written for
// JUCE's hosting (the renderer) plays a .clap as it plays a VST3. Its parameters are the plug-in's, their
// values mapped linearly onto JUCE's 0 to 1 (stepped ones rounded to their steps) and their texts the
// plug-in's own; its state is the plug-in's CLAP state; parameters set between blocks reach the plug-in as
// events at the start of the next block, as a host's automation does.
#include "ClapHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace hosting
{
class ClapPluginInstance final : public juce::AudioPluginInstance
{
public:
    // The first plug-in of the module's factory, active at this rate and largest block; check ready().
    ClapPluginInstance (std::shared_ptr<const clapHost::Module> module, const juce::File& file, double rate,
                        int largestBlock);

    bool ready() const { return instance.ready(); }

    // The plug-in's state as it saves it (empty if it refuses), and a state loaded (false if refused, which
    // changes nothing).
    juce::MemoryBlock savedState() const;
    bool loadState (const void* data, size_t size);

    void fillInPluginDescription (juce::PluginDescription& description) const override;
    const juce::String getName() const override { return plugin().desc->name; }

    void prepareToPlay (double rate, int largestBlock) override;
    void releaseResources() override {}
    using AudioPluginInstance::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override { destination = savedState(); }
    void setStateInformation (const void* data, int size) override { loadState (data, (size_t) size); }

private:
    class Parameter;

    const clap_plugin& plugin() const { return *instance.plugin; }

    // The parameters' values as the plug-in now has them, none of them pending.
    void refreshParameters();

    const std::shared_ptr<const clapHost::Module> module;
    const juce::File file;
    clapHost::Instance instance;
    bool active = false;
    std::vector<Parameter*> parameters;
    Parameter* bypass = nullptr;
    // The block's events, with room for a change of every parameter.
    clapHost::Events events;
};
} // namespace hosting
