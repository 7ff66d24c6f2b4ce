// corvalis-render as people batch with it: a 10-minute stereo 48 kHz file (measured, and without
// measuring) and a batch of 50 short files, on one and two jobs, into a new folder, in times real time; and
// the hosted plug-in alone on the long file, the share of the cost that reading, measuring and writing add
// to. Run on demand; it asserts nothing.
#include "DemoSignal.h"
#include "PluginHost.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double longSeconds = 600.0;
constexpr int batchFiles = 50;
constexpr double batchFileSeconds = 6.0;

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        file.createOutputStream().release(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// The inputs, written once into a temporary folder: in/long/long.wav and in/batch/take-NN.wav.
struct Inputs
{
    juce::TemporaryFile folder;
    juce::AudioBuffer<float> longAudio = makeDemoSignal (sampleRate, longSeconds);

    Inputs()
    {
        folder.getFile().getChildFile ("in/long").createDirectory();
        folder.getFile().getChildFile ("in/batch").createDirectory();
        writeWav (longFile(), longAudio);
        const auto take = makeDemoSignal (sampleRate, batchFileSeconds);
        for (int i = 0; i < batchFiles; ++i)
            writeWav (batchFolder().getChildFile (juce::String::formatted ("take-%02d.wav", i)), take);
    }

    ~Inputs() { folder.getFile().deleteRecursively(); }

    juce::File longFile() const { return folder.getFile().getChildFile ("in/long/long.wav"); }
    juce::File batchFolder() const { return folder.getFile().getChildFile ("in/batch"); }
    juce::File outputs() const { return folder.getFile().getChildFile ("out"); }
};

Inputs& inputs()
{
    static Inputs made;
    return made;
}

void render (benchmark::State& state, const juce::File& input, double audioSeconds,
             const juce::StringArray& extra = {})
{
    juce::StringArray command{CORVALIS_RENDERER, input.getFullPathName(),
                              "--output-dir",    inputs().outputs().getFullPathName(),
                              "--effect",        "6",
                              "--jobs",          juce::String (state.range (0))};
    command.addArray (extra);
    for (auto _ : state)
    {
        // Every round renders into an empty folder, as a batch's first render does: replacing the last
        // round's files would have the file system write each one out first, at a cost that depends on the
        // disk and on what earlier rounds left behind. Files written before (the inputs) are written out
        // now, so that the kernel does not do it on the cores the round is timed on.
        state.PauseTiming();
        inputs().outputs().deleteRecursively();
        sync();
        state.ResumeTiming();

        juce::ChildProcess renderer;
        const auto started = renderer.start (command);
        renderer.readAllProcessOutput(); // to its end
        if (!started || renderer.getExitCode() != 0)
            state.SkipWithError ("the renderer failed");
    }
    state.counters["x_real_time"] =
        benchmark::Counter (audioSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void longFile (benchmark::State& state)
{
    render (state, inputs().longFile(), longSeconds);
}

// Only the sound: no loudness and peaks measured.
void longFileWithoutLoudness (benchmark::State& state)
{
    render (state, inputs().longFile(), longSeconds, {"--no-loudness"});
}

void batchOfShortFiles (benchmark::State& state)
{
    render (state, inputs().batchFolder(), batchFiles * batchFileSeconds);
}

// The same plug-in hosted in this process, fed the long file from memory in 512-frame blocks.
void pluginAlone (benchmark::State& state)
{
    auto loaded = hosting::loadVst3 (juce::File (CORVALIS_BUILT_VST3), sampleRate, 512);
    if (loaded.instance == nullptr)
    {
        state.SkipWithError (loaded.error.toRawUTF8());
        return;
    }
    hosting::prepareWithParameters (*loaded.instance, {{"Effect", 6.0f}}, sampleRate, 512);

    for (auto _ : state)
        benchmark::DoNotOptimize (hosting::renderInBlocks (*loaded.instance, inputs().longAudio, 512));
    state.counters["x_real_time"] =
        benchmark::Counter (longSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

// Each renderer benchmark at one and two jobs, timed by the clock (the work is in another process).
void atOneAndTwoJobs (benchmark::internal::Benchmark* registration)
{
    registration->Arg (1)
        ->Arg (2)
        ->ArgName ("jobs")
        ->UseRealTime()
        ->Unit (benchmark::kSecond)
        ->Iterations (2);
}

BENCHMARK (longFile)->Apply (atOneAndTwoJobs);
BENCHMARK (longFileWithoutLoudness)->Apply (atOneAndTwoJobs);
BENCHMARK (batchOfShortFiles)->Apply (atOneAndTwoJobs);
BENCHMARK (pluginAlone)->UseRealTime()->Unit (benchmark::kSecond)->Iterations (2);

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
