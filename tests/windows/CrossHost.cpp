/*
 * Sets up a hosted plug-in, runs audio through it and carries its state in or out as the bare
 * component block, without JUCE's host wrapper. A block from savePluginBlock can be put in
 * Settings, and prepare then hands it to restorePluginBlock. After prepare has succeeded,
 * renderInBlocks can process a whole buffer.
 */
#include "CrossHost.h"

namespace crosshost
{
// Returns an empty string on success, otherwise the reason. A non-empty pluginBlock takes
// precedence, and settings.parameters is then not looked at.
juce::String prepare (juce::AudioPluginInstance& plugin, const Settings& settings)
{
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    if (!plugin.setBusesLayout (stereo))
        return "the plug-in refused a stereo layout";

    if (settings.pluginBlock.isEmpty())
    {
        const auto missing =
            hosting::prepareWithParameters (plugin, settings.parameters, sampleRate, blockSize);
        return missing.isEmpty() ? juce::String() : "no parameter " + missing.joinIntoString (", ");
    }

    restorePluginBlock (plugin, settings.pluginBlock);
    plugin.prepareToPlay (sampleRate, blockSize);
    return {};
}

juce::AudioBuffer<float> renderInBlocks (juce::AudioPluginInstance& plugin,
                                         const juce::AudioBuffer<float>& input)
{
    // A copy, so the caller's input stays as it was.
    auto output = input;
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: with a blockSize of 512, 1200 samples go as 512, 512 and
        // 176.
        const auto length = juce::jmin (blockSize, output.getNumSamples() - start);
        // This buffer refers to output's own memory from start onwards, so processing writes
        // straight into the result.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start,
                                        length);
        plugin.processBlock (block, midi);
    }

    return output;
}

juce::MemoryBlock savePluginBlock (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);

    // Stays empty if the state is not JUCE's XML or has no IComponent element.
    juce::MemoryBlock block;
    if (const auto xml =
            juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* component = xml->getChildByName ("IComponent"))
            block.fromBase64Encoding (component->getAllSubText());
    return block;
}

void restorePluginBlock (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block)
{
    // JUCE's VST3 host keeps the component's block as base64 inside its own XML.
    juce::XmlElement state ("VST3PluginState");
    // MemoryBlock's base64 is JUCE's own variant, so it must be paired with fromBase64Encoding.
    state.createNewChildElement ("IComponent")->addTextElement (block.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}
} // namespace crosshost
