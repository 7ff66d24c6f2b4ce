/*
 * Reads the command line into RenderOptions and writes the help text, both from one table of
 * options. parseRenderOptions finds each option's row, takes the next argument if the row names a
 * value, and runs the row's function, which writes through Parsing; the first message returned
 * ends the reading. Rules that join several options, such as the output format, are checked after
 * the loop, so those options may come in any order. Control values are stored as typed, since
 * their ranges belong to the plug-in.
 */
#include "RenderOptions.h"

namespace
{
// Limits both --jobs and the default taken from the cores. The help texts of --jobs and --block
// spell out 64 and 8192 themselves, so a change here needs one there too.
constexpr int maxJobs = 64;
constexpr int maxBlockSize = 8192;

// Takes digits alone, with spaces around them: "+4", "-1" and "1.5" are refused, while "0" passes
// and is left to the caller's range check.
std::optional<int> parseInteger (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly ("0123456789"))
        return std::nullopt;
    // Eight digits at most, so the largest value, 99999999, fits an int without overflow. Leading
    // zeros count towards the length.
    return trimmed.length() < 9 ? std::optional<int> (trimmed.getIntValue()) : std::nullopt;
}

juce::File resolve (const juce::String& path)
{
    // getChildFile returns an absolute path as it is, so both kinds of path can go through here.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// "K/N" with 1 <= K <= N.
std::optional<RenderOptions::Shard> parseShard (const juce::String& text)
{
    // Split at the first slash: "2/4" gives 2 and 4, while "1/2/4" leaves "2/4" as the count,
    // which is not all digits and so is refused.
    const auto index = parseInteger (text.upToFirstOccurrenceOf ("/", false, false));
    const auto count = parseInteger (text.fromFirstOccurrenceOf ("/", false, false));
    // An index of at least 1 that is no greater than the count also rules out a count of 0.
    if (!text.containsChar ('/') || !index || !count || *index < 1 || *index > *count)
        return std::nullopt;
    return RenderOptions::Shard{*index, *count};
}

// A factory preset by its name, in any case; a name of the bank is taken before a file of that name.
const product::FactoryPreset* findFactoryPreset (const juce::String& name)
{
    // Taken by reference, since the address returned must be that of the bank's own entry and not
    // of a loop copy. The options point into the bank and own nothing.
    for (const auto& preset : product::factoryPresets)
        if (name.trim().equalsIgnoreCase (preset.name))
            return &preset;
    return nullptr;
}

// Which file format to write: --format, else the extension of -o, else WAV; the bit depth is --bits, else
// 32-bit float in WAV and 24 bits in the formats without float.
juce::String chooseFormat (RenderOptions& options, const std::optional<Container>& formatOption,
                           const std::optional<int>& bitsOption)
{
    auto container = formatOption.value_or (Container::wav);

    if (options.output)
    {
        // getFileExtension keeps the dot while --format passes the bare word, so
        // containerForExtension has to take both ".flac" and "flac".
        const auto byExtension = containerForExtension (options.output->getFileExtension());
        // An unknown extension is an error even when --format is given, because the name of the
        // output would not show its format.
        if (!byExtension)
            return "cannot tell the format of " + options.output->getFileName() +
                   " from its extension: use .wav, .flac, .aif or .aiff";
        // A contradiction is reported rather than settled: "-o a.wav --format flac" fails.
        if (formatOption && *formatOption != *byExtension)
            return "--format " + containerName (*formatOption).toLowerCase() + " does not match " +
                   options.output->getFileName();
        container = *byExtension;
    }

    options.format.container = container;
    // "-o a.flac" without --bits gives 24, and no output option at all gives 32-bit float WAV.
    options.format.bits = bitsOption.value_or (container == Container::wav ? 32 : 24);
    // Asked last, because the answer depends on container and depth together.
    return options.format.problem().value_or (juce::String());
}

// What reading the command line gathers besides the options themselves.
struct Parsing
{
    // Refers to the options being built in parseRenderOptions, so a row's function changes them
    // directly.
    RenderOptions& options;
    // Kept apart from options.format, whose defaults could not show whether --format or --bits was
    // typed; chooseFormat needs to know.
    std::optional<Container> formatOption;
    std::optional<int> bitsOption;
};

// Applies an option's value (empty for a flag); returns what is wrong with it.
using Apply = juce::String (*) (Parsing&, const juce::String& value);

// Groups the rows under the help's headings; parsing takes no notice of it.
enum class Section
{
    files,
    settings,
    other
};

// One row drives both parsing and help. valueName does more than label the value: when it is set,
// the parser consumes the next argument.
struct Option
{
    const char* shortName; // or nullptr
    const char* longName;
    const char* valueName; // nullptr for a flag
    Section section;
    const char* help; // for a control, its name in the plug-in, whose range the help shows
    Apply apply;
    // Last, so that rows for ordinary options can leave it out. When true, help is the key under
    // which renderUsage looks up the control's range.
    bool isControl = false;
};

// Cannot fail: the text is kept as it is and resolveSettings checks it against the loaded plug-in.
// Giving a control twice stores two entries in the order typed.
juce::String control (Parsing& parsing, const juce::String& name, const juce::String& value)
{
    parsing.options.controls.emplace_back (name, value);
    return {};
}

// clang-format off
const Option optionTable[] = {
    {"-o", "--output", "<file>", Section::files,
     "the output of a single input (default: <input>-corvalis.<ext> beside it,\n"
     "or corvalis-demo.<ext>); its extension picks the format",
     [] (Parsing& p, const juce::String& v) { p.options.output = resolve (v); return juce::String(); }},
    {nullptr, "--output-dir", "<folder>", Section::files, "write every output there, mirroring the inputs' folders",
     [] (Parsing& p, const juce::String& v) { p.options.outputDir = resolve (v); return juce::String(); }},
    {"-r", "--recursive", nullptr, Section::files, "also render the files in the folders' subfolders",
     [] (Parsing& p, const juce::String&) { p.options.recursive = true; return juce::String(); }},
    {nullptr, "--overwrite", nullptr, Section::files, "replace outputs that exist (never the input itself)",
     [] (Parsing& p, const juce::String&) { p.options.overwrite = true; return juce::String(); }},
    {nullptr, "--format", "wav|flac|aiff", Section::files, "the output format when no -o names it (default wav)",
     [] (Parsing& p, const juce::String& v)
     {
         p.formatOption = containerForExtension (v);
         return p.formatOption ? juce::String() : "--format must be wav, flac or aiff (got '" + v + "')";
     }},
    {nullptr, "--bits", "16|24|32f", Section::files, "sample format (default 32f in WAV, 24 in FLAC and AIFF)",
     [] (Parsing& p, const juce::String& v)
     {
         // "32f" needs its own case because parseInteger takes digits alone. A plain "32" is
         // accepted too and means the same float format.
         const auto bits = v == "32f" ? std::optional<int> (32) : parseInteger (v);
         if (!bits || (*bits != 16 && *bits != 24 && *bits != 32))
             return "--bits must be 16, 24 or 32f (got '" + v + "')";
         p.bitsOption = bits;
         return juce::String();
     }},
    {nullptr, "--no-dither", nullptr, Section::files, "round 16- and 24-bit outputs without TPDF dither",
     [] (Parsing& p, const juce::String&) { p.options.format.dither = false; return juce::String(); }},
    {nullptr, "--jobs", "<n>", Section::files, "files rendered at once, 1 to 64 (default: the number of cores)",
     [] (Parsing& p, const juce::String& v)
     {
         const auto jobs = parseInteger (v);
         // A typed number out of range is an error, whereas the default from the core count is
         // clamped.
         if (!jobs || *jobs < 1 || *jobs > maxJobs)
             return "--jobs must be a whole number from 1 to " + juce::String (maxJobs) + " (got '" + v + "')";
         p.options.jobs = *jobs;
         return juce::String();
     }},
    {nullptr, "--report", "<file.json>", Section::files, "write the settings, loudness and outcome of every file",
     [] (Parsing& p, const juce::String& v) { p.options.report = resolve (v); return juce::String(); }},
    {nullptr, "--no-loudness", nullptr, Section::files, "leave out measuring loudness and peaks (faster: the sound alone)",
     [] (Parsing& p, const juce::String&) { p.options.measureLoudness = false; return juce::String(); }},
    {nullptr, "--shard", "<K/N>", Section::files,
     "render only the K-th of N parts of the batch (by the inputs' paths\n"
     "within what was named, the same on every machine), e.g. 2/4",
     [] (Parsing& p, const juce::String& v)
     {
         p.options.shard = parseShard (v);
         return p.options.shard ? juce::String()
                                : "--shard must be K/N, whole numbers with 1 <= K <= N (got '" + v + "')";
     }},
    {nullptr, "--merge-reports", "<out.json>", Section::other,
     "combine the --report files of all shards of one batch, given as\n"
     "the inputs, into one report of the whole batch",
     [] (Parsing& p, const juce::String& v)
     {
         // The value names the file to write; the reports to combine arrive as ordinary inputs. A
         // later option that sets an action replaces this one.
         p.options.action = RenderOptions::Action::mergeReports;
         p.options.mergedReport = resolve (v);
         return juce::String();
     }},

    {nullptr, "--effect", "<dB>", Section::settings, "Effect",
     [] (Parsing& p, const juce::String& v) { return control (p, "Effect", v); }, true},
    {nullptr, "--attack", "<index>", Section::settings, "Attack",
     [] (Parsing& p, const juce::String& v) { return control (p, "Attack", v); }, true},
    {nullptr, "--release", "<index>", Section::settings, "Release",
     [] (Parsing& p, const juce::String& v) { return control (p, "Release", v); }, true},
    {nullptr, "--tone", "<name|index>", Section::settings, "Tone",
     [] (Parsing& p, const juce::String& v) { return control (p, "Tone", v); }, true},
    {nullptr, "--preset", "<name|file>", Section::settings,
     "a factory preset (see --list-presets) or a .vstpreset saved by a DAW;\nthe options above override it",
     [] (Parsing& p, const juce::String& v)
     {
         // Text that matches no factory name is taken as a path. Whether the file can be read is
         // found out later, in resolveSettings.
         p.options.factoryPreset = findFactoryPreset (v);
         if (p.options.factoryPreset == nullptr)
             p.options.preset = resolve (v);
         return juce::String();
     }},
    {nullptr, "--save-preset", "<file>", Section::settings, "write the settings as a .vstpreset (with no input, only that)",
     [] (Parsing& p, const juce::String& v) { p.options.savePreset = resolve (v); return juce::String(); }},
    {nullptr, "--block", "<frames>", Section::settings, "the block size the plug-in is driven with, 1 to 8192 (default 512)",
     [] (Parsing& p, const juce::String& v)
     {
         // No number, zero and too large a number share one message, as parseInteger gives nothing
         // for nine digits or more.
         const auto frames = parseInteger (v);
         if (!frames || *frames < 1 || *frames > maxBlockSize)
             return "--block must be a whole number of frames from 1 to " + juce::String (maxBlockSize) +
                    " (got '" + v + "')";
         p.options.blockSize = *frames;
         return juce::String();
     }},
    {nullptr, "--plugin", "<plug-in>", Section::settings,
     "the Corvalis.vst3, or Corvalis.clap, to load (default: this build's\n"
     "VST3 when run from it, else the first of ~/.vst3, /usr/lib/vst3,\n"
     "/usr/local/lib/vst3)",
     [] (Parsing& p, const juce::String& v) { p.options.plugin = resolve (v); return juce::String(); }},

    {nullptr, "--list-tones", nullptr, Section::other, "list the tones the plug-in offers",
     [] (Parsing& p, const juce::String&) { p.options.action = RenderOptions::Action::listTones; return juce::String(); }},
    {nullptr, "--list-presets", nullptr, Section::other, "list the factory presets with their settings",
     [] (Parsing& p, const juce::String&) { p.options.action = RenderOptions::Action::listPresets; return juce::String(); }},
    {nullptr, "--version", nullptr, Section::other, "show the renderer's version",
     [] (Parsing& p, const juce::String&) { p.options.action = RenderOptions::Action::showVersion; return juce::String(); }},
    {"-h", "--help", nullptr, Section::other, "show this text",
     [] (Parsing& p, const juce::String&) { p.options.action = RenderOptions::Action::showHelp; return juce::String(); }},
};
// clang-format on

const Option* findOption (const juce::String& argument)
{
    // The whole argument must match, case included, so "--jobs=4" and joined short flags are not
    // found. The pointer returned is into the table and stays valid.
    for (const auto& option : optionTable)
        if (argument == option.longName || (option.shortName != nullptr && argument == option.shortName))
            return &option;
    return nullptr;
}

// "  -o, --output <file>     the output ...", its help's further lines under its first.
juce::String helpLines (const Option& option, const juce::String& help)
{
    constexpr int helpColumn = 26;
    auto names = juce::String ("  ") +
                 (option.shortName != nullptr ? juce::String (option.shortName) + ", " : "") +
                 option.longName + (option.valueName != nullptr ? juce::String (" ") + option.valueName : "");
    // Padded to 25 characters, then one space, so help starts at column 26. "  -r, --recursive" is
    // 17 long and gets 8 more spaces; "  --merge-reports <out.json>" is 28 long, is not padded,
    // and still has a space before its help.
    names = names.paddedRight (' ', helpColumn - 1) + " ";
    return names + help.replace ("\n", "\n" + juce::String::repeatedString (" ", helpColumn)) + "\n";
}
} // namespace

