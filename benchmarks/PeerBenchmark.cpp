// Side-by-side cost of the built Corvalis and the open multiband compressors Debian ships, each hosted the
// way a DAW hosts it (VST3, LV2 and CLAP), and of this build's LV2 DSP linked in with each kernel this CPU
// runs, on the same music-like signal. Run on demand; it asserts nothing.
#include "ClapHost.h"
#include "DemoSignal.h"
#include "LinkedLv2.h"
#include "PluginHost.h"
#include "ProductFacts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSizes[] = {32, 512};

// A parameter set by the name the plug-in gives it. Numbers go through the plug-in's own text mapping
// (hosting::setPlainValue); enumerations are set by their label, because an LV2 host maps an enumeration's
// text by label only and would fall back to the default for a number.
struct Setting
{
    const char* name;
    float plain = 0.0f;
    const char* label = nullptr;
};

enum class Format
{
    vst3,
    lv2,
    clap
};

struct Contender
{
    const char* title;
    Format format;
    const char* package;    // empty for the plug-ins built here
    const char* bundleName; // the LV2 bundle's folder or the CLAP's file
    const char* id;         // the LV2 URI or the CLAP ID; empty for a VST3
    std::vector<Setting> settings;

    bool builtHere() const { return *package == 0; }
};

std::vector<Contender> contenders()
{
    const auto splits = [] (size_t index) { return (float) product::splitHz[index]; };
    // 6 dB toward compression, as in the processBlock benchmark; the other controls at their defaults.
    const std::vector<Setting> corvalis{{"Effect", 6.0f}};
    // Classic mode, four bands: a band starts at each enabled split, so only 2, 4 and 6 are on, moved to
    // Corvalis's frequencies. All eight band modes are set to upward, which covers the four in use whatever
    // numbers they carry. The spectrum graphs only feed the window; left on, they would charge the peer for
    // analysis no audio needs. Its CLAP names its parameters as its LV2 names its ports.
    const std::vector<Setting> lsp{
        {"Compressor mode", 0.0f, "Classic"},   {"Compression band enable 1", 0.0f},
        {"Compression band enable 2", 1.0f},    {"Split frequency 2", splits (0)},
        {"Compression band enable 3", 0.0f},    {"Compression band enable 4", 1.0f},
        {"Split frequency 4", splits (1)},      {"Compression band enable 5", 0.0f},
        {"Compression band enable 6", 1.0f},    {"Split frequency 6", splits (2)},
        {"Compression band enable 7", 0.0f},    {"Compression mode 0", 0.0f, "Up"},
        {"Compression mode 1", 0.0f, "Up"},     {"Compression mode 2", 0.0f, "Up"},
        {"Compression mode 3", 0.0f, "Up"},     {"Compression mode 4", 0.0f, "Up"},
        {"Compression mode 5", 0.0f, "Up"},     {"Compression mode 6", 0.0f, "Up"},
        {"Compression mode 7", 0.0f, "Up"},     {"Input FFT graph enable Left", 0.0f},
        {"Input FFT graph enable Right", 0.0f}, {"Output FFT graph enable Left", 0.0f},
        {"Output FFT graph enable Right", 0.0f}};
    // Its three bands switched on (they start off); its two splits moved to Corvalis's lower two. Both of
    // its formats name the parameters alike.
    const std::vector<Setting> zam{{"ZamComp 1 ON", 1.0f},
                                   {"ZamComp 2 ON", 1.0f},
                                   {"ZamComp 3 ON", 1.0f},
                                   {"Crossover freq 1", splits (0)},
                                   {"Crossover freq 2", splits (1)}};
    return {
        // Every format is hosted as the peers are, so that the formats can be told apart.
        {"Corvalis (VST3)", Format::vst3, "", "", "", corvalis},
        {"Corvalis (LV2)", Format::lv2, "", "", product::lv2Uri, corvalis},
        {"Corvalis (CLAP)", Format::clap, "", "", product::clapId, corvalis},
        // All four bands compressing (Bypass 1..4 are the ports bypass0..3, on by default), fourth-order
        // Linkwitz-Riley (mode 0), Corvalis's splits.
        {"Calf Multiband Compressor",
         Format::lv2,
         "calf-plugins",
         "calf.lv2",
         "http://calf.sourceforge.net/plugins/MultibandCompressor",
         {{"Bypass 1", 0.0f},
          {"Bypass 2", 0.0f},
          {"Bypass 3", 0.0f},
          {"Bypass 4", 0.0f},
          {"Filter Mode", 0.0f, "LR4"},
          {"Split 1/2", splits (0)},
          {"Split 2/3", splits (1)},
          {"Split 3/4", splits (2)}}},
        {"LSP Multiband Compressor Stereo", Format::lv2, "lsp-plugins-lv2", "lsp-plugins.lv2",
         "http://lsp-plug.in/plugins/lv2/mb_compressor_stereo", lsp},
        {"LSP Multiband Compressor Stereo (CLAP)", Format::clap, "lsp-plugins-clap", "lsp-plugins.clap",
         "in.lsp-plug.mb_compressor_stereo", lsp},
        {"ZaMultiCompX2", Format::lv2, "zam-plugins", "ZaMultiCompX2.lv2", "urn:zamaudio:ZaMultiCompX2", zam},
        {"ZaMultiCompX2 (CLAP)", Format::clap, "zam-plugins", "ZaMultiCompX2.clap",
         "com.zamaudio.ZaMultiCompX2", zam},
    };
}

