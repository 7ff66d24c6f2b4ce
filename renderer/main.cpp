// corvalis-render: renders audio files through the Corvalis plug-in, loaded as a DAW loads it.
#include "BatchRenderer.h"
#include "Interruption.h"
#include "PluginHost.h"
#include "Report.h"
#include "ReportMerge.h"

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace
{
// The sample rate and block size the plug-in is first loaded at, to read its controls; each file then
// prepares it at its own rate.
constexpr double probeSampleRate = 48000.0;

int failWith (const juce::String& message, int status = 1)
{
    std::fprintf (stderr, "corvalis-render: %s\n", message.toRawUTF8());
    return status;
}

// Where the plug-in is looked for without --plugin, in order: the build tree this renderer was built in,
// only when it runs from there (a build is tried with its own plug-in), then where Linux VST3 hosts look.
juce::Array<juce::File> pluginSearchPath()
{
    juce::Array<juce::File> places;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    if (self.isAChildOf (juce::File (CORVALIS_BUILD_DIR)))
        places.add (juce::File (CORVALIS_BUILT_VST3));

    places.add (
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Corvalis.vst3"));
    places.add (juce::File ("/usr/lib/vst3/Corvalis.vst3"));
    places.add (juce::File ("/usr/local/lib/vst3/Corvalis.vst3"));
    return places;
}

// The first place that holds the plug-in; none when it is nowhere.
juce::File defaultPlugin()
{
    for (const auto& place : pluginSearchPath())
        if (place.isDirectory())
            return place;
    return {};
}

// On a terminal, one progress line that is redrawn in place and cleared before other output.
class ProgressLine
{
public:
    ProgressLine (int numFiles) : total (numFiles), enabled (isatty (fileno (stderr)) != 0) {}

    void show (const BatchProgress& progress)
    {
        if (!enabled)
            return;
        const auto speed = progress.wallSeconds > 0.0 ? progress.audioSeconds / progress.wallSeconds : 0.0;
        std::fprintf (stderr, "\r\033[K[%d/%d files] %.1f s of audio, %.1fx real time", progress.filesDone,
                      total, progress.audioSeconds, speed);
        std::fflush (stderr);
    }

    void print (FILE* stream, const juce::String& line)
    {
        clear();
        std::fprintf (stream, "%s\n", line.toRawUTF8());
        std::fflush (stream);
    }

    void clear()
    {
        if (enabled)
            std::fprintf (stderr, "\r\033[K");
    }

private:
    int total;
    bool enabled;
};

bool writeAtomically (const juce::File& target, const void* data, size_t size)
{
    const juce::TemporaryFile temporary (target);
    return temporary.getFile().replaceWithData (data, size) && temporary.overwriteTargetFileWithTemporary();
}

juce::String controlsText (const BatchRecord& record)
{
    juce::StringArray parts;
    for (const auto& [name, text] : record.controls)
        parts.add (name + " " + text);
    return parts.joinIntoString (", ");
}

// One instance per job: the one already loaded and as many more; none, with the reason, when one cannot
// be loaded.
std::vector<std::unique_ptr<juce::AudioPluginInstance>>
instancesFor (const RenderOptions& options, std::unique_ptr<juce::AudioPluginInstance> first, int count,
              juce::String& error)
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    instances.push_back (std::move (first));
    while ((int) instances.size() < count)
    {
        auto another = hosting::loadPlugin (options.plugin, probeSampleRate, options.blockSize);
        if (another.instance == nullptr)
        {
            error = "cannot load the plug-in: " + another.error;
            return {};
        }
        instances.push_back (std::move (another.instance));
    }
    return instances;
}

// The help, with the ranges and defaults of the plug-in that would be loaded (without them when there is
// none to load).
int showHelp (const RenderOptions& options)
{
    std::map<juce::String, juce::String> ranges;
    if (options.plugin != juce::File())
        if (auto loaded = hosting::loadPlugin (options.plugin, probeSampleRate, options.blockSize);
            loaded.instance)
            ranges = controlRanges (*loaded.instance);
    std::printf ("%s", renderUsage (ranges).toRawUTF8());
    return 0;
}

// The plug-in loaded, with the command line's settings checked and applied, and played for a moment so
// that the values it shows and saves are the ones just set.
struct PreparedPlugin
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    PluginSettings settings;
};

