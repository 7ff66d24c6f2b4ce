// corvalis-factory-presets <Corvalis.vst3> <output folder>
// Writes the factory bank as hosts read it, from the built plug-in itself: each preset set on a fresh
// instance as a DAW sets it and saved as a DAW saves it. In the output folder:
//   vst3/<name>.vstpreset   one VST3 preset file each
//   lv2/presets.ttl         the LV2 presets with their port values and the plug-in's state as the LV2
//                           saves it, for the LV2 bundle's manifest (without Turtle prefixes)
//   pipewire/corvalis-microphone.conf
//                           a PipeWire filter-chain that makes the microphone a virtual source through
//                           the LV2, with the port values of one preset (docs/live-microphone.md)
// Exits with 1 and one line on the first failure.
#include "FactoryPresets.h"
#include "Lv2Ports.h"
#include "PluginHost.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct SavedPreset
{
    juce::MemoryBlock vst3File;
    juce::MemoryBlock pluginState; // the block the plug-in itself writes, as the LV2 stores it
};

// The plug-in's block starts with "VC2!" and the length of the XML that follows; JUCE's VST3 wrapper adds
// its own data after it, which the LV2 wrapper does not.
juce::MemoryBlock withoutWrapperData (const juce::MemoryBlock& componentState)
{
    constexpr size_t headerSize = 8;
    if (componentState.getSize() < headerSize)
        return {};
    const auto textSize =
        (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (componentState.getData()) + 4);
    if (textSize > componentState.getSize() - headerSize)
        return {};
    return {componentState.getData(), headerSize + textSize};
}

std::optional<SavedPreset> save (const juce::File& bundle, const product::FactoryPreset& preset,
                                 juce::String& error)
{
    auto loaded = hosting::loadVst3 (bundle, sampleRate, blockSize);
    if (loaded.instance == nullptr)
    {
        error = "cannot load " + bundle.getFullPathName() + ": " + loaded.error;
        return std::nullopt;
    }
    auto& plugin = *loaded.instance;

    hosting::NamedValues values;
    for (const auto* parameter : parameterTable::all)
        values.emplace_back (parameter->name, parameterTable::presetValue (preset, *parameter));
    const auto missing = hosting::prepareWithParameters (plugin, values, sampleRate, blockSize);
    if (!missing.isEmpty())
    {
        error = "the plug-in has no control " + missing.joinIntoString (", ");
        return std::nullopt;
    }

    // The values reach the plug-in's processor with a block, as automation does.
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silence, midi);

    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    SavedPreset saved{hosting::vst3Preset (plugin),
                      withoutWrapperData (hosting::vst3PluginBlock (hostState))};
    if (saved.vst3File.isEmpty() || saved.pluginState.isEmpty())
    {
        error = juce::String ("the plug-in gave no state for ") + preset.name;
        return std::nullopt;
    }
    return saved;
}

