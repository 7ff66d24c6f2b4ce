/*
 * Synthesises the whole signal in one pass over the samples, working out each part from the
 * absolute time t, so no oscillator phase accumulates rounding error. A beat lasts 0.5 s and a bar
 * 2 s, and the bass note and chord root follow a four-bar cycle. Only the noise carries state
 * between samples: a generator with a fixed seed and the previous value.
 */
#include "DemoSignal.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

float decayEnvelope (double secondsSinceOnset, double timeConstant)
{
    // The result is 1 at the onset and about 0.37 one time constant later.
    return secondsSinceOnset < 0.0 ? 0.0f : (float) std::exp (-secondsSinceOnset / timeConstant);
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds)
{
    const auto numSamples = (int) std::lround (sampleRate * seconds);
    juce::AudioBuffer<float> signal (2, numSamples);
    signal.clear();

    juce::Random random (0x5eed);
    const double beat = 0.5; // 120 bpm
    const double bassNotes[] = {55.0, 55.0, 73.42, 65.41};
    const double chordRoots[] = {220.0, 174.61, 196.0, 246.94};

    auto* left = signal.getWritePointer (0);
    auto* right = signal.getWritePointer (1);
    constexpr float headroom = 0.75f;
    float previousNoise = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        const auto bar = (int) (t / (4.0 * beat));
        const auto sinceBeat = std::fmod (t, beat);
        const auto sinceHalfBeat = std::fmod (t, beat * 0.5);

        // Every fourth bar thins out to a fading chord, then near-silence: the quiet tails.
        const auto sparseBar = bar % 4 == 3;
        const auto sinceBar = std::fmod (t, 4.0 * beat);
        const auto tail = sparseBar ? decayEnvelope (sinceBar, 0.35) : 1.0f;

        const auto bassHz = bassNotes[(size_t) (bar % 4)];
        const auto bass = 0.35f * decayEnvelope (sinceBeat, 0.25) * (float) std::sin (twoPi * bassHz * t);

        const auto root = chordRoots[(size_t) (bar % 4)];
        float chord = 0.0f;
        // A root of 220 Hz gives 220, 277.2 and 329.6 Hz. Adding the ratio to the phase staggers
        // the three sines.
        for (const auto ratio : {1.0, 1.2599, 1.4983})
            chord += (float) std::sin (twoPi * root * ratio * t + ratio);
        // The slow sine moves the gain between 0.012 and 0.06 over four seconds.
        chord *= 0.06f * (0.6f + 0.4f * (float) std::sin (twoPi * 0.25 * t));

        // Noise bursts on every half beat, differenced so their energy sits in the top bands.
        const auto noise = random.nextFloat() * 2.0f - 1.0f;
        const auto hat = 0.12f * decayEnvelope (sinceHalfBeat, 0.03) * (noise - previousNoise);
        previousNoise = noise;
        // Phase is counted from the beat, so each kick starts at zero without a click.
        const auto kick = 0.6f * decayEnvelope (sinceBeat, 0.06) *
                          (float) std::sin (twoPi * (50.0 + 80.0 * std::exp (-sinceBeat / 0.02)) * sinceBeat);

        // Drums rest in the sparse bars; the hi-hat sits left of centre.
        const auto pulse = sparseBar ? 0.0f : 1.0f;
        left[i] = headroom * (tail * (bass + 1.1f * chord) + pulse * (kick + hat));
        right[i] = headroom * (tail * (bass + 0.9f * chord) + pulse * (kick + 0.5f * hat));
    }

    return signal;
}
