// corvalis-lv2-turtle <bundle folder> <binary file name> <factory presets' LV2 folder>
// Writes the LV2 bundle's description from the port table, the parameter table and the product facts:
// manifest.ttl (the plug-in, its UI and the factory presets, as the preset writer made them), dsp.ttl (the
// plug-in and its ports) and ui.ttl (the UI's features and interfaces). The presets are described in the
// manifest itself, which hosts read at start-up: jalv, for one, applies a preset described in a file of
// its own only once something has made it load that file. Exits with 1 and one line when a file cannot
// be read or written.
#include "Lv2Ports.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
const char* const prefixes = R"(@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .
@prefix doap:  <http://usefulinc.com/ns/doap#> .
@prefix foaf:  <http://xmlns.com/foaf/0.1/> .
@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix opts:  <http://lv2plug.in/ns/ext/options#> .
@prefix patch: <http://lv2plug.in/ns/ext/patch#> .
@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .
@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .
@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .
@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .
@prefix units: <http://lv2plug.in/ns/extensions/units#> .
@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .

)";

std::string quoted (const std::string& text)
{
    std::string result = "\"";
    for (const auto character : text)
    {
        if (character == '"' || character == '\\')
            result += '\\';
        result += character;
    }
    return result + "\"";
}

std::string uriRef (const std::string& uri)
{
    return "<" + uri + ">";
}

// A number as the parameter shows it: whole for the integer parameters, with a decimal point otherwise.
std::string number (float value, int decimals)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.*f", decimals, (double) value);
    return text;
}

const std::string plugin = uriRef (product::lv2Uri);
const std::string ui = uriRef (lv2ports::uiUri (product::lv2Uri));
const std::string inputGroup = uriRef (std::string (product::lv2Uri) + ":input");
const std::string outputGroup = uriRef (std::string (product::lv2Uri) + ":output");

std::string audioPort (lv2ports::Index index, bool input, int channel)
{
    const auto number = std::to_string (channel + 1);
    std::ostringstream port;
    port << "[\n\t\ta lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n\t\tlv2:index "
         << index << " ;\n\t\tlv2:symbol \"audio_" << (input ? "in_" : "out_") << number
         << "\" ;\n\t\tlv2:name \"Audio " << (input ? "In " : "Out ") << number << "\" ;\n\t\tpg:group "
         << (input ? inputGroup : outputGroup)
         << " ;\n\t\tlv2:designation pg:" << (channel == 0 ? "left" : "right") << " ;\n\t]";
    return port.str();
}

std::string parameterPort (const lv2ports::ParameterPort& port)
{
    const auto& parameter = *port.parameter;
    std::ostringstream text;
    text << "[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " << port.index
         << " ;\n\t\tlv2:symbol " << quoted (lv2ports::symbolOf (parameter)) << " ;\n\t\tlv2:name "
         << quoted (parameter.name) << " ;\n\t\tlv2:default "
         << number (parameter.defaultValue, parameter.decimals) << " ;\n\t\tlv2:minimum "
         << number (parameter.minimum, parameter.decimals) << " ;\n\t\tlv2:maximum "
         << number (parameter.maximum, parameter.decimals) << " ;\n";

    if (parameter.decimals == 0)
    {
        const bool isTone = &parameter == &parameterTable::tone;
        text << "\t\tlv2:portProperty lv2:integer" << (isTone ? " , lv2:enumeration" : "") << " ;\n";
        if (isTone)
        {
            text << "\t\tlv2:scalePoint";
            for (int index = 0; index < product::voicings::count; ++index)
                text << (index == 0 ? " " : " , ") << "[ rdfs:label "
                     << quoted (product::voicings::names[(size_t) index]) << " ; rdf:value " << index << " ]";
            text << " ;\n";
        }
    }
    else
    {
        const auto steps = (int) ((parameter.maximum - parameter.minimum) / parameter.step + 0.5f) + 1;
        text << "\t\tpprop:rangeSteps " << steps << " ;\n";
    }
    if (&parameter == &parameterTable::effect)
        text << "\t\tunits:unit units:db ;\n";
    // Where a restore or a message sets it apart from the port, Ardour's control of the port is told.
    text << "\t\tlv2:portProperty " << uriRef (lv2ports::ardourAutomation::controller) << " ;\n";
    text << "\t]";
    return text.str();
}

