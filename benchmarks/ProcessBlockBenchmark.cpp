// Cost of processBlock per stereo frame, at a small and a typical host block size.
#include <benchmark/benchmark.h>

#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double pi = juce::MathConstants<double>::pi;

// Four seconds of something music-like, made once: a bass line, chords in the mids, hi-hat-like
// bursts of noise, each note decaying into a quiet tail, over a faint noise floor. So the followers
// keep moving through every region of the gain curve.
const juce::AudioBuffer<float>& programme()
{
    static const auto buffer = []
    {
        const auto numSamples = (int) (4.0 * sampleRate);
        juce::AudioBuffer<float> audio (2, numSamples);
        juce::Random random (42);

        constexpr std::array<double, 4> bassHz{55.0, 73.4, 82.4, 61.7};
        constexpr std::array<double, 3> chordHz{440.0, 554.4, 659.3};
        const auto beat = (int) (0.25 * sampleRate);

        for (int channel = 0; channel < 2; ++channel)
        {
            auto* samples = audio.getWritePointer (channel);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto t = i / sampleRate;
                const auto sinceBeat = (i % beat) / sampleRate;
                const auto sinceBar = (i % (4 * beat)) / sampleRate;
                const auto bass = bassHz[(size_t) ((i / (4 * beat)) % 4)];

                auto sample = 0.4 * std::exp (-sinceBar * 2.0) * std::sin (2.0 * pi * bass * t);

                for (const auto hz : chordHz)
                    sample += 0.08 * std::exp (-sinceBar * 4.0) *
                              std::sin (2.0 * pi * hz * (1.0 + 0.002 * channel) * t);

                sample += 0.2 * std::exp (-sinceBeat * 60.0) * (2.0 * random.nextDouble() - 1.0);
                sample += 0.0005 * (2.0 * random.nextDouble() - 1.0);
                samples[i] = (float) sample;
            }
        }

        return audio;
    }();

    return buffer;
}

void processBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto& input = programme();

    PluginProcessor processor;
    auto* effect = processor.parameters.getParameter (ParameterIds::effect);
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

BENCHMARK (processBlock)->Arg (32)->Arg (512)->Unit (benchmark::kMicrosecond);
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