std::optional<PreparedPlugin> preparePlugin (const RenderOptions& options, juce::String& error)
{
    if (options.plugin == juce::File())
    {
        juce::StringArray places;
        for (const auto& place : pluginSearchPath())
            places.add (place.getFullPathName());
        error = "no Corvalis.vst3 found in " + places.joinIntoString (", ") +
                ": install Corvalis or give --plugin";
        return std::nullopt;
    }

    auto loaded = hosting::loadPlugin (options.plugin, probeSampleRate, options.blockSize);
    if (loaded.instance == nullptr)
    {
        error = "cannot load the plug-in: " + loaded.error;
        return std::nullopt;
    }
    if (options.action == RenderOptions::Action::listTones)
        return PreparedPlugin{std::move (loaded.instance), {}};

    const auto [settings, settingsError] = resolveSettings (*loaded.instance, options);
    if (!settings)
    {
        error = settingsError;
        return std::nullopt;
    }

    if (error = applySettings (*loaded.instance, *settings, 2, probeSampleRate, options.blockSize);
        error.isNotEmpty())
        return std::nullopt;
    juce::AudioBuffer<float> silence (2, options.blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    loaded.instance->processBlock (silence, midi);
    return PreparedPlugin{std::move (loaded.instance), *settings};
}

int listTones (juce::AudioPluginInstance& plugin)
{
    const auto names = toneNames (plugin);
    for (int index = 0; index < names.size(); ++index)
        std::printf ("%d %s\n", index, names[index].toRawUTF8());
    return names.isEmpty() ? failWith ("the plug-in has no Tone control") : 0;
}

// The factory bank as a table: each preset's name, settings and purpose.
int listPresets()
{
    for (const auto& preset : product::factoryPresets)
        std::printf ("%-18s Effect %+5.1f dB, Attack %d, Release %d, Tone %-8s  %s\n", preset.name,
                     preset.effectDb, preset.attack, preset.release, preset.tone, preset.purpose);
    return 0;
}

bool succeeded (const FileResult& file)
{
    return file.status == FileResult::Status::rendered || file.status == FileResult::Status::skipped;
}

// Renders the batch with one instance per job, printing each file's outcome as it ends, and records it.
// Returns the exit status: 0 when every file was rendered or kept, 1 when one failed or is damaged, 128
// plus the signal's number when a signal stopped the batch.
int renderBatchOf (const RenderOptions& options, const std::vector<RenderJob>& jobs, PreparedPlugin prepared,
                   BatchRecord& record)
{
    record.jobs = juce::jlimit (1, juce::jmax (1, (int) jobs.size()), options.jobs);
    juce::String loadError;
    auto instances = instancesFor (options, std::move (prepared.instance), record.jobs, loadError);
    if (instances.empty())
        return failWith (loadError);

    ProgressLine progress ((int) jobs.size());
    std::printf (
        "Rendering %d file%s%s through %s (%s; %s; block %d; %d job%s)\n", (int) jobs.size(),
        jobs.size() == 1 ? "" : "s",
        record.shard ? (" (shard " + juce::String (record.shard->index) + "/" +
                        juce::String (record.shard->count) + " of " + juce::String (record.batchFiles) + ")")
                           .toRawUTF8()
                     : "",
        options.plugin.getFullPathName().toRawUTF8(), controlsText (record).toRawUTF8(),
        options.format.describe().toRawUTF8(), options.blockSize, record.jobs, record.jobs == 1 ? "" : "s");

    interruption::watch();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    record.files = renderBatch (
        jobs, instances,
        RenderSetup{prepared.settings, options.format, options.blockSize, options.overwrite,
                    options.measureLoudness, options.jobs > (int) jobs.size()},
        interruption::requested(),
        [&] (const FileResult& result)
        {
            const auto name =
                result.job.input == juce::File() ? juce::String ("demo") : result.job.input.getFullPathName();
            if (result.status != FileResult::Status::rendered)
                progress.print (stderr, "corvalis-render: " + name + ": " + result.message);
            if (result.status == FileResult::Status::rendered || result.status == FileResult::Status::damaged)
                progress.print (stdout, describeResult (result));
        },
        [&] (const BatchProgress& done) { progress.show (done); });
    record.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - started) * 1.0e-3;
    progress.clear();

    if (interruption::requested())
    {
        record.interrupted = true;
        const auto signal = interruption::signalNumber();
        progress.print (
            stderr, "corvalis-render: stopped by " + juce::String (signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                        " after " + juce::String ((int) record.files.size()) + " of " +
                        juce::String ((int) jobs.size()) +
                        " files; the finished outputs are kept, and the same command renders the rest");
        return 128 + signal;
    }

    const auto allSucceeded = std::all_of (record.files.begin(), record.files.end(), succeeded);
    if (jobs.size() > 1)
        progress.print (allSucceeded ? stdout : stderr, summarise (record));
    return allSucceeded ? 0 : 1;
}

int run (const RenderOptions& options)
{
    if (options.action == RenderOptions::Action::showHelp)
        return showHelp (options);
    if (options.action == RenderOptions::Action::showVersion)
    {
        std::printf ("corvalis-render %s\n", CORVALIS_VERSION);
        return 0;
    }
    if (options.action == RenderOptions::Action::listPresets)
        return listPresets();
    if (options.action == RenderOptions::Action::mergeReports)
    {
        juce::String merged;
        if (const auto problem = mergeReports (options.inputs, merged); problem.isNotEmpty())
            return failWith (problem);
        if (!writeAtomically (*options.mergedReport, merged.toRawUTF8(), merged.getNumBytesAsUTF8()))
            return failWith ("cannot write " + options.mergedReport->getFullPathName());
        std::printf ("merged %d reports into %s\n", options.inputs.size(),
                     options.mergedReport->getFullPathName().toRawUTF8());
        return 0;
    }

    juce::String error;
    auto prepared = preparePlugin (options, error);
    if (!prepared)
        return failWith (error);
    if (options.action == RenderOptions::Action::listTones)
        return listTones (*prepared->instance);

    BatchRecord record;
    record.rendererVersion = CORVALIS_VERSION;
    record.plugin = options.plugin;
    record.preset = options.preset;
    record.factoryPreset = options.factoryPreset != nullptr ? options.factoryPreset->name : "";
    record.controls = describeControls (*prepared->instance);
    record.format = options.format;
    record.blockSize = options.blockSize;
    record.measureLoudness = options.measureLoudness;
    record.shard = options.shard;

    if (options.savePreset)
    {
        const auto preset = presetOf (*prepared->instance);
        if (preset.isEmpty() || !writeAtomically (*options.savePreset, preset.getData(), preset.getSize()))
            return failWith ("cannot write the preset " + options.savePreset->getFullPathName());
        std::printf ("saved %s (%s)\n", options.savePreset->getFullPathName().toRawUTF8(),
                     controlsText (record).toRawUTF8());
        if (options.inputs.isEmpty())
            return 0;
    }

    const auto batch = planBatch (options);
    if (batch.empty())
        return failWith ("no WAV, AIFF or FLAC files in " + options.inputs.getFirst().getFullPathName() +
                         (options.recursive ? "" : " (--recursive also looks in its subfolders)"));
    record.batchFiles = (int) batch.size();
    // A shard may hold no file at all (more shards than files); its report still says so.
    const auto jobs = options.shard ? shardOf (batch, *options.shard) : batch;

    const auto status = renderBatchOf (options, jobs, std::move (*prepared), record);
    if (options.report && (!record.files.empty() || record.interrupted || jobs.empty()))
    {
        const auto json = reportJson (record);
        if (!writeAtomically (*options.report, json.toRawUTF8(), json.getNumBytesAsUTF8()))
            return failWith ("cannot write the report " + options.report->getFullPathName());
    }
    return status;
}
} // namespace

int main (int argc, char* argv[])
{
    // Each file's meters take a few megabytes from libebur128, zeroed. By default glibc gives such blocks
    // back to the kernel when a file ends and faults them in again for the next, and those page faults
    // serialise parallel jobs; kept in the heap, the memory is reused.
    mallopt (M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt (M_TRIM_THRESHOLD, 512 * 1024 * 1024);

    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseRenderOptions (arguments, defaultPlugin(), juce::SystemStats::getNumCpus());
    if (!parsed.options)
        return failWith (parsed.error, 2);

    return run (*parsed.options);
}
