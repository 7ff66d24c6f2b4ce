#pragma once

#include "BandDynamics.h"
#include "Crossover.h"
#include "MemorySlot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class PluginProcessor : public juce::AudioProcessor, public juce::ValueTree::Listener
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // As setStateInformation, telling whether the block was taken: one that is not a block of this
    // plug-in changes nothing.
    bool restoreState (const void* data, int sizeInBytes);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeParentChanged (juce::ValueTree& tree) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    void updateParameters();

    juce::AudioProcessorValueTreeState parameters;
    float preparedSampleRate = 44100.0f;
    std::atomic<bool> bypassed{false};
    Crossover crossover;
    BandDynamics bandDynamics;
    // Runs the whole engine in one pass where the CPU has such a kernel; without one (or set to null by
    // tests) the crossover's and the dynamics' kernels run one after the other.
    kernels::EngineKernel engineKernel = kernels::fastestEngine();
    // Runs the engine as the set says, for benchmarks and tests that compare the ways; the product keeps
    // the fastest.
    void useKernels (const kernels::KernelSet& set) noexcept
    {
        engineKernel = set.engine;
        crossover.kernel = set.split;
        bandDynamics.kernel = set.dynamics;
    }
    int currentMemorySlot = 0;
    MemorySlots memorySlots{};
    bool isPrepared = false;
    std::atomic<bool> parametersChanged{false};

private:
    // The four parameters' plain values, as their atomic raw values hold them.
    struct ParameterValues
    {
        float effect = 0.0f, attack = 0.0f, release = 0.0f, tone = 0.0f;
        bool operator== (const ParameterValues&) const = default;
    };

    ParameterValues readParameterValues() const;
    // Runs the engine on the block; gives the channels whose followers were cleared of non-finite levels.
    unsigned processChannels (juce::AudioBuffer<float>& buffer, int numChannels);
    void sumBandsInto (juce::AudioBuffer<float>& buffer, int numChannels);

    // Hosts deliver automation with the block (VST3 process data, LV2 run messages) and the parameter
    // tree learns of it only later on the message thread, if at all; so every block compares the
    // parameters' atomic raw values with what the engine last applied.
    std::atomic<float>* const effectValue;
    std::atomic<float>* const attackValue;
    std::atomic<float>* const releaseValue;
    std::atomic<float>* const toneValue;
    ParameterValues appliedValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