// A bundle in a folder of LV2_PATH, which JUCE's LV2 host does not read.
std::optional<juce::File> findLv2BundleElsewhere (const juce::String& bundleName)
{
    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {}), ":", "");

    for (const auto& folder : folders)
    {
        if (!juce::File::isAbsolutePath (folder))
            continue;

        const auto bundle = juce::File (folder).getChildFile (bundleName);
        if (bundle.isDirectory())
            return bundle;
    }

    return std::nullopt;
}

juce::String notInstalled (const Contender& contender)
{
    return juce::String ("not installed (apt-get install ") + contender.package + ")";
}

// A VST3 or an LV2, through JUCE's hosts.
hosting::LoadedPlugin load (const Contender& contender, int blockSize)
{
    if (contender.format == Format::vst3)
        return hosting::loadVst3 (juce::File (CORVALIS_BUILT_VST3), sampleRate, blockSize);
    if (contender.builtHere())
        return hosting::loadLv2 (juce::File (CORVALIS_BUILT_LV2), contender.id, sampleRate, blockSize);

    // Debian installs into a folder LV2 hosts search anyway; found there, it is loaded from there alone
    // (naming the folder again would have lilv warn about every plug-in in it being loaded twice).
    if (auto installed = hosting::loadInstalledLv2 (contender.id, sampleRate, blockSize);
        installed.instance != nullptr)
        return installed;

    if (const auto bundle = findLv2BundleElsewhere (contender.bundleName))
        return hosting::loadLv2 (*bundle, contender.id, sampleRate, blockSize);

    return {nullptr, notInstalled (contender)};
}

// A CLAP through our CLAP host, activated for the block size; the module outlives the instance.
struct LoadedClap
{
    std::shared_ptr<const clapHost::Module> module;
    std::unique_ptr<clapHost::Instance> instance;
    juce::String error;
};

// Where CLAP hosts look for a plug-in: CLAP_PATH's folders, then the user's and the system's.
std::optional<juce::File> findClap (const juce::String& fileName)
{
    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("CLAP_PATH", {}), ":", "");
    folders.add ("~/.clap");
    folders.add ("/usr/lib/clap");

    for (const auto& folder : folders)
    {
        if (!juce::File::isAbsolutePath (folder))
            continue;
        if (const auto file = juce::File (folder).getChildFile (fileName); file.existsAsFile())
            return file;
    }
    return std::nullopt;
}

LoadedClap loadClap (const Contender& contender, int blockSize)
{
    const auto file = contender.builtHere() ? std::optional (juce::File (CORVALIS_BUILT_CLAP))
                                            : findClap (contender.bundleName);
    if (!file)
        return {nullptr, nullptr, notInstalled (contender)};

    auto module = clapHost::Module::shared (file->getFullPathName().toStdString());
    if (module->factory == nullptr)
        return {nullptr, nullptr, module->error};

    auto instance =
        std::make_unique<clapHost::Instance> (*module, sampleRate, (uint32_t) blockSize, contender.id);
    if (!instance->activated() || instance->params == nullptr)
        return {nullptr, nullptr, juce::String (contender.id) + " could not be created and activated"};
    return {std::move (module), std::move (instance), {}};
}

