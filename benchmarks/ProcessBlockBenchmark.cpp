// Cost of processBlock per stereo frame, at a small and a typical host block size.
#include <benchmark/benchmark.h>

#include "BenchmarkedProcessor.h"
#include "DemoSignal.h"

#include <juce_events/juce_events.h>

namespace
{
using benchmarked::Kernels;
using benchmarked::sampleRate;

// The renderer's demo: bass, chords, transients and quiet tails, so the followers keep moving through
// every region of the gain curve. Made once.
const juce::AudioBuffer<float>& programme()
{
    static const auto buffer = makeDemoSignal (sampleRate, 10.0);
    return buffer;
}

void processBlock (benchmark::State& state, Kernels choice)
{
    const auto blockSize = (int) state.range (0);
    const auto& input = programme();

    const auto processor = benchmarked::preparedProcessor (choice, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    // A DAW's audio thread flushes denormals, so processBlock finds the control register set already.
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        if (position + blockSize > input.getNumSamples())
            position = 0;

        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, input, channel, position, blockSize);

        processor->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position += blockSize;
    }

    // Seconds per stereo frame (the inverse of the frame rate); the console shows it as e.g. "25.1ns".
    state.counters["time_per_frame"] = benchmark::Counter (
        (double) blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The kernel this CPU runs, its split and dynamics kernels in passes of their own, and the
// straightforward arithmetic for comparison.
BENCHMARK_CAPTURE (processBlock, fastest, Kernels::fastest)
    ->Arg (32)
    ->Arg (512)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, fastestOneAfterAnother, Kernels::fastestOneAfterAnother)
    ->Arg (32)
    ->Arg (512)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, straightforward, Kernels::straightforward)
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
