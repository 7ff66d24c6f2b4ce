/*
 * Takes a JUCE-hosted plug-in through one fixed run: stereo layout, settings, rendering in blocks
 * of blockSize, then its saved block and parameter texts. renderFresh chains these steps and stops
 * at the first that fails. State goes in and out through restorePluginBlock and savePluginBlock,
 * so callers handle the plug-in's own block whatever the format.
 */
#include "CrossHost.h"

namespace crosshost
{
namespace
{
// A CLAP's state is the plug-in's block itself; JUCE's VST3 hosting wraps it in a state of its own.
bool isClap (const juce::AudioPluginInstance& plugin)
{
    // Any other format name is treated as VST3 by the callers.
    return plugin.getPluginDescription().pluginFormatName == "CLAP";
}
} // namespace

juce::String prepare (juce::AudioPluginInstance& plugin, const Settings& settings)
{
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    if (!plugin.setBusesLayout (stereo))
        return "the plug-in refused a stereo layout";

    // A saved block wins: when there is one, settings.parameters is ignored.
    if (settings.pluginBlock.isEmpty())
    {
        const auto missing =
            hosting::prepareWithParameters (plugin, settings.parameters, settings.rate, blockSize);
        return missing.isEmpty() ? juce::String() : "no parameter " + missing.joinIntoString (", ");
    }

    // Restored before prepareToPlay, so that the plug-in is prepared with these settings already
    // in place.
    restorePluginBlock (plugin, settings.pluginBlock);
    plugin.prepareToPlay (settings.rate, blockSize);
    return {};
}

juce::AudioBuffer<float> renderInBlocks (juce::AudioPluginInstance& plugin,
                                         const juce::AudioBuffer<float>& input)
{
    // The same block size that prepare announced to the plug-in.
    return hosting::renderInBlocks (plugin, input, blockSize);
}

Rendered renderFresh (hosting::LoadedPlugin loaded, const Settings& settings,
                      const juce::AudioBuffer<float>& input)
{
    if (loaded.instance == nullptr)
        return {{}, {}, {}, loaded.error};
    auto& plugin = *loaded.instance;
    if (const auto problem = prepare (plugin, settings); problem.isNotEmpty())
        return {{}, {}, {}, problem};

    // Braced initializers run from left to right, so the block is saved after the render, as
    // Rendered promises.
    Rendered rendered{renderInBlocks (plugin, input), savePluginBlock (plugin), {}, {}};
    for (auto* parameter : plugin.getParameters())
        rendered.texts.add (parameter->getName (64) + "=" + parameter->getCurrentValueAsText());
    return rendered;
}

juce::MemoryBlock savePluginBlock (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    return isClap (plugin) ? hostState : hosting::vst3PluginBlock (hostState);
}

void restorePluginBlock (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block)
{
    const auto hostState = isClap (plugin) ? block : hosting::vst3HostState (block);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

juce::StringArray reportedTexts (const juce::var& report)
{
    juce::StringArray texts;
    // Expects an object keyed by parameter name. If "parameters" is missing, or is an array as in
    // describeClap's report, the list comes back empty.
    if (auto* object = report.getProperty ("parameters", {}).getDynamicObject())
        for (const auto& property : object->getProperties())
            texts.add (property.name.toString() + "=" + property.value.toString());
    return texts;
}
} // namespace crosshost