juce::String turtleString (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

juce::String presetUri (const product::FactoryPreset& preset)
{
    return juce::String (product::lv2Uri) +
           ":preset:" + juce::String (preset.name).toLowerCase().replaceCharacter (' ', '-');
}

// A preset's subject: its URI, class, plug-in and label.
juce::String presetSubject (const product::FactoryPreset& preset)
{
    return "<" + presetUri (preset) + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" + product::lv2Uri +
           "> ;\n\trdfs:label " + turtleString (preset.name) + " ;\n";
}

// One LV2 preset: the four control ports' values, which every LV2 host applies, and the plug-in's state
// block (in JUCE's base64 form, under the key the LV2 restores from), which hosts with the state
// extension restore as well. Both hold the same settings, so either order of the two gives the preset.
juce::String lv2Preset (const product::FactoryPreset& preset, const juce::MemoryBlock& pluginState)
{
    juce::StringArray ports;
    for (const auto& port : lv2ports::parameterPorts)
    {
        // Written with a decimal point, so that hosts read a float, which all of them take.
        const auto decimals = juce::jmax (1, port.parameter->decimals);
        ports.add ("[ lv2:symbol " + turtleString (lv2ports::symbolOf (*port.parameter)) + " ; pset:value " +
                   juce::String (parameterTable::presetValue (preset, *port.parameter), decimals) + " ]");
    }

    return presetSubject (preset) + "\trdfs:comment " + turtleString (preset.purpose) + " ;\n\tlv2:port " +
           ports.joinIntoString (" ,\n\t\t") + " ;\n\tstate:state [\n\t\t<" +
           juce::String (lv2ports::stateKey (product::lv2Uri)) + "> " +
           turtleString (pluginState.toBase64Encoding()) + "\n\t] .\n\n";
}

// The live microphone's preset: speech at a varying distance from the microphone is what it evens out.
constexpr std::string_view microphonePreset = "Podcast Leveller";

// The filter-chain's controls are the LV2 port symbols, each with the preset's plain value.
juce::String pipeWireMicrophone (const product::FactoryPreset& preset)
{
    juce::String controls;
    for (const auto& port : lv2ports::parameterPorts)
        controls << "                            \"" << lv2ports::symbolOf (*port.parameter) << "\" = "
                 << juce::String (parameterTable::presetValue (preset, *port.parameter),
                                  juce::jmax (1, port.parameter->decimals))
                 << "\n";

    return juce::String (
               R"(# @NAME@ microphone: the default microphone through the @NAME@ LV2 with the factory preset
# "@PRESET@", as a virtual source that recording and call programs can pick. Written by the build
# from the factory presets. How to install it, pick another preset and change a setting while it runs:
# live-microphone.md in share/doc/corvalis (/usr/share/doc/corvalis from the Debian package).
context.modules = [
    { name = libpipewire-module-filter-chain
        args = {
            node.description = "@NAME@ microphone"
            media.name = "@NAME@ microphone"
            filter.graph = {
                nodes = [
                    {
                        type = lv2
                        name = corvalis
                        plugin = "@URI@"
                        control = {
@CONTROLS@                        }
                    }
                ]
            }
            audio.channels = 2
            audio.position = [ FL FR ]
            # The microphone side follows the default source. WirePlumber never links it to this chain's
            # own output (they share a link group), so the virtual source may be made the default. To
            # pin one microphone, add target.object = "<its node.name>" here.
            capture.props = {
                node.name = "corvalis_microphone.capture"
                # Leaves the microphone closed while nothing records from the virtual source.
                node.passive = true
            }
            playback.props = {
                node.name = "corvalis_microphone"
                media.class = Audio/Source
            }
        }
    }
]
)")
        .replace ("@NAME@", product::name)
        .replace ("@PRESET@", preset.name)
        .replace ("@URI@", product::lv2Uri)
        .replace ("@CONTROLS@", controls);
}

int fail (const juce::String& message)
{
    std::fprintf (stderr, "corvalis-factory-presets: %s\n", message.toRawUTF8());
    return 1;
}

bool write (const juce::File& file, const void* data, size_t size)
{
    return file.getParentDirectory().createDirectory() && file.replaceWithData (data, size);
}

bool write (const juce::File& file, const juce::String& text)
{
    return write (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

int run (const juce::File& bundle, const juce::File& output)
{
    juce::String presets;

    output.getChildFile ("vst3").deleteRecursively();
    for (const auto& preset : product::factoryPresets)
    {
        juce::String error;
        const auto saved = save (bundle, preset, error);
        if (!saved)
            return fail (error);

        const auto file =
            output.getChildFile ("vst3").getChildFile (juce::String (preset.name) + ".vstpreset");
        if (!write (file, saved->vst3File.getData(), saved->vst3File.getSize()))
            return fail ("cannot write " + file.getFullPathName());

        presets << lv2Preset (preset, saved->pluginState);
    }

    const auto lv2 = output.getChildFile ("lv2");
    if (!write (lv2.getChildFile ("presets.ttl"), presets))
        return fail ("cannot write into " + lv2.getFullPathName());

    const auto microphone =
        std::find_if (product::factoryPresets.begin(), product::factoryPresets.end(),
                      [] (const auto& preset) { return preset.name == microphonePreset; });
    if (microphone == product::factoryPresets.end())
        return fail ("no factory preset \"" + juce::String (microphonePreset.data()) + "\"");
    const auto pipeWire = output.getChildFile ("pipewire/corvalis-microphone.conf");
    if (!write (pipeWire, pipeWireMicrophone (*microphone)))
        return fail ("cannot write " + pipeWire.getFullPathName());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: corvalis-factory-presets <Corvalis.vst3> <output folder>\n");
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    return run (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]),
                juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
}
