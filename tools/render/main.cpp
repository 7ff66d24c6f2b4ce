// corvalis-render: renders audio through the built Corvalis plug-in, loaded as a DAW loads it.
#include "DemoSignal.h"
#include "LevelMeter.h"
#include "PluginHost.h"
#include "RenderOptions.h"
#include "processor/Voicings.h"

#include <cstdio>
#include <unistd.h>

namespace
{
// The demo's rate is also the rate the plug-in runs at and the rate of the written file.
constexpr double demoSampleRate = 48000.0;
constexpr double demoSeconds = 10.0;

// Returns the exit code, so that callers can report and leave in one statement.
int failWith (const juce::String& message)
{
    std::fprintf (stderr, "corvalis-render: %s\n", message.toRawUTF8());
    return 1;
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
    // Tests for a directory because a VST3 bundle is a folder, not a single file.
    for (const auto& place : pluginSearchPath())
        if (place.isDirectory())
            return place;
    return {};
}

// Audio to render, either streamed from a file or the generated demo held in memory.
class Source
{
public:
    // An empty file selects the demo. On failure the result is null and error holds the reason;
    // otherwise rate, channel count and length are set, and error is left alone.
    static std::unique_ptr<Source> open (const juce::File& file, juce::String& error)
    {
        auto source = std::make_unique<Source>();

        if (file == juce::File())
        {
            source->demo = makeDemoSignal (demoSampleRate, demoSeconds);
            source->sampleRate = demoSampleRate;
            source->numChannels = source->demo.getNumChannels();
            source->length = source->demo.getNumSamples();
            return source;
        }

        if (!file.existsAsFile())
        {
            error = "cannot read " + file.getFullPathName() + ": no such file";
            return nullptr;
        }

        source->formats.registerBasicFormats();
        source->reader.reset (source->formats.createReaderFor (file));

        if (source->reader == nullptr)
        {
            error = "cannot read " + file.getFullPathName() + ": not a WAV, AIFF or FLAC file it can decode";
            return nullptr;
        }

        source->sampleRate = source->reader->sampleRate;
        source->numChannels = (int) source->reader->numChannels;
        source->length = source->reader->lengthInSamples;
        return source;
    }

    // Fills the first numSamples frames of the block from position start. The block must already
    // have the source's channels and at least that many frames, and the caller keeps the range
    // within length.
    void read (juce::AudioBuffer<float>& block, juce::int64 start, int numSamples)
    {
        // The last two arguments ask for the left and right channels of the file; the right one is
        // wanted only when there is a second channel.
        if (reader != nullptr)
            reader->read (&block, 0, numSamples, start, true, numChannels > 1);
        else
            for (int c = 0; c < numChannels; ++c)
                block.copyFrom (c, 0, demo, c, (int) start, numSamples);
    }

    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 length = 0;

private:
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> demo;
};

// Draws on one line of stderr, so the report on stdout stays free of it.
class ProgressBar
{
public:
    // Output that goes to a file or pipe gets no bar, as the carriage returns would only clutter
    // it.
    ProgressBar() : enabled (isatty (fileno (stderr)) != 0) {}

    void show (double fraction)
    {
        const auto percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
        // Blocks are far more frequent than percent steps, so an unchanged value is not redrawn.
        // The starting value of -1 lets 0 % appear.
        if (!enabled || percent == shownPercent)
            return;

        shownPercent = percent;
        // Whole-number division rounds down: 33 % fills 33 * 40 / 100 = 13 of the 40 places.
        const auto filled = percent * width / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", juce::String::repeatedString ("#", filled).toRawUTF8(),
                      juce::String::repeatedString ("-", width - filled).toRawUTF8(), percent);

        // Ends the line once: a second call at 100 returns above.
        if (percent == 100)
            std::fprintf (stderr, "\n");
    }

private:
    static constexpr int width = 40;
    bool enabled;
    int shownPercent = -1;
};

// Asks for one input and one output bus of the same width. Any count other than 1 is treated as
// stereo, so render checks for 1 or 2 channels first.
bool setMatchingLayout (juce::AudioPluginInstance& plugin, int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return plugin.setBusesLayout (layout);
}

