/*
 * Turns the command line's settings into host values checked against a loaded plug-in, puts
 * instances into them, and reads controls, ranges and tones back as text. resolveSettings yields a
 * PluginSettings, which applySettings then takes for an instance before it plays. Both load a
 * named preset, so checking one changes the plug-in passed in. VST3 and CLAP instances share the
 * .vstpreset form: presetOf and loadPreset choose the path by the instance's type.
 */
#include "PluginSettings.h"

#include "ClapPluginInstance.h"
#include "ProductFacts.h"
#include "Vst3PresetFile.h"

#include <cmath>
#include <cstdlib>

namespace
{
// A control's range as its host sees it: the plug-in's own texts at either end of the normalised range (a
// named step's, its index).
struct ControlRange
{
    double minimum = 0.0;
    double maximum = 0.0;
    // Makes resolveSettings refuse fractions: for a control shown as "0" and "5" at its ends, 2.5
    // is an error although it lies within the range.
    bool wholeNumbers = false;

    explicit ControlRange (const juce::AudioProcessorParameter& parameter)
        : minimum (hosting::plainValueAt (parameter, 0.0f)),
          maximum (hosting::plainValueAt (parameter, 1.0f)),
          // Shown without decimals at both ends: an index, not a quantity.
          wholeNumbers (!parameter.getText (0.0f, 64).containsChar ('.') &&
                        !parameter.getText (1.0f, 64).containsChar ('.'))
    {
    }

    juce::String describe() const { return number (minimum) + " to " + number (maximum); }

    static juce::String number (double value)
    {
        // A whole value goes through int so that a range reads "-20 to 20", not "-20.0 to 20.0";
        // the value has to fit an int.
        return value == std::floor (value) ? juce::String ((int) value) : juce::String (value);
    }
};

// The whole text must be one finite number; otherwise the result is empty.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    char* end = nullptr;
    // strtod stops at the first character it cannot use, so "3dB" leaves end at the "d" and is
    // refused. It also reads "inf" and "nan", which isfinite turns away. end points into trimmed's
    // own text, so trimmed must outlive the test.
    const auto value = std::strtod (trimmed.toRawUTF8(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite (value))
        return std::nullopt;
    return value;
}

// "Effect" gives "--effect": error messages rely on each control's option being its name in lower
// case.
juce::String optionFor (const juce::String& controlName)
{
    return "--" + controlName.toLowerCase();
}

// Gives a tone's index, from its name in any case or from the index itself. With four names "3" is
// taken, while "4", "-1" and "1.5" are refused. With no names at all, nothing matches.
std::optional<float> parseTone (const juce::StringArray& names, const juce::String& text)
{
    if (const auto index = names.indexOf (text.trim(), true); index >= 0)
        return (float) index;

    const auto number = parseNumber (text);
    if (number && *number == std::floor (*number) && *number >= 0 && *number < names.size())
        return (float) *number;
    return std::nullopt;
}

// Returns an error line, or an empty string once the plug-in has loaded the preset. The class ID
// is compared before loading, so that a preset of another plug-in is told apart from a damaged
// one.
juce::String checkPreset (juce::AudioPluginInstance& plugin, const juce::File& file,
                          juce::MemoryBlock& contents)
{
    const auto name = file.getFullPathName();
    if (!file.loadFileAsData (contents))
        return "cannot read the preset " + name;

    const auto classId = hosting::vst3PresetFile::classIdOf (contents);
    if (!classId)
        return "the preset " + name + " is not a VST3 preset (.vstpreset) file";

    // The plug-in's own class ID is read out of a preset it has just given, which works alike for
    // VST3 and CLAP. classId holds a value here, so a plug-in that yields no ID counts as a
    // mismatch.
    if (classId != hosting::vst3PresetFile::classIdOf (presetOf (plugin)))
        return "the preset " + name + " is not a Corvalis preset (it belongs to the plug-in with class ID " +
               *classId + ")";

    return loadPreset (plugin, contents) ? juce::String()
                                         : "the preset " + name + " is damaged: Corvalis cannot load it";
}

// One channel asks for mono, any other count for stereo, the same on input and output. False means
// that the plug-in refused.
bool setLayout (juce::AudioPluginInstance& plugin, int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return plugin.setBusesLayout (layout);
}
} // namespace

