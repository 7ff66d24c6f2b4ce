/*
 * Turns the command line into checked render settings or a one-line error. The small parsers
 * return an empty optional for bad text, and the main parser adds the message that names the
 * option and its range. Arguments are read in one pass, stopping at the first error or at a help
 * request. The output path is settled after that pass, because its default depends on the input,
 * and is then compared with the input so that a render cannot replace its own source.
 */
#include "RenderOptions.h"

#include "processor/Voicings.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace
{
// Accepts text only if all of it is a finite number: "3 " passes after trimming, while "3dB",
// "nan" and an empty string give nothing.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    char* end = nullptr;
    const auto value = std::strtod (trimmed.toRawUTF8(), &end);
    // strtod stops at the first character it cannot use, so anything but the terminator there
    // means trailing text.
    if (end == nullptr || *end != '\0' || !std::isfinite (value))
        return std::nullopt;

    return value;
}

// Goes through parseNumber, so "5.0" counts as 5 while "5.5" is refused.
std::optional<int> parseInteger (const juce::String& text)
{
    const auto value = parseNumber (text);
    if (!value || *value != std::floor (*value))
        return std::nullopt;

    return (int) *value;
}

juce::String voicingList()
{
    juce::StringArray names;
    for (const auto* name : voicings::names)
        names.add (name);
    return names.joinIntoString (", ");
}

// Names are tried first, ignoring case, then a number as an index from 0 to one below the count.
std::optional<int> parseTone (const juce::String& text)
{
    for (int index = 0; index < voicings::count; ++index)
        if (text.equalsIgnoreCase (voicings::names[(size_t) index]))
            return index;

    if (const auto index = parseInteger (text); index && *index >= 0 && *index < voicings::count)
        return index;

    return std::nullopt;
}

// An absolute path is kept as it is; only a relative one is joined to the working directory.
juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Comparing link targets also works for an output that does not exist yet. The file system check
// then catches one file reached by two different paths, such as hard links.
bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a.getLinkedTarget() == b.getLinkedTarget())
        return true;

    std::error_code error;
    // Passing an error code makes a failed comparison return false instead of throwing.
    return a.exists() && b.exists() &&
           std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(),
                                        error);
}
} // namespace

// The ranges and defaults in this text are typed by hand and must be kept in step with the checks
// in parseRenderOptions and the defaults in RenderOptions.
juce::String renderUsage()
{
    return "usage: corvalis-render [options] [input.wav|.aif|.flac]\n"
           "Renders an audio file (or, with no input, a built-in 10 s demo) through the built Corvalis "
           "VST3.\n"
           "  -o, --output <file>   32-bit float WAV to write (default: <input>-corvalis.wav, "
           "corvalis-demo.wav)\n"
           "  --effect <dB>         -20 to 20 (default 0)\n"
           "  --attack <index>      1 to 9 (default 5)\n"
           "  --release <index>     1 to 9 (default 5)\n"
           "  --tone <name|index>   " +
           voicingList() +
           " or 0 to 6 (default Natural)\n"
           "  --block <frames>      1 to 8192 (default 512)\n"
           "  --plugin <bundle>     the Corvalis.vst3 bundle to load (default: this build's when run from\n"
           "                        it, else the first of ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3)\n"
           "  -h, --help            show this text\n";
}

ParsedOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& defaultPlugin)
{
    RenderOptions options;
    options.plugin = defaultPlugin;
    // Kept apart from the options so that an output that was not given can be told from one that
    // was.
    std::optional<juce::File> output;

    const auto fail = [] (const juce::String& message) { return ParsedOptions{std::nullopt, message}; };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Returns at once, so later arguments are not checked and the output stays unset.
        if (argument == "-h" || argument == "--help")
        {
            options.showHelp = true;
            return {options, {}};
        }

        if (!argument.startsWith ("-"))
        {
            if (options.input != juce::File())
                return fail ("only one input file can be given (got " + options.input.getFileName() +
                             " and " + argument + ")");
            options.input = resolve (argument);
            continue;
        }

        // Past this point an argument is an option with one value. The value is taken as it
        // stands, so the -6 in "--effect -6" is not mistaken for an option.
        if (i + 1 >= arguments.size())
            return fail ("option " + argument + " needs a value");

        const auto value = arguments[++i];

        if (argument == "-o" || argument == "--output")
        {
            output = resolve (value);
        }
        else if (argument == "--plugin")
        {
            options.plugin = resolve (value);
        }
        else if (argument == "--effect")
        {
            const auto effect = parseNumber (value);
            if (!effect || *effect < -20.0 || *effect > 20.0)
                return fail ("--effect must be a number of dB from -20 to 20 (got '" + value + "')");
            options.effectDb = (float) *effect;
        }
        else if (argument == "--attack" || argument == "--release")
        {
            const auto index = parseInteger (value);
            if (!index || *index < 1 || *index > 9)
                return fail (argument + " must be a whole number from 1 to 9 (got '" + value + "')");
            (argument == "--attack" ? options.attack : options.release) = *index;
        }
        else if (argument == "--tone")
        {
            const auto tone = parseTone (value);
            if (!tone)
                return fail ("--tone must be one of " + voicingList() + " or an index from 0 to 6 (got '" +
                             value + "')");
            options.tone = *tone;
        }
        else if (argument == "--block")
        {
            const auto frames = parseInteger (value);
            if (!frames || *frames < 1 || *frames > 8192)
                return fail ("--block must be a whole number of frames from 1 to 8192 (got '" + value + "')");
            options.blockSize = *frames;
        }
        else
        {
            return fail ("unknown option " + argument + " (see --help)");
        }
    }

    // Without -o, "take.flac" gives "take-corvalis.wav" in the same folder.
    if (output)
        options.output = *output;
    else if (options.input == juce::File())
        options.output = resolve ("corvalis-demo.wav");
    else
        options.output =
            options.input.getSiblingFile (options.input.getFileNameWithoutExtension() + "-corvalis.wav");

    if (options.input != juce::File() && sameFile (options.input, options.output))
        return fail ("the output " + options.output.getFullPathName() +
                     " is the input file; choose another output");

    return {options, {}};
}
