// Cost of processBlock per stereo frame, at a small and a typical host block size.
#include <benchmark/benchmark.h>

#include "DemoSignal.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr double sampleRate = 48000.0;

// The renderer's demo: bass, chords, transients and quiet tails, so the followers keep moving through
// every region of the gain curve. Made once.
const juce::AudioBuffer<float>& programme()
{
    static const auto buffer = makeDemoSignal (sampleRate, 10.0);
    return buffer;
}

enum class KernelChoice
{
    fastest,
    straightforward
};

void processBlock (benchmark::State& state, KernelChoice choice)
{
    const auto blockSize = (int) state.range (0);
    const auto& input = programme();

    PluginProcessor processor;
    if (choice == KernelChoice::straightforward)
    {
        processor.crossover.kernel = &kernels::splitStraightforward;
        processor.bandDynamics.kernel = &kernels::dynamicsStraightforward;
    }

    auto* effect = processor.parameters.getParameter (parameterTable::effect.id);
    effect->setValueNotifyingHost (effect->convertTo0to1 (6.0f));
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        if (position + blockSize > input.getNumSamples())
            position = 0;

        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, input, channel, position, blockSize);

        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position += blockSize;
    }

    // Seconds per stereo frame (the inverse of the frame rate); the console shows it as e.g. "25.1ns".
    state.counters["time_per_frame"] = benchmark::Counter (
        (double) blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The kernel this CPU runs, and the straightforward arithmetic for comparison.
BENCHMARK_CAPTURE (processBlock, fastest, KernelChoice::fastest)
    ->Arg (32)
    ->Arg (512)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, straightforward, KernelChoice::straightforward)
    ->Arg (32)
    ->Arg (512)
    ->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