juce::MemoryBlock presetOf (juce::AudioPluginInstance& plugin)
{
    const auto* clap = dynamic_cast<hosting::ClapPluginInstance*> (&plugin);
    if (clap == nullptr)
        return hosting::vst3Preset (plugin);
    // No state gives an empty block rather than a preset file around nothing, so a caller can tell
    // by isEmpty.
    const auto state = clap->savedState();
    return state.isEmpty() ? juce::MemoryBlock()
                           : hosting::vst3PresetFile::write ({product::vst3ClassId, state});
}

bool loadPreset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& preset)
{
    auto* clap = dynamic_cast<hosting::ClapPluginInstance*> (&plugin);
    if (clap == nullptr)
        return hosting::loadVst3Preset (plugin, preset);
    const auto contents = hosting::vst3PresetFile::read (preset);
    // The order matters: contents is tested before it is read, and the class ID before the state
    // reaches the CLAP.
    return contents && contents->classId == product::vst3ClassId &&
           clap->loadState (contents->componentState.getData(), contents->componentState.getSize());
}

juce::StringArray toneNames (juce::AudioPluginInstance& plugin)
{
    juce::StringArray names;
    const auto* tone = hosting::findParameter (plugin, "Tone");
    if (tone == nullptr)
        return names;

    // The plug-in shows tones by index; the names are the editor's, for as many tones as it reports.
    const ControlRange range (*tone);
    // Both ends count, so a range of 0 to 3 gives four names. An index beyond the editor's names
    // stands as its number, which keeps later entries in their places.
    for (auto index = (int) range.minimum; index <= (int) range.maximum; ++index)
        names.add (index >= 0 && index < product::voicings::count ? product::voicings::names[(size_t) index]
                                                                  : juce::String (index));
    return names;
}

// Stops at the first problem. Until the last loop, settings.values holds plain values as the
// plug-in shows them; that loop turns them into host values in place.
ResolvedSettings resolveSettings (juce::AudioPluginInstance& plugin, const RenderOptions& options)
{
    const auto fail = [] (const juce::String& message) { return ResolvedSettings{std::nullopt, message}; };
    PluginSettings settings;

    if (options.preset)
    {
        juce::MemoryBlock contents;
        if (const auto problem = checkPreset (plugin, *options.preset, contents); problem.isNotEmpty())
            return fail (problem);
        // Keeps the bytes, not the path, so that applySettings need not read the file again.
        settings.preset = contents;
    }

    // A factory preset's settings first, so that the command line's own values override them.
    if (const auto* preset = options.factoryPreset)
        settings.values = {{"Effect", (float) preset->effectDb},
                           {"Attack", (float) preset->attack},
                           {"Release", (float) preset->release},
                           {"Tone", (float) product::voicings::indexOf (preset->tone)}};

    // Entries are appended, not replaced: a factory preset with --effect leaves two "Effect"
    // entries, and the override depends on the list being applied in order.
    for (const auto& [name, text] : options.controls)
    {
        auto* parameter = hosting::findParameter (plugin, name);
        if (parameter == nullptr)
            return fail ("the plug-in has no control " + name);

        // Tone takes names as well as numbers, so it has its own check and skips the general one
        // below.
        if (name == "Tone")
        {
            const auto names = toneNames (plugin);
            const auto tone = parseTone (names, text);
            if (!tone)
                return fail ("--tone must be one of " + names.joinIntoString (", ") +
                             " or an index from 0 to " + juce::String (names.size() - 1) + " (got '" + text +
                             "')");
            settings.values.emplace_back (name, *tone);
            continue;
        }

        const ControlRange range (*parameter);
        const auto value = parseNumber (text);
        // Both limits are allowed. With ends of 0 and 5 shown without decimals, 2.5 gives
        // "--attack must be a whole number from 0 to 5 (got '2.5')".
        if (!value || *value < range.minimum || *value > range.maximum ||
            (range.wholeNumbers && *value != std::floor (*value)))
            return fail (optionFor (name) + " must be a " + (range.wholeNumbers ? "whole number" : "number") +
                         " from " + range.describe() + " (got '" + text + "')");
        settings.values.emplace_back (name, (float) *value);
    }

    // Mapped once here for every instance and file.
    for (auto& [name, value] : settings.values)
    {
        // Looked up again because a factory preset's names have not passed the check above.
        const auto* parameter = hosting::findParameter (plugin, name);
        if (parameter == nullptr)
            return fail ("the plug-in has no control " + name);
        value = hosting::normalisedValue (*parameter, value);
    }
    return {settings, {}};
}

