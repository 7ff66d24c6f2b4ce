/*
 * Connects the host to a band dynamics engine with four parameters and saves its settings with the
 * project. A block first applies changed parameter values, then splits the channels into bands,
 * runs the dynamics on them and sums them back in place, either in one kernel or stage by stage.
 * prepareToPlay has to come first, since blocks before it are left untouched. Tree changes and
 * restores raise an atomic flag, and the next block does the recalculating. The memory slots live
 * in members beside the parameter tree and are written into its XML on saving.
 */
#include "PluginProcessor.h"
#include "ParameterTable.h"
#include "PersistedState.h"
#include "ProductFacts.h"
#include "ScopedFlushToZero.h"

namespace
{
constexpr int parameterVersion = 1;

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterDefinition& definition)
{
    const juce::ParameterID id{definition.id, parameterVersion};
    // Whole-number parameters take no step. Their raw value is a whole float, so updateParameters
    // can cast it: Tone 4 is held as 4.0 and becomes 4.
    if (definition.decimals == 0)
        return std::make_unique<juce::AudioParameterInt> (id, definition.name, (int) definition.minimum,
                                                          (int) definition.maximum,
                                                          (int) definition.defaultValue);

    // Copied because the text function outlives this call.
    const auto decimals = definition.decimals;
    return std::make_unique<juce::AudioParameterFloat> (
        id, definition.name,
        juce::NormalisableRange<float> (definition.minimum, definition.maximum, definition.step),
        definition.defaultValue,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([decimals] (float value, int)
                                          { return juce::String (value, decimals); })
            .withValueFromStringFunction ([] (const juce::String& text) { return text.getFloatValue(); }));
}
} // namespace

// The tree is declared before the four value pointers, so it exists when they are looked up, and
// it owns the values they point to.
PluginProcessor::PluginProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout()),
      effectValue (parameters.getRawParameterValue (parameterTable::effect.id)),
      attackValue (parameters.getRawParameterValue (parameterTable::attack.id)),
      releaseValue (parameters.getRawParameterValue (parameterTable::release.id)),
      toneValue (parameters.getRawParameterValue (parameterTable::tone.id))
{
    parameters.state.addListener (this);
}

PluginProcessor::~PluginProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto* definition : parameterTable::all)
        layout.add (makeParameter (*definition));
    return layout;
}

const juce::String PluginProcessor::getName() const
{
    return JucePlugin_Name;
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparedSampleRate = (float) sampleRate;
    crossover.reserveBlockSize (maximumExpectedSamplesPerBlock);
    crossover.designFilters (product::splitHz[0], product::splitHz[1], product::splitHz[2],
                             preparedSampleRate);
    bandDynamics.prepareDynamics (preparedSampleRate);
    updateParameters();
    reset();
    isPrepared = true;
}

void PluginProcessor::releaseResources() {}

PluginProcessor::ParameterValues PluginProcessor::readParameterValues() const
{
    return {effectValue->load(), attackValue->load(), releaseValue->load(), toneValue->load()};
}