juce::String renderUsage (const std::map<juce::String, juce::String>& controlRanges)
{
    juce::String text =
        "usage: corvalis-render [options] [file or folder ...]\n"
        "Renders audio files through the Corvalis VST3 (or CLAP) as a DAW plays them (with no input, a\n"
        "built-in 10 s demo). Mono or stereo WAV, AIFF and FLAC in; each output keeps its input's rate\n"
        "and channels.\n";

    // This order sets the order of the sections; within one, rows follow the table. A new Section
    // value needs a heading here, or its options are missing from the help.
    const std::pair<Section, const char*> headings[] = {
        {Section::files, "\nFiles\n"},
        {Section::settings, "\nSettings (ranges as the plug-in reports them)\n"},
        {Section::other, "\n"}};
    for (const auto& [section, heading] : headings)
    {
        text << heading;
        for (const auto& option : optionTable)
        {
            if (option.section != section)
                continue;
            // An ordinary row prints its own text, a control the range reported for it. An empty
            // map is fine: the controls then carry the fallback text, so help works without a
            // plug-in.
            if (!option.isControl)
                text << helpLines (option, option.help);
            else if (const auto range = controlRanges.find (option.help); range != controlRanges.end())
                text << helpLines (option, range->second);
            else
                text << helpLines (option, "(the plug-in could not be loaded to read its range)");
        }
    }
    return text;
}

ParsedOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& defaultPlugin,
                                  int numCores)
{
    RenderOptions options;
    options.plugin = defaultPlugin;
    // No cores reported gives 1 job, and 96 cores give 64.
    options.jobs = juce::jlimit (1, maxJobs, numCores);
    // Holds a reference to options, so what the rows' functions write lands in the object returned
    // below.
    Parsing parsing{options, {}, {}};

    const auto fail = [] (const juce::String& message) { return ParsedOptions{std::nullopt, message}; };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A lone "-" counts as a path, as does anything without a leading dash. A file whose name
        // begins with a dash can be given as "./-take.wav".
        if (!argument.startsWith ("-") || argument == "-")
        {
            options.inputs.add (resolve (argument));
            continue;
        }

        const auto* option = findOption (argument);
        if (option == nullptr)
            return fail ("unknown option " + argument + " (see --help)");
        // Tested before the index moves on, so that an option at the end of the line gives a
        // message instead of an empty value.
        if (option->valueName != nullptr && i + 1 >= arguments.size())
            return fail ("option " + argument + " needs a value");

        // Taken whatever it looks like, which is what lets "--effect -6" pass a negative number.
        // Moving i on keeps the value from being read as an input or option.
        const auto value = option->valueName != nullptr ? arguments[++i] : juce::String();
        if (const auto problem = option->apply (parsing, value); problem.isNotEmpty())
            return fail (problem);
        // Help is shown whatever else the command line holds.
        if (options.action == RenderOptions::Action::showHelp)
            return {options, {}};
    }

    // Returns before the output rules, which concern rendering: here the inputs are reports and
    // the output is already named.
    if (options.action == RenderOptions::Action::mergeReports)
        return options.inputs.isEmpty() ? fail ("--merge-reports needs the shards' reports after it")
                                        : ParsedOptions{options, {}};
    if (options.output && options.outputDir)
        return fail ("give either -o or --output-dir, not both");
    // With no inputs getFirst gives an empty File, which is not a directory, so -o is allowed for
    // the built-in demo.
    if (options.output && (options.inputs.size() > 1 || options.inputs.getFirst().isDirectory()))
        return fail ("-o names the output of a single input file; use --output-dir for several");

    // Waits until the loop is done because -o, --format and --bits together decide the format,
    // wherever they stand on the line.
    if (const auto problem = chooseFormat (options, parsing.formatOption, parsing.bitsOption);
        problem.isNotEmpty())
        return fail (problem);

    return {options, {}};
}