// Prepares the plug-in and applies the contender's settings; returns a description of any that failed.
// One silent block then carries them in: every timed round prepares again, and JUCE's LV2 host rebuilds a
// plug-in there from its ports, which take the values only with a run.
juce::String prepare (juce::AudioPluginInstance& plugin, const Contender& contender, int blockSize)
{
    plugin.prepareToPlay (sampleRate, blockSize);

    juce::StringArray problems;
    for (const auto& setting : contender.settings)
    {
        auto* parameter = hosting::findParameter (plugin, setting.name);
        if (parameter == nullptr)
            problems.add (juce::String ("no parameter ") + setting.name);
        else if (setting.label == nullptr)
            hosting::setPlainValue (*parameter, setting.plain);
        else if (!parameter->getAllValueStrings().contains (setting.label))
            problems.add (juce::String (setting.name) + " has no choice " + setting.label);
        else
            parameter->setValueNotifyingHost (parameter->getValueForText (setting.label));
    }

    juce::AudioBuffer<float> silence (
        juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silence, midi);

    return problems.joinIntoString ("; ");
}

// The same for a CLAP, all at the start of one silent block, as a playing host sends them. A CLAP's values
// need not be plain (LSP's run from 0 to 1), so each is set through the plug-in's own reading of its text
// where it reads one: a number as the plain value, an enumeration by its label.
juce::String prepare (const clapHost::Instance& plugin, const Contender& contender, int blockSize)
{
    juce::StringArray problems;
    clapHost::Events events;
    for (const auto& setting : contender.settings)
    {
        const auto id = plugin.parameterNamed (setting.name);
        const auto value =
            !id ? std::nullopt
            : setting.label == nullptr
                ? plugin.valueOf (*id, juce::String (setting.plain).toStdString()).value_or (setting.plain)
                : plugin.valueOf (*id, setting.label);
        if (!id)
            problems.add (juce::String ("no parameter ") + setting.name);
        else if (!value)
            problems.add (juce::String (setting.name) + " has no choice " + setting.label);
        else
            events.add (0, *id, *value);
    }

    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    float* silence[] = {left.data(), right.data()};
    if (plugin.process (silence, silence, 2, (uint32_t) blockSize, events) == CLAP_PROCESS_ERROR)
        problems.add ("refused a block");
    return problems.joinIntoString ("; ");
}

juce::String currentText (juce::AudioPluginInstance& plugin, const Setting& setting)
{
    const auto* parameter = hosting::findParameter (plugin, setting.name);
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String ("?");
}

juce::String currentText (const clapHost::Instance& plugin, const Setting& setting)
{
    const auto id = plugin.parameterNamed (setting.name);
    const auto text = id ? plugin.textOf (*id, plugin.value (*id)) : std::nullopt;
    return text ? juce::String (*text) : juce::String ("?");
}

// The settings as the plug-in reports them back, wrapped under the title; shows that they took.
template <typename Plugin> void printSettings (Plugin& plugin, const Contender& contender)
{
    constexpr int indent = 40, width = 117;
    std::printf ("%-*s", indent, contender.title);

    int column = indent;
    const char* separator = "";
    for (const auto& setting : contender.settings)
    {
        const auto text = juce::String (setting.name) + " = " + currentText (plugin, setting);
        if (column > indent && column + 2 + text.length() > width)
        {
            std::printf (",\n%*s", indent, "");
            column = indent;
            separator = "";
        }
        std::printf ("%s%s", separator, text.toRawUTF8());
        column += (int) std::strlen (separator) + text.length();
        separator = ", ";
    }
    std::printf ("\n");
}

void listParameters (juce::AudioPluginInstance& plugin)
{
    std::printf ("  %d in, %d out\n", plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());

    for (auto* parameter : plugin.getParameters())
    {
        const auto choices = parameter->getAllValueStrings();
        std::printf ("  %3d  %-32s = %-12s%s%s\n", parameter->getParameterIndex(),
                     parameter->getName (1024).toRawUTF8(), parameter->getCurrentValueAsText().toRawUTF8(),
                     choices.isEmpty() ? "" : "  choices: ", choices.joinIntoString (" | ").toRawUTF8());
    }
}