void PluginProcessor::updateParameters()
{
    // Cleared before the values are read: a change that lands during the update raises the flag
    // again and is applied by the next block. Clearing it afterwards could lose that change.
    parametersChanged = false;
    appliedValues = readParameterValues();

    bandDynamics.setBandGains (appliedValues.effect, (int) appliedValues.tone);
    // The times use the base class's sample rate, not prepareToPlay's argument, so the host's rate
    // must be set there before this runs.
    bandDynamics.setAttack ((int) appliedValues.attack, getSampleRate());
    bandDynamics.setRelease ((int) appliedValues.release, getSampleRate());
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (!isPrepared)
        return;

    // The flag forces an update even when the values compare equal, as after restoring a project
    // with the same settings.
    if (parametersChanged.load() || readParameterValues() != appliedValues)
        updateParameters();

    const ScopedFlushToZero flushToZero;

    const auto numSamples = buffer.getNumSamples();
    const auto numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    // Outputs without a matching input may hold leftover data. With the layouts accepted below,
    // inputs equal outputs and this loop does nothing.
    for (auto channel = getTotalNumInputChannels(); channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    // The buffer still holds the input, so returning here passes it through dry. Parameters were
    // applied above, so processing resumes with current settings.
    if (bypassed.load())
        return;

    const auto numChannels = juce::jmin (buffer.getNumChannels(), Crossover::maxChannels);

    // A channel whose followers non-finite input left at NaN or infinity (now cleared) starts its filters
    // again too.
    const auto recovered = processChannels (buffer, numChannels);
    // Bit n stands for channel n: a mask of 2 (binary 10) resets channel 1 alone.
    for (int channel = 0; channel < numChannels; ++channel)
        if ((recovered & (1u << channel)) != 0)
            crossover.resetFilters (channel);
}

unsigned PluginProcessor::processChannels (juce::AudioBuffer<float>& buffer, int numChannels)
{
    if (engineKernel == nullptr)
    {
        crossover.splitBands (buffer);
        bandDynamics.processBands (crossover.bandBuffers, numChannels);
        sumBandsInto (buffer, numChannels);
        // Checked after the samples have run, so that levels spoiled by this block do not carry
        // into the next.
        return bandDynamics.clearNonFiniteLevels (numChannels);
    }

    const auto numSamples = buffer.getNumSamples();
    const auto recovered = engineKernel (
        crossover.branchStage(), crossover.bandStage(), bandDynamics.gainCurve(), bandDynamics.engineCurve,
        bandDynamics.envelopes[0].data(), buffer.getArrayOfWritePointers(), numChannels, numSamples);
    // Channels past the engine's come out silent, as from the band sum.
    for (auto channel = numChannels; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);
    return recovered;
}

void PluginProcessor::sumBandsInto (juce::AudioBuffer<float>& buffer, int numChannels)
{
    const auto numSamples = buffer.getNumSamples();
    // addFrom accumulates, so the sum must start from silence. The input is lost here, which is
    // why the bands must be split first.
    buffer.clear();

    for (int channel = 0; channel < numChannels; ++channel)
        for (int band = 0; band < Crossover::numBands; ++band)
            buffer.addFrom (channel, 0, crossover.bandBuffers[(size_t) channel], band, 0, numSamples);
}

double PluginProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool PluginProcessor::acceptsMidi() const
{
    return false;
}

bool PluginProcessor::producesMidi() const
{
    return false;
}

bool PluginProcessor::isMidiEffect() const
{
    return false;
}

void PluginProcessor::reset() {}

bool PluginProcessor::hasEditor() const
{
    return true;
}

int PluginProcessor::getNumPrograms()
{
    return 1;
}

int PluginProcessor::getCurrentProgram()
{
    return 0;
}

void PluginProcessor::setCurrentProgram (int) {}

const juce::String PluginProcessor::getProgramName (int)
{
    return {};
}

void PluginProcessor::changeProgramName (int, const juce::String&) {}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto root = parameters.copyState().createXml();
    // A restored tree also carries the slot attributes from that load as properties. Writing the
    // members over them here makes the save hold the current slots, not the loaded ones.
    PersistedState::writeMemory (*root, {currentMemorySlot, memorySlots});
    copyXmlToBinary (*root, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool PluginProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto root = PersistedState::readDocument (data, sizeInBytes);

    // Both checks come before any assignment, so a refused block leaves slots and parameters as
    // they were.
    if (root == nullptr || !root->hasTagName (parameters.state.getType()))
        return false;

    const auto memory = PersistedState::readMemory (*root);
    currentMemorySlot = memory.currentSlot;
    memorySlots = memory.slots;

    // The tree is built from this XML on the next line, so removing values any later would not
    // reach it.
    PersistedState::dropNonFiniteParameterValues (*root);
    parameters.replaceState (juce::ValueTree::fromXml (*root));

    // A project that opens must sound right before anyone touches a control.
    parametersChanged = true;
    return true;
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const auto isMonoOrStereo =
        output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
    // Mono to mono and stereo to stereo pass; mono to stereo is refused, and so is a disabled
    // output.
    return isMonoOrStereo && layouts.getMainInputChannelSet() == output;
}

void PluginProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    parametersChanged = true;
}

void PluginProcessor::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) {}
void PluginProcessor::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) {}
void PluginProcessor::valueTreeChildOrderChanged (juce::ValueTree&, int, int) {}
void PluginProcessor::valueTreeParentChanged (juce::ValueTree&) {}
// Replacing the state arrives here, not as a property change, so restoreState raises the flag
// itself.
void PluginProcessor::valueTreeRedirected (juce::ValueTree&) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership.
    return new PluginProcessor();
}
