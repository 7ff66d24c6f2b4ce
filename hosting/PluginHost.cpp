/*
 * Loads plug-ins through JUCE's formats and drives them from console programs. The VST3 and LV2
 * loaders settle which format and identifier to use, and instantiate turns those into an instance
 * or an error text. Plain values travel through the plug-in's own text conversion in both
 * directions, with a named step standing for its index. A render prepares the plug-in with its
 * parameter values first and then runs the input through renderInBlocks. The last functions move
 * VST3 state in and out of JUCE's wrapping.
 */
#include "PluginHost.h"

namespace hosting
{
namespace
{
LoadedPlugin instantiate (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier,
                          double sampleRate, int blockSize)
{
    // The descriptions must live until createInstanceFromDescription has returned, since the first
    // is passed by reference; further types in the same file are ignored.
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, fileOrIdentifier);

    if (types.isEmpty())
        return {nullptr, "no " + format.getName() + " plug-in found at " + fileOrIdentifier};

    LoadedPlugin loaded;
    loaded.instance =
        format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, loaded.error);

    if (loaded.instance == nullptr && loaded.error.isEmpty())
        loaded.error = "the plug-in at " + fileOrIdentifier + " could not be created";

    return loaded;
}
} // namespace

LoadedPlugin loadVst3 (const juce::File& bundle, double sampleRate, int blockSize)
{
    if (!bundle.isDirectory())
        return {nullptr, "no VST3 bundle at " + bundle.getFullPathName()};

    juce::VST3PluginFormat format;
#if JUCE_WINDOWS
    // JUCE's Windows hosting opens the module file itself, not the bundle that holds it.
    const auto module =
        bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
    // For Example.vst3 this is Example.vst3/Contents/x86_64-win/Example.vst3: the module bears the
    // bundle's full name.
    return instantiate (format, module.getFullPathName(), sampleRate, blockSize);
#else
    return instantiate (format, bundle.getFullPathName(), sampleRate, blockSize);
#endif
}

LoadedPlugin loadPlugin (const juce::File& file, double sampleRate, int blockSize)
{
    return file.hasFileExtension ("clap") ? loadClap (file, sampleRate, blockSize)
                                          : loadVst3 (file, sampleRate, blockSize);
}

#if JUCE_PLUGINHOST_LV2
LoadedPlugin loadLv2 (const juce::File& bundle, const juce::String& uri, double sampleRate, int blockSize)
{
    if (!bundle.isDirectory())
        return {nullptr, "no LV2 bundle at " + bundle.getFullPathName()};

    // The format also scans the user's and the system's LV2 folders; the bundle's own folder is added
    // so that the plug-in is found even where it has not been installed.
    juce::LV2PluginFormat format;
    // LV2 search paths name the folder that holds bundles, hence the parent. The result is
    // dropped: the call is made so that this format object loads what it finds, and instantiate
    // must therefore get the same object.
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false,
                                  false);
    return instantiate (format, uri, sampleRate, blockSize);
}

LoadedPlugin loadInstalledLv2 (const juce::String& uri, double sampleRate, int blockSize)
{
    juce::LV2PluginFormat format;
    return instantiate (format, uri, sampleRate, blockSize);
}
#endif

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    // Names are compared exactly, and the first of several equal ones wins; 1024 leaves long names
    // uncut.
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The names of a parameter's steps where it has them (an LV2 enumeration's scale points), else nothing: a
// discrete parameter without names lists its numbers.
static juce::StringArray stepNames (const juce::AudioProcessorParameter& parameter)
{
    auto names = parameter.getAllValueStrings();
    // The first string decides for all: "-12.5" counts as a number, "Off" as a name.
    if (!names.isEmpty() && names[0].containsOnly ("0123456789.-+ "))
        names.clear();
    return names;
}

float normalisedValue (const juce::AudioProcessorParameter& parameter, float plainValue)
{
    // The plug-in's own text parsing maps the plain value (or a named step's name) into its range,
    // whatever the format.
    const auto names = stepNames (parameter);
    const auto step = (int) plainValue;
    // With steps Off, Low and High, 2 becomes "High", while 2.5 goes on as the text of the number.
    // Without names the size is 0, so the number is sent as text.
    if (step == plainValue && juce::isPositiveAndBelow (step, names.size()))
        return parameter.getValueForText (names[step]);
    return parameter.getValueForText (juce::String (plainValue));
}

