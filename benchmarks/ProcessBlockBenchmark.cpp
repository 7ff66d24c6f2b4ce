// Cost of processBlock per stereo frame, at a small and a typical host block size; and of the LV2 DSP's
// run() and the built CLAP's process() around it, whose differences are what each path costs beyond the
// engine.
#include <benchmark/benchmark.h>

#include "BenchmarkedProcessor.h"
#include "ClapHost.h"
#include "DemoSignal.h"
#include "lv2/Lv2Plugin.h"

#include <juce_events/juce_events.h>

#include <string>

namespace
{
using benchmarked::sampleRate;

// The renderer's demo: bass, chords, transients and quiet tails, so the followers keep moving through
// every region of the gain curve. Made once.
const juce::AudioBuffer<float>& programme()
{
    static const auto buffer = makeDemoSignal (sampleRate, 10.0);
    return buffer;
}

// Times one block at a time, each filled from the programme first as a DAW's audio thread fills it, and
// reports the time per stereo frame.
template <typename Process>
void timeBlocks (benchmark::State& state, juce::AudioBuffer<float>& block, Process process)
{
    const auto blockSize = block.getNumSamples();
    const auto& input = programme();
    int position = 0;

    // A DAW's audio thread flushes denormals, so the plug-in finds the control register set already.
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        if (position + blockSize > input.getNumSamples())
            position = 0;

        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, input, channel, position, blockSize);

        process();
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position += blockSize;
    }

    // Seconds per stereo frame (the inverse of the frame rate); the console shows it as e.g. "25.1ns".
    state.counters["time_per_frame"] = benchmark::Counter (
        (double) blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void processBlock (benchmark::State& state, const kernels::KernelSet& kernelSet)
{
    const auto blockSize = (int) state.range (0);
    const auto processor = benchmarked::preparedProcessor (kernelSet, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    timeBlocks (state, block, [&] { processor->processBlock (block, midi); });
}

// An LV2 host's block, in place: its buffers filled with the block, the four control ports connected (Effect
// as processBlock has it, the rest at their defaults) and read at every run, as processBlock's parameters
// are.
void lv2Run (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    Lv2Plugin plugin (sampleRate, nullptr);
    std::array<float, lv2ports::parameterPorts.size()> controls{};
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto* parameter = lv2ports::parameterPorts[i].parameter;
        controls[i] = parameter == &parameterTable::effect ? benchmarked::effectDb : parameter->defaultValue;
        plugin.connectPort (lv2ports::parameterPorts[i].index, &controls[i]);
    }
    float enabled = 1.0f;
    plugin.connectPort (lv2ports::enabled, &enabled);

    juce::AudioBuffer<float> block (2, blockSize);
    plugin.connectPort (lv2ports::audioInLeft, block.getWritePointer (0));
    plugin.connectPort (lv2ports::audioInRight, block.getWritePointer (1));
    plugin.connectPort (lv2ports::audioOutLeft, block.getWritePointer (0));
    plugin.connectPort (lv2ports::audioOutRight, block.getWritePointer (1));
    plugin.activate();
    timeBlocks (state, block, [&] { plugin.run ((uint32_t) blockSize); });
}

BENCHMARK (lv2Run)->Arg (32)->Arg (512)->Unit (benchmark::kMicrosecond);

// A CLAP host's block, in place, without events: the built module loaded and activated through our CLAP
// host as a DAW loads it (its engine the fastest this CPU has, as processBlock's first), Effect set by a
// flush beforehand.
void clapProcess (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const clapHost::Module module (CORVALIS_BUILT_CLAP);
    const clapHost::Instance plugin (module, sampleRate, (uint32_t) blockSize);
    const auto effect = plugin.ready() ? plugin.parameterNamed (parameterTable::effect.name) : std::nullopt;
    if (!effect)
    {
        state.SkipWithError ((CORVALIS_BUILT_CLAP " could not be hosted: " + module.error).c_str());
        return;
    }
    clapHost::Events settings;
    settings.add (0, *effect, benchmarked::effectDb);
    plugin.flush (settings);

    juce::AudioBuffer<float> block (2, blockSize);
    auto* const* channels = block.getArrayOfWritePointers();
    const clapHost::Events none;
    timeBlocks (state, block, [&] { plugin.process (channels, channels, 2, (uint32_t) blockSize, none); });
}

BENCHMARK (clapProcess)->Arg (32)->Arg (512)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // Every way this CPU runs the engine, by name (fastest first, the product's choice), so that a CPU with
    // AVX-512 measures the AVX2 engine too.
    static const auto kernelSets = kernels::kernelSetsOfThisCpu();
    for (const auto& kernelSet : kernelSets)
        benchmark::RegisterBenchmark ((std::string ("processBlock/") + kernelSet.name).c_str(), processBlock,
                                      kernelSet)
            ->Arg (32)
            ->Arg (512)
            ->Unit (benchmark::kMicrosecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
