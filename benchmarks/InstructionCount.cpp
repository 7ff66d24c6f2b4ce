// Plays a number of stereo frames of the demo through processBlock, for counting the instructions the
// engine runs per frame under qemu on another processor (benchmarks/count-instructions.py), where a
// wall-clock time would say nothing (and under callgrind, for a kernel of this CPU).
//
//   corvalis_instruction_count fastest|KERNELS BLOCK FRAMES   (KERNELS: a name from --list)
#include "BenchmarkedProcessor.h"
#include "DemoSignal.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    const auto all = kernels::kernelSetsOfThisCpu();
    if (argc == 2 && std::strcmp (argv[1], "--list") == 0)
    {
        for (const auto& set : all)
            std::printf ("%s\n", set.name);
        return 0;
    }

    const auto* chosen = argc == 4 && std::strcmp (argv[1], "fastest") == 0 ? all.begin() : nullptr;
    for (const auto& set : all)
        if (argc == 4 && std::strcmp (argv[1], set.name) == 0)
            chosen = &set;
    if (chosen == nullptr)
    {
        std::fprintf (stderr, "usage: corvalis_instruction_count fastest|KERNELS BLOCK FRAMES, or --list\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto blockSize = juce::String (argv[2]).getIntValue();
    const auto frames = juce::String (argv[3]).getIntValue();

    // A fixed length whatever the count, so that a longer run differs from a shorter one by playing alone.
    const auto input = makeDemoSignal (benchmarked::sampleRate, 1.0);

    const auto processor = benchmarked::preparedProcessor (*chosen, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int played = 0, position = 0; played < frames; played += blockSize, position += blockSize)
    {
        if (position + blockSize > input.getNumSamples())
            position = 0;
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, input, channel, position, blockSize);
        processor->processBlock (block, midi);
    }
    return 0;
}