// A CLAP's parameters by ID, with their plain ranges.
void listParameters (const clapHost::Instance& plugin)
{
    std::printf ("  %u in, %u out\n", plugin.mainChannels (true), plugin.mainChannels (false));

    for (const auto& info : plugin.parameterInfos())
        std::printf ("  %3u  %-32s = %-12s  %g..%g\n", info.id, info.name,
                     plugin.textOf (info.id, plugin.value (info.id)).value_or ("?").c_str(), info.min_value,
                     info.max_value);
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

// One contender at one block size, hosted (the loaded instance, through JUCE's hosts or our CLAP host) or
// the LV2 DSP linked in (its instance), and the time of every round.
struct Run
{
    Run (juce::String name, bool ours) : title (std::move (name)), builtHere (ours) {}

    juce::String title;
    bool builtHere;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    LoadedClap clap;
    std::unique_ptr<void, decltype (&corvalisLinkedDestroy)> linked{nullptr, &corvalisLinkedDestroy};
    std::vector<double> nsPerFrame;
};

// Renders the whole signal once in place and returns the processing thread's CPU time per frame. The
// input is copied and the plug-in prepared before the clock starts, so only its blocks are timed.
double renderOnce (Run& run, const juce::AudioBuffer<float>& signal, juce::AudioBuffer<float>& work,
                   int blockSize)
{
    if (run.plugin != nullptr)
        run.plugin->prepareToPlay (sampleRate, blockSize);
    else if (run.clap.instance != nullptr)
        run.clap.instance->reactivate (sampleRate, (uint32_t) blockSize);
    else
        corvalisLinkedActivate (run.linked.get());
    work.clear();
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        work.copyFrom (channel, 0, signal, channel, 0, signal.getNumSamples());

    const auto numFrames = signal.getNumSamples();
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    const clapHost::Events noEvents;

    // A DAW's audio thread flushes denormals; without that, plug-ins that rely on it would be charged
    // for slow arithmetic in quiet tails.
    const juce::ScopedNoDenormals noDenormals;
    const auto start = threadCpuSeconds();

    for (int position = 0; position < numFrames; position += blockSize)
    {
        // Referring to the work buffer needs no allocation for a few channels.
        const auto length = std::min (blockSize, numFrames - position);
        if (run.clap.instance != nullptr)
        {
            float* channels[] = {work.getWritePointer (0, position), work.getWritePointer (1, position)};
            run.clap.instance->process (channels, channels, 2, (uint32_t) length, noEvents);
            continue;
        }
        if (run.plugin == nullptr)
        {
            corvalisLinkedRun (run.linked.get(), work.getWritePointer (0, position),
                               work.getWritePointer (1, position), (uint32_t) length);
            continue;
        }
        block.setDataToReferTo (work.getArrayOfWritePointers(), work.getNumChannels(), position, length);
        midi.clear();
        run.plugin->processBlock (block, midi);
    }

    const auto seconds = threadCpuSeconds() - start;
    return seconds * 1e9 / (double) numFrames;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        if (!std::all_of (samples, samples + buffer.getNumSamples(),
                          [] (float x) { return std::isfinite (x); }))
            return false;
    }
    return true;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

int list()
{
    for (const auto& contender : contenders())
    {
        std::printf ("%s%s%s\n", contender.title, *contender.id != 0 ? "  " : "", contender.id);
        if (contender.format == Format::clap)
        {
            const auto loaded = loadClap (contender, 512);
            if (loaded.instance == nullptr)
                std::printf ("  could not be loaded: %s\n", loaded.error.toRawUTF8());
            else
                listParameters (*loaded.instance);
        }
        else
        {
            auto loaded = load (contender, 512);
            if (loaded.instance == nullptr)
                std::printf ("  could not be loaded: %s\n", loaded.error.toRawUTF8());
            else
                listParameters (*loaded.instance);
        }
        std::printf ("\n");
    }
    return 0;
}

// A median and the spread of one contender's rounds at one block size.
struct Row
{
    juce::String title;
    bool builtHere;
    int blockSize;
    double median, fastest, slowest;
};

// A CLAP that loads as a stereo plug-in and takes its settings, prepared for the block size; otherwise
// reported and skipped.
std::optional<Run> loadClapRun (const Contender& contender, int blockSize, bool describeSettings)
{
    auto loaded = loadClap (contender, blockSize);
    if (loaded.instance == nullptr)
    {
        std::printf ("skipped %s at block %d: %s\n", contender.title, blockSize, loaded.error.toRawUTF8());
        return std::nullopt;
    }

    const auto& plugin = *loaded.instance;
    if (plugin.mainChannels (true) != 2 || plugin.mainChannels (false) != 2)
    {
        std::printf ("skipped %s at block %d: not stereo (%u in, %u out)\n", contender.title, blockSize,
                     plugin.mainChannels (true), plugin.mainChannels (false));
        return std::nullopt;
    }

    if (const auto problems = prepare (plugin, contender, blockSize); problems.isNotEmpty())
    {
        std::printf ("skipped %s at block %d: %s\n", contender.title, blockSize, problems.toRawUTF8());
        return std::nullopt;
    }

    if (describeSettings)
        printSettings (plugin, contender);

    Run run (contender.title, contender.builtHere());
    run.clap = std::move (loaded);
    return run;
}

// Every contender that loads as a stereo plug-in and takes its settings, prepared for the block size; the
// others are reported and skipped. Widens maxChannels to the widest plug-in's.
std::vector<Run> loadRuns (const std::vector<Contender>& all, int blockSize, bool describeSettings,
                           int& maxChannels)
{
    std::vector<Run> runs;
    for (const auto& contender : all)
    {
        if (contender.format == Format::clap)
        {
            if (auto run = loadClapRun (contender, blockSize, describeSettings))
                runs.push_back (std::move (*run));
            continue;
        }

        auto loaded = load (contender, blockSize);
        if (loaded.instance == nullptr)
        {
            std::printf ("skipped %s at block %d: %s\n", contender.title, blockSize,
                         loaded.error.toRawUTF8());
            continue;
        }

        auto& plugin = *loaded.instance;
        if (plugin.getTotalNumInputChannels() < 2 || plugin.getTotalNumOutputChannels() < 2)
        {
            std::printf ("skipped %s at block %d: not stereo (%d in, %d out)\n", contender.title, blockSize,
                         plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
            continue;
        }

        if (const auto problems = prepare (plugin, contender, blockSize); problems.isNotEmpty())
        {
            std::printf ("skipped %s at block %d: %s\n", contender.title, blockSize, problems.toRawUTF8());
            continue;
        }

        if (describeSettings)
            printSettings (plugin, contender);

        maxChannels =
            std::max ({maxChannels, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()});
        Run run (contender.title, contender.builtHere());
        run.plugin = std::move (loaded.instance);
        runs.push_back (std::move (run));
    }
    return runs;
}

// The LV2 DSP linked in, once with each kernel this CPU runs, whose titles contain only.
void addLinkedRuns (std::vector<Run>& runs, const juce::String& only)
{
    for (int kernel = 0; kernel < corvalisLinkedKernelCount(); ++kernel)
    {
        const auto title = juce::String ("Corvalis LV2 DSP, ") + corvalisLinkedKernelName (kernel);
        if (!title.containsIgnoreCase (only))
            continue;
        Run run (title, true);
        run.linked.reset (corvalisLinkedCreate (kernel, sampleRate, 6.0f));
        runs.push_back (std::move (run));
    }
}

// A round renders each plug-in once, starting with a different one each round, so that drift in the
// machine's speed is spread over all of them.
void timeRound (std::vector<Run>& runs, const juce::AudioBuffer<float>& signal,
                juce::AudioBuffer<float>& work, int round, bool last, int blockSize)
{
    for (size_t i = 0; i < runs.size(); ++i)
    {
        auto& run = runs[(i + (size_t) round) % runs.size()];
        run.nsPerFrame.push_back (renderOnce (run, signal, work, blockSize));

        if (last && !allFinite (work))
            std::printf ("warning: %s produced non-finite samples at block %d\n", run.title.toRawUTF8(),
                         blockSize);
    }
}

// Each peer's time as a multiple of each Corvalis format's at the same block size.
void printTable (const std::vector<Row>& rows)
{
    std::printf ("\n%-40s %6s %10s %18s %10s %10s %10s\n", "plug-in", "block", "ns/frame",
                 "(fastest..slowest)", "peer/VST3", "peer/LV2", "peer/CLAP");

    const auto ratioTo = [&] (const Row& row, const char* corvalisTitle)
    {
        if (row.builtHere)
            return juce::String ("-");
        const auto reference =
            std::find_if (rows.begin(), rows.end(),
                          [&] (const Row& other)
                          { return other.blockSize == row.blockSize && other.title == corvalisTitle; });
        return reference == rows.end() ? juce::String ("n/a")
                                       : juce::String (row.median / reference->median, 2);
    };

    for (const auto& row : rows)
        std::printf ("%-40s %6d %10.1f %8.1f..%-8.1f %10s %10s %10s\n", row.title.toRawUTF8(), row.blockSize,
                     row.median, row.fastest, row.slowest, ratioTo (row, "Corvalis (VST3)").toRawUTF8(),
                     ratioTo (row, "Corvalis (LV2)").toRawUTF8(),
                     ratioTo (row, "Corvalis (CLAP)").toRawUTF8());
}

int benchmark (int rounds, double seconds, const juce::String& only)
{
    const auto signal = makeDemoSignal (sampleRate, seconds);
    auto all = contenders();
    all.erase (std::remove_if (all.begin(), all.end(),
                               [&] (const Contender& contender)
                               { return !juce::String (contender.title).containsIgnoreCase (only); }),
               all.end());

    std::printf ("%d rounds of %g s of stereo %.0f kHz demo signal per plug-in and block size; processing "
                 "thread CPU time, median of the rounds (each round times both block sizes).\n\n",
                 rounds, seconds, sampleRate / 1000.0);

    // Every round times both block sizes, so that the two are measured over the same stretch of the
    // machine's drift.
    int maxChannels = signal.getNumChannels();
    std::vector<std::vector<Run>> runsBySize;
    for (const auto blockSize : blockSizes)
    {
        runsBySize.push_back (loadRuns (all, blockSize, blockSize == blockSizes[0], maxChannels));
        addLinkedRuns (runsBySize.back(), only);
    }

    // Channels past a plug-in's own stay silent; the signal is in the first two.
    juce::AudioBuffer<float> work (maxChannels, signal.getNumSamples());
    for (int round = 0; round < rounds; ++round)
        for (size_t size = 0; size < std::size (blockSizes); ++size)
            timeRound (runsBySize[size], signal, work, round, round == rounds - 1, blockSizes[size]);

    std::vector<Row> rows;
    for (size_t size = 0; size < std::size (blockSizes); ++size)
        for (const auto& run : runsBySize[size])
        {
            const auto [fastest, slowest] =
                std::minmax_element (run.nsPerFrame.begin(), run.nsPerFrame.end());
            rows.push_back (
                {run.title, run.builtHere, blockSizes[size], median (run.nsPerFrame), *fastest, *slowest});
        }

    printTable (rows);
    return 0;
}

void printUsage()
{
    std::printf (
        "corvalis_peer_benchmark [--rounds N] [--seconds S] [--only NAME] [--list]\n"
        "  Renders the same stereo 48 kHz demo signal through the built Corvalis VST3, LV2 and CLAP and the\n"
        "  Debian multiband compressors (Calf, LSP, ZaMultiCompX2; their CLAPs where installed), and "
        "through\n"
        "  this build's LV2 DSP linked in with each kernel this CPU runs, at blocks 32 and 512 and prints "
        "the\n"
        "  processing thread's CPU time per stereo frame.\n"
        "  --rounds N    rounds, each timing every plug-in at both block sizes; median taken (default 5)\n"
        "  --seconds S   length of the signal (default 60)\n"
        "  --only NAME   only the plug-ins whose title contains NAME (to profile one, e.g. with perf)\n"
        "  --list        print every plug-in's hosted parameters and exit\n");
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;

    int rounds = 5;
    double seconds = 60.0;
    bool listOnly = false;
    juce::String only;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        const auto hasValue = i + 1 < argc;

        if (argument == "--list")
            listOnly = true;
        else if (argument == "--rounds" && hasValue)
            rounds = juce::String (argv[++i]).getIntValue();
        else if (argument == "--only" && hasValue)
            only = argv[++i];
        else if (argument == "--seconds" && hasValue)
            seconds = juce::String (argv[++i]).getDoubleValue();
        else
        {
            printUsage();
            return argument == "--help" || argument == "-h" ? 0 : 1;
        }
    }

    if (rounds < 1 || seconds <= 0.0)
    {
        std::fprintf (stderr, "--rounds must be at least 1 and --seconds above 0\n");
        return 1;
    }

    return listOnly ? list() : benchmark (rounds, seconds, only);
}