float plainValueAt (const juce::AudioProcessorParameter& parameter, float hostValue)
{
    const auto text = parameter.getText (hostValue, 1024);
    // The reverse of normalisedValue: "High" in a list of Off, Low and High gives 2. Other text is
    // read as a number from its start, so "3.5 dB" gives 3.5, and text without a leading number
    // gives 0.
    if (const auto step = stepNames (parameter).indexOf (text); step >= 0)
        return (float) step;
    return text.getFloatValue();
}

float plainValue (const juce::AudioProcessorParameter& parameter)
{
    return plainValueAt (parameter, parameter.getValue());
}

void setPlainValue (juce::AudioProcessorParameter& parameter, float plainValue)
{
    parameter.setValueNotifyingHost (normalisedValue (parameter, plainValue));
}

juce::StringArray prepareWithNormalisedValues (juce::AudioPluginInstance& plugin, const NamedValues& values,
                                               double sampleRate, int blockSize)
{
    // JUCE's VST3 host skips a preparation at the settings it already has, which would keep the old state.
    plugin.releaseResources();
    plugin.prepareToPlay (sampleRate, blockSize);

    juce::StringArray missing;
    for (const auto& [name, value] : values)
    {
        // Set after the preparation, the values wait for the first block; a CLAP's Parameter keeps
        // them until processBlock takes them.
        if (auto* parameter = findParameter (plugin, name))
            parameter->setValueNotifyingHost (value);
        else
            missing.add (name);
    }
    return missing;
}

juce::StringArray prepareWithParameters (juce::AudioPluginInstance& plugin, const NamedValues& values,
                                         double sampleRate, int blockSize)
{
    NamedValues normalised;
    // A name that is not found is passed on with a placeholder 0, so that
    // prepareWithNormalisedValues fails to find it as well and reports it as missing.
    for (const auto& [name, value] : values)
        if (const auto* parameter = findParameter (plugin, name))
            normalised.emplace_back (name, normalisedValue (*parameter, value));
        else
            normalised.emplace_back (name, 0.0f);
    return prepareWithNormalisedValues (plugin, normalised, sampleRate, blockSize);
}

juce::AudioBuffer<float> renderInBlocks (juce::AudioPluginInstance& plugin,
                                         const juce::AudioBuffer<float>& input, int blockSize)
{
    auto output = input;
    juce::MidiBuffer midi;

    // blockSize must be above zero, or the loop would not advance. 1000 samples in blocks of 512
    // make one of 512 and one of 488; nothing is appended for a tail.
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, output.getNumSamples() - start);
        // Refers to the samples in output without copying them, so what the plug-in writes is
        // already in place.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start,
                                        length);
        plugin.processBlock (block, midi);
    }

    return output;
}

juce::MemoryBlock vst3PluginBlock (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock block;
    if (const auto xml =
            juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* component = xml->getChildByName ("IComponent"))
            block.fromBase64Encoding (component->getAllSubText());
    return block;
}

juce::MemoryBlock vst3HostState (const juce::MemoryBlock& pluginBlock)
{
    juce::XmlElement state ("VST3PluginState");
    // MemoryBlock's base64 is JUCE's own variant with the size in front, so the text must be
    // written and read by its own pair of functions.
    state.createNewChildElement ("IComponent")->addTextElement (pluginBlock.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}

juce::MemoryBlock vst3Preset (juce::AudioPluginInstance& plugin)
{
    struct Saver : juce::ExtensionsVisitor
    {
        juce::MemoryBlock preset;
        void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
    };
    Saver saver;
    // The visitor is called before getExtensions returns, so the preset is filled by then; a
    // plug-in of another format leaves it empty.
    plugin.getExtensions (saver);
    return saver.preset;
}

bool loadVst3Preset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& preset)
{
    struct Loader : juce::ExtensionsVisitor
    {
        const juce::MemoryBlock& preset;
        bool loaded = false;
        explicit Loader (const juce::MemoryBlock& contents) : preset (contents) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (preset); }
    };
    Loader loader (preset);
    plugin.getExtensions (loader);
    return loader.loaded;
}
} // namespace hosting