// Opens the source, loads and sets up the plug-in at the source's own rate, then streams block by
// block into a temporary file that becomes the output at the very end. Each failure returns an
// exit code of 1 with a message.
int render (const RenderOptions& options)
{
    juce::String error;
    auto source = Source::open (options.input, error);
    if (source == nullptr)
        return failWith (error);

    if (source->numChannels < 1 || source->numChannels > 2)
        return failWith ("cannot render " + juce::String (source->numChannels) +
                         " channels: Corvalis takes mono or stereo audio");

    // Empty when no --plugin was given and defaultPlugin found nothing; the message lists the
    // places it tried.
    if (options.plugin == juce::File())
    {
        juce::StringArray places;
        for (const auto& place : pluginSearchPath())
            places.add (place.getFullPathName());
        return failWith ("no Corvalis.vst3 found in " + places.joinIntoString (", ") +
                         ": install Corvalis or give --plugin");
    }

    auto loaded = hosting::loadVst3 (options.plugin, source->sampleRate, options.blockSize);
    if (loaded.instance == nullptr)
        return failWith ("cannot load the plug-in: " + loaded.error);

    auto& plugin = *loaded.instance;
    if (!setMatchingLayout (plugin, source->numChannels))
        return failWith ("the plug-in refused a " + juce::String (source->numChannels) + "-channel layout");

    // The layout is settled before this call, since JUCE does not expect buses to change once a
    // plug-in is prepared. What comes back are the names of parameters it could not find.
    const auto missing = hosting::prepareWithParameters (plugin,
                                                         {{"Effect", options.effectDb},
                                                          {"Attack", (float) options.attack},
                                                          {"Release", (float) options.release},
                                                          {"Tone", (float) options.tone}},
                                                         source->sampleRate, options.blockSize);
    if (!missing.isEmpty())
        return failWith ("the plug-in has no parameter " + missing.joinIntoString (", "));

    // Written to a temporary file first, so that a failed render never leaves a truncated output behind.
    juce::TemporaryFile temporary (options.output);
    // Declared after the temporary file, so on an early return the writer closes the file before
    // the temporary one is deleted.
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return failWith ("cannot write " + options.output.getFullPathName());

        // JUCE writes 32-bit WAV as floating point, so samples above full scale are kept rather
        // than clipped. A null result leaves the stream with the unique_ptr, which then frees it.
        writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), source->sampleRate,
                                                              (unsigned int) source->numChannels, 32, {}, 0));
        if (writer == nullptr)
            return failWith ("cannot write a WAV file at " + juce::String (source->sampleRate) + " Hz");
        stream.release(); // the writer owns it now
    }

    std::printf ("Rendering %s through %s (Effect %.1f dB, Attack %d, Release %d, Tone %s, block %d)\n",
                 options.input == juce::File() ? "the built-in demo"
                                               : options.input.getFullPathName().toRawUTF8(),
                 options.plugin.getFullPathName().toRawUTF8(), (double) options.effectDb, options.attack,
                 options.release, voicings::names[(size_t) options.tone], options.blockSize);

    LevelMeter inputLevels (source->numChannels), outputLevels (source->numChannels);
    juce::AudioBuffer<float> block (source->numChannels, options.blockSize);
    juce::MidiBuffer midi;
    ProgressBar progress;

    // The last block may be short: 1000 frames at block size 512 are rendered as 512 and then 488.
    // An empty source skips the loop, so the division by length below never sees 0.
    for (juce::int64 position = 0; position < source->length; position += options.blockSize)
    {
        const auto numSamples = (int) juce::jmin ((juce::int64) options.blockSize, source->length - position);
        // Shrinks the block to the frames left, so the plug-in is not fed leftovers. The last
        // argument keeps the memory already allocated.
        block.setSize (source->numChannels, numSamples, false, false, true);
        source->read (block, position, numSamples);
        // Must come before processBlock, which overwrites the same buffer with the output.
        inputLevels.add (block, source->numChannels, numSamples);

        plugin.processBlock (block, midi);

        outputLevels.add (block, source->numChannels, numSamples);
        if (!writer->writeFromAudioSampleBuffer (block, 0, numSamples))
            return failWith ("writing " + options.output.getFullPathName() + " failed");

        progress.show ((double) (position + numSamples) / (double) source->length);
    }

    // Destroying the writer completes the WAV header and closes the file, which has to happen
    // before the file is moved over the output.
    writer.reset();
    if (!temporary.overwriteTargetFileWithTemporary())
        return failWith ("cannot write " + options.output.getFullPathName());

    std::printf ("input   %s\noutput  %s\nwrote %s\n", inputLevels.describe().toRawUTF8(),
                 outputLevels.describe().toRawUTF8(), options.output.getFullPathName().toRawUTF8());
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Lives until main returns, so JUCE is still running while render destroys the plug-in.
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // The default plug-in is searched for on each run; a --plugin option replaces the result, and
    // an empty result is reported only by render, so --help works without an installed plug-in.
    const auto parsed = parseRenderOptions (arguments, defaultPlugin());
    if (!parsed.options)
        return failWith (parsed.error);

    if (parsed.options->showHelp)
    {
        std::printf ("%s", renderUsage().toRawUTF8());
        return 0;
    }

    return render (*parsed.options);
}
