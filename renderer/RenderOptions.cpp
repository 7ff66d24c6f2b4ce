#include "RenderOptions.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr int maxJobs = 64;
constexpr int maxBlockSize = 8192;

std::optional<int> parseInteger (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly ("0123456789"))
        return std::nullopt;
    return trimmed.length() < 9 ? std::optional<int> (trimmed.getIntValue()) : std::nullopt;
}

juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// The control options and the name the plug-in gives each control.
const std::pair<const char*, const char*> controlOptions[] = {
    {"--effect", "Effect"}, {"--attack", "Attack"}, {"--release", "Release"}, {"--tone", "Tone"}};

// Which file format to write: --format, else the extension of -o, else WAV; the bit depth is --bits, else
// 32-bit float in WAV and 24 bits in the formats without float.
juce::String chooseFormat (RenderOptions& options, const std::optional<Container>& formatOption,
                           const std::optional<int>& bitsOption)
{
    auto container = formatOption.value_or (Container::wav);

    if (options.output)
    {
        const auto byExtension = containerForExtension (options.output->getFileExtension());
        if (!byExtension)
            return "cannot tell the format of " + options.output->getFileName() +
                   " from its extension: use .wav, .flac, .aif or .aiff";
        if (formatOption && *formatOption != *byExtension)
            return "--format " + containerName (*formatOption).toLowerCase() + " does not match " +
                   options.output->getFileName();
        container = *byExtension;
    }

    options.format.container = container;
    options.format.bits = bitsOption.value_or (container == Container::wav ? 32 : 24);
    return options.format.problem().value_or (juce::String());
}
} // namespace

juce::String renderUsage()
{
    return "usage: corvalis-render [options] [file or folder ...]\n"
           "Renders audio files through the Corvalis VST3 as a DAW plays them (with no input, a built-in 10 "
           "s\n"
           "demo). Mono or stereo WAV, AIFF and FLAC in; each output keeps its input's rate and channels.\n"
           "\n"
           "Files\n"
           "  -o, --output <file>     the output of a single input (default: <input>-corvalis.<ext> beside "
           "it,\n"
           "                          or corvalis-demo.<ext>); its extension picks the format\n"
           "  --output-dir <folder>   write every output there, mirroring the inputs' folders\n"
           "  -r, --recursive         also render the files in the folders' subfolders\n"
           "  --overwrite             replace outputs that exist (never the input itself)\n"
           "  --format wav|flac|aiff  the output format when no -o names it (default wav)\n"
           "  --bits 16|24|32f        sample format (default 32f in WAV, 24 in FLAC and AIFF)\n"
           "  --no-dither             round 16- and 24-bit outputs without TPDF dither\n"
           "  --jobs <n>              files rendered at once, 1 to 64 (default: the number of cores)\n"
           "  --report <file.json>    write the settings, loudness and outcome of every file\n"
           "\n"
           "Settings (ranges as the plug-in reports them)\n"
           "  --effect <dB>           -20 to 20 (default 0)\n"
           "  --attack <index>        1 to 9 (default 5)\n"
           "  --release <index>       1 to 9 (default 5)\n"
           "  --tone <name|index>     see --list-tones (default Natural)\n"
           "  --preset <file>         a .vstpreset saved by a DAW; the options above override it\n"
           "  --save-preset <file>    write the settings as a .vstpreset (with no input, only that)\n"
           "  --block <frames>        the block size the plug-in is driven with, 1 to 8192 (default 512)\n"
           "  --plugin <bundle>       the Corvalis.vst3 to load (default: this build's when run from it,\n"
           "                          else the first of ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3)\n"
           "\n"
           "  --list-tones            list the tones the plug-in offers\n"
           "  --version               show the renderer's version\n"
           "  -h, --help              show this text\n";
}

ParsedOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& defaultPlugin,
                                  int numCores)
{
    RenderOptions options;
    options.plugin = defaultPlugin;
    options.jobs = juce::jlimit (1, maxJobs, numCores);
    std::optional<Container> formatOption;
    std::optional<int> bitsOption;

    const auto fail = [] (const juce::String& message) { return ParsedOptions{std::nullopt, message}; };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (!argument.startsWith ("-") || argument == "-")
        {
            options.inputs.add (resolve (argument));
            continue;
        }

        if (argument == "-h" || argument == "--help")
        {
            options.action = RenderOptions::Action::showHelp;
            return {options, {}};
        }
        if (argument == "--version")
            options.action = RenderOptions::Action::showVersion;
        else if (argument == "--list-tones")
            options.action = RenderOptions::Action::listTones;
        else if (argument == "-r" || argument == "--recursive")
            options.recursive = true;
        else if (argument == "--overwrite")
            options.overwrite = true;
        else if (argument == "--no-dither")
            options.format.dither = false;
        else
        {
            if (i + 1 >= arguments.size())
                return fail ("option " + argument + " needs a value");

            const auto value = arguments[++i];
            const auto control = std::find_if (std::begin (controlOptions), std::end (controlOptions),
                                               [&] (const auto& entry) { return argument == entry.first; });

            if (control != std::end (controlOptions))
                options.controls.emplace_back (control->second, value);
            else if (argument == "-o" || argument == "--output")
                options.output = resolve (value);
            else if (argument == "--output-dir")
                options.outputDir = resolve (value);
            else if (argument == "--plugin")
                options.plugin = resolve (value);
            else if (argument == "--preset")
                options.preset = resolve (value);
            else if (argument == "--save-preset")
                options.savePreset = resolve (value);
            else if (argument == "--report")
                options.report = resolve (value);
            else if (argument == "--format")
            {
                formatOption = containerForExtension (value);
                if (!formatOption)
                    return fail ("--format must be wav, flac or aiff (got '" + value + "')");
            }
            else if (argument == "--bits")
            {
                const auto bits = value == "32f" ? std::optional<int> (32) : parseInteger (value);
                if (!bits || (*bits != 16 && *bits != 24 && *bits != 32))
                    return fail ("--bits must be 16, 24 or 32f (got '" + value + "')");
                bitsOption = bits;
            }
            else if (argument == "--jobs")
            {
                const auto jobs = parseInteger (value);
                if (!jobs || *jobs < 1 || *jobs > maxJobs)
                    return fail ("--jobs must be a whole number from 1 to " + juce::String (maxJobs) +
                                 " (got '" + value + "')");
                options.jobs = *jobs;
            }
            else if (argument == "--block")
            {
                const auto frames = parseInteger (value);
                if (!frames || *frames < 1 || *frames > maxBlockSize)
                    return fail ("--block must be a whole number of frames from 1 to " +
                                 juce::String (maxBlockSize) + " (got '" + value + "')");
                options.blockSize = *frames;
            }
            else
                return fail ("unknown option " + argument + " (see --help)");
        }
    }

    if (options.output && options.outputDir)
        return fail ("give either -o or --output-dir, not both");
    if (options.output && (options.inputs.size() > 1 || options.inputs.getFirst().isDirectory()))
        return fail ("-o names the output of a single input file; use --output-dir for several");

    if (const auto problem = chooseFormat (options, formatOption, bitsOption); problem.isNotEmpty())
        return fail (problem);

    return {options, {}};
}
