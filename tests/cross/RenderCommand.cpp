/*
 * Turns command-line arguments into settings, renders one WAV file through a newly loaded plug-in
 * and describes the result as a JSON object. renderCommand parses and hands over to renderFile,
 * which loads, prepares, renders and writes in that order. A failure sets error and returns a void
 * var; finish turns that pair into output and an exit code.
 */
#include "RenderCommand.h"

#include <cstdio>

namespace crosshost
{
juce::var newObject()
{
    return juce::var (new juce::DynamicObject());
}

// The target must already hold an object, as newObject makes; a void var has none to set the
// property on.
void put (juce::var& target, const juce::Identifier& name, const juce::var& value)
{
    target.getDynamicObject()->setProperty (name, value);
}

std::pair<juce::String, float> namedValue (const juce::String& assignment)
{
    // Without "=" the whole text becomes the name and the value is 0.
    return {assignment.upToFirstOccurrenceOf ("=", false, false),
            assignment.fromFirstOccurrenceOf ("=", false, false).getFloatValue()};
}

int finish (const char* program, const juce::var& report, const juce::String& error)
{
    // A void report counts as failure even when no message was set.
    if (error.isNotEmpty() || report.isVoid())
    {
        std::fprintf (stderr, "%s: %s\n", program, error.toRawUTF8());
        return 1;
    }

    std::printf ("%s\n", juce::JSON::toString (report, true).toRawUTF8());
    std::fflush (stdout);
    return 0;
}

juce::var renderFile (const Loader& load, const Settings& settings, const juce::File& inputFile,
                      const juce::File& outputFile, const juce::File& stateOut, juce::String& error)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (inputFile.createInputStream().release(), true));
    if (reader == nullptr)
    {
        error = "cannot read " + inputFile.getFullPathName();
        return {};
    }
    // The whole file is held in memory and its samples are taken to be at settings.rate; nothing
    // here resamples.
    juce::AudioBuffer<float> input ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&input, 0, input.getNumSamples(), 0, true, true);

    auto loaded = load (settings.rate);
    if (loaded.instance == nullptr)
    {
        error = loaded.error;
        return {};
    }
    auto& plugin = *loaded.instance;
    if (error = prepare (plugin, settings); error.isNotEmpty())
        return {};

    const auto output = renderInBlocks (plugin, input);

    // JUCE's file output stream appends to an existing file, so an old output must go first.
    outputFile.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (outputFile.createOutputStream().release(), settings.rate,
                             (unsigned int) output.getNumChannels(), 32, {}, 0));
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer (output, 0, output.getNumSamples()))
    {
        error = "cannot write " + outputFile.getFullPathName();
        return {};
    }
    // Destroying the writer completes the WAV header and closes the file.
    writer.reset();

    const auto savedBlock = savePluginBlock (plugin);
    // A default File means that no state file was asked for.
    if (stateOut != juce::File() && !stateOut.replaceWithData (savedBlock.getData(), savedBlock.getSize()))
    {
        error = "cannot write " + stateOut.getFullPathName();
        return {};
    }

    auto report = newObject();
    auto values = newObject();
    for (auto* parameter : plugin.getParameters())
        put (values, parameter->getName (64), parameter->getCurrentValueAsText());
    put (report, "parameters", values);
    put (report, "samples", output.getNumSamples());
    return report;
}

juce::var renderCommand (const Loader& load, const juce::StringArray& args, juce::String& error)
{
    if (args.size() < 2)
    {
        error = "render needs INPUT.wav and OUTPUT.wav";
        return {};
    }

    juce::File stateIn, stateOut;
    Settings settings;
    // Options come in pairs after the two file names: with IN OUT --rate 44100 --set Effect=-6.5,
    // i = 2 sets the rate and i = 4 adds (Effect, -6.5).
    for (int i = 2; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--state-in")
            stateIn = juce::File (args[i + 1]);
        else if (args[i] == "--state-out")
            stateOut = juce::File (args[i + 1]);
        else if (args[i] == "--rate")
            settings.rate = args[i + 1].getDoubleValue();
        else if (args[i] == "--set")
            settings.parameters.push_back (namedValue (args[i + 1]));
        else
        {
            error = "unknown option " + args[i];
            return {};
        }
    }

    // Once this block holds data, prepare ignores the --set values.
    if (stateIn != juce::File() && !stateIn.loadFileAsData (settings.pluginBlock))
    {
        error = "cannot read " + stateIn.getFullPathName();
        return {};
    }

    return renderFile (load, settings, juce::File (args[0]), juce::File (args[1]), stateOut, error);
}
} // namespace crosshost