// A switch the host sets through a designation of its own, outside its generic controls.
std::string designatedPort (lv2ports::Index index, const char* designation, const char* name,
                            int defaultValue)
{
    return "[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " + std::to_string (index) +
           " ;\n\t\tlv2:symbol \"" + designation + "\" ;\n\t\tlv2:name \"" + name +
           "\" ;\n\t\tlv2:designation lv2:" + designation + " ;\n\t\tlv2:default " +
           std::to_string (defaultValue) +
           " ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
           "\t\tlv2:portProperty lv2:toggled , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n\t]";
}

// One of 1.0.2's properties, with its range. Its label is the one Ardour gives the controls it keeps out of
// its generic editor, mixer strip and automation menu: there the control ports are the settings, and the
// properties only play the automation 1.0.2's sessions hold.
std::string propertyDescription (const ParameterDefinition& parameter)
{
    std::ostringstream text;
    text << uriRef (lv2ports::propertyUri (product::lv2Uri, parameter))
         << "\n\ta lv2:Parameter ;\n\trdfs:label \"hidden\" ;\n\trdfs:range atom:Float ;\n\tlv2:default "
         << number (parameter.defaultValue, parameter.decimals) << " ;\n\tlv2:minimum "
         << number (parameter.minimum, parameter.decimals) << " ;\n\tlv2:maximum "
         << number (parameter.maximum, parameter.decimals) << " .\n\n";
    return text.str();
}

// The patch messages' ports: optional, so that hosts that drive only control ports need not connect them.
// The output also tells Ardour's controls of the ports what a restore or a message set (Ardour's extension).
std::string messagePort (lv2ports::Index index, bool input)
{
    return std::string ("[\n\t\ta lv2:") + (input ? "InputPort" : "OutputPort") +
           " , atom:AtomPort ;\n\t\tlv2:index " + std::to_string (index) + " ;\n\t\tlv2:symbol \"" +
           (input ? "control" : "notify") + "\" ;\n\t\tlv2:name \"" + (input ? "Control" : "Notify") +
           "\" ;\n\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports patch:Message" +
           (input ? "" : " , " + uriRef (lv2ports::ardourAutomation::control)) +
           " ;\n\t\tlv2:designation lv2:control ;\n\t\tlv2:portProperty lv2:connectionOptional ;\n\t]";
}