juce::String applySettings (juce::AudioPluginInstance& plugin, const PluginSettings& settings,
                            int numChannels, double sampleRate, int blockSize)
{
    // Released first: a VST3 plug-in takes a new bus arrangement only while inactive.
    plugin.releaseResources();

    // The layout comes before the preset and the values, since a refusal here makes the rest
    // pointless.
    if (!setLayout (plugin, numChannels))
        return "the plug-in refused a " + juce::String (numChannels) + "-channel layout";

    // Loaded before the values below, so that controls set explicitly override the preset's.
    if (settings.preset && !loadPreset (plugin, *settings.preset))
        return "the plug-in did not take the preset";

    // Gives back the names of controls the plug-in lacks, which become the error line.
    const auto missing =
        hosting::prepareWithNormalisedValues (plugin, settings.values, sampleRate, blockSize);
    return missing.isEmpty() ? juce::String() : "the plug-in has no control " + missing.joinIntoString (", ");
}

std::vector<std::pair<juce::String, juce::String>> describeControls (juce::AudioPluginInstance& plugin)
{
    std::vector<std::pair<juce::String, juce::String>> controls;
    const auto tones = toneNames (plugin);

    for (const auto* name : {"Effect", "Attack", "Release", "Tone"})
        if (const auto* parameter = hosting::findParameter (plugin, name))
        {
            const auto tone = (int) hosting::plainValue (*parameter);
            // The bounds test guards the array: a Tone value with no matching name falls back to
            // the plug-in's own text.
            controls.emplace_back (name, juce::String (name) == "Tone" &&
                                                 juce::isPositiveAndBelow (tone, tones.size())
                                             ? tones[tone]
                                             : parameter->getCurrentValueAsText());
        }
    return controls;
}

// A control the plug-in lacks gets no entry, and renderUsage then prints its fallback text for it.
std::map<juce::String, juce::String> controlRanges (juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, juce::String> ranges;
    const auto tones = toneNames (plugin);

    for (const auto* name : {"Effect", "Attack", "Release", "Tone"})
        if (const auto* parameter = hosting::findParameter (plugin, name))
        {
            // getDefaultValue is on the host's 0 to 1 scale, so it is mapped to the plain value
            // before it is shown.
            const auto defaultValue = hosting::plainValueAt (*parameter, parameter->getDefaultValue());
            if (juce::String (name) == "Tone")
                ranges[name] = "see --list-tones (default " +
                               (juce::isPositiveAndBelow ((int) defaultValue, tones.size())
                                    ? tones[(int) defaultValue]
                                    : ControlRange::number (defaultValue)) +
                               ")";
            else
                ranges[name] = ControlRange (*parameter).describe() + " (default " +
                               ControlRange::number (defaultValue) + ")";
        }
    return ranges;
}
