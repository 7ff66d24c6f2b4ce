// Plays a number of stereo frames of the demo through processBlock, for counting the instructions the
// engine runs per frame under qemu on another processor (benchmarks/count-instructions.py), where a
// wall-clock time would say nothing.
//
//   corvalis_instruction_count fastest|straightforward BLOCK FRAMES
#include "BenchmarkedProcessor.h"
#include "DemoSignal.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: corvalis_instruction_count fastest|straightforward BLOCK FRAMES\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto blockSize = juce::String (argv[2]).getIntValue();
    const auto frames = juce::String (argv[3]).getIntValue();

    // A fixed length whatever the count, so that a longer run differs from a shorter one by playing alone.
    const auto input = makeDemoSignal (benchmarked::sampleRate, 1.0);

    const auto processor = benchmarked::preparedProcessor (juce::String (argv[1]) == "straightforward"
                                                               ? benchmarked::Kernels::straightforward
                                                               : benchmarked::Kernels::fastest,
                                                           blockSize);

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