std::string pluginDescription()
{
    const std::string version = product::version;
    const auto minor = version.substr (version.find ('.') + 1, version.rfind ('.') - version.find ('.') - 1);
    const auto micro = version.substr (version.rfind ('.') + 1);

    std::ostringstream text;
    text << prefixes;
    for (const auto& port : lv2ports::parameterPorts)
        text << propertyDescription (*port.parameter);
    text << inputGroup << "\n\ta pg:InputGroup , pg:StereoGroup ;\n\tlv2:symbol \"input\" ;\n"
         << "\tlv2:name \"Input\" .\n\n"
         << outputGroup << "\n\ta pg:OutputGroup , pg:StereoGroup ;\n\tlv2:symbol \"output\" ;\n"
         << "\tlv2:name \"Output\" ;\n\tpg:source " << inputGroup << " .\n\n"
         << plugin << "\n\ta lv2:Plugin , lv2:DynamicsPlugin ;\n\tdoap:name " << quoted (product::name)
         << " ;\n\tdoap:description " << quoted (product::description)
         << " ;\n\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name " << quoted (product::maker)
         << " ;\n\t] ;\n\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision " << quoted (version)
         << " ;\n\t] ;\n\tlv2:minorVersion " << minor << " ;\n\tlv2:microVersion " << micro << " ;\n\tui:ui "
         << ui << " ;\n"
         << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n"
         << "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
         << "\tlv2:extensionData state:interface ;\n"
         << "\tpg:mainInput " << inputGroup << " ;\n\tpg:mainOutput " << outputGroup
         << " ;\n\tpatch:writable ";
    for (size_t i = 0; i < lv2ports::parameterPorts.size(); ++i)
        text << (i == 0 ? "" : " , ")
             << uriRef (lv2ports::propertyUri (product::lv2Uri, *lv2ports::parameterPorts[i].parameter));
    text << " ;\n\tlv2:port ";

    for (int channel = 0; channel < lv2ports::numAudioChannels; ++channel)
        text << audioPort ((lv2ports::Index) (lv2ports::audioInLeft + channel), true, channel) << " , ";
    for (int channel = 0; channel < lv2ports::numAudioChannels; ++channel)
        text << audioPort ((lv2ports::Index) (lv2ports::audioOutLeft + channel), false, channel) << " , ";
    for (auto index = lv2ports::effect; index < lv2ports::count; index = (lv2ports::Index) (index + 1))
    {
        if (index == lv2ports::freeWheeling)
            text << designatedPort (index, "freeWheeling", "Free Wheeling", 0);
        else if (index == lv2ports::enabled)
            text << designatedPort (index, "enabled", "Enabled", 1);
        else if (index == lv2ports::control || index == lv2ports::notify)
            text << messagePort (index, index == lv2ports::control);
        else if (const auto parameter = lv2ports::parameterPortOf (index))
            text << parameterPort (lv2ports::parameterPorts[*parameter]);
        text << (index + 1 < lv2ports::count ? " , " : " .\n");
    }
    return text.str();
}

std::string uiDescription()
{
    return std::string (prefixes) + ui +
           "\n\tlv2:requiredFeature ui:parent , ui:idleInterface , "
           "<http://lv2plug.in/ns/ext/instance-access> ;\n"
           "\tlv2:optionalFeature ui:resize , ui:touch , ui:noUserResize ;\n"
           "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
}

std::string manifest (const std::string& binary, const std::string& presets)
{
    return std::string (prefixes) + "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n\n" + plugin +
           "\n\ta lv2:Plugin ;\n\tlv2:binary <" + binary + "> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n" + ui +
           "\n\ta ui:X11UI ;\n\tlv2:binary <" + binary + "> ;\n\trdfs:seeAlso <ui.ttl> .\n\n" + presets;
}

bool read (const std::filesystem::path& file, std::string& text)
{
    std::ifstream stream (file, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    text = contents.str();
    return stream.good() || stream.eof();
}

bool write (const std::filesystem::path& file, const std::string& text)
{
    std::ofstream stream (file, std::ios::binary | std::ios::trunc);
    stream << text;
    return stream.good();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr,
                      "usage: corvalis-lv2-turtle <bundle folder> <binary file name> <presets folder>\n");
        return 2;
    }
    const std::filesystem::path bundle = argv[1], presets = argv[3];

    std::string presetDescriptions;
    if (!read (presets / "presets.ttl", presetDescriptions))
    {
        std::fprintf (stderr, "corvalis-lv2-turtle: cannot read the presets in %s\n", presets.c_str());
        return 1;
    }

    // Builds before this one kept the presets in a file of their own.
    std::error_code ignored;
    std::filesystem::remove (bundle / "presets.ttl", ignored);
    const bool written = write (bundle / "manifest.ttl", manifest (argv[2], presetDescriptions)) &&
                         write (bundle / "dsp.ttl", pluginDescription()) &&
                         write (bundle / "ui.ttl", uiDescription());
    if (!written)
    {
        std::fprintf (stderr, "corvalis-lv2-turtle: cannot write into %s\n", bundle.c_str());
        return 1;
    }
    return 0;
}
