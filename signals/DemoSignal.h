#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A deterministic, music-like stereo test signal: a bass line, sustained mid chords, percussive
// transients with bright noise, and passages that decay into quiet tails and silence, so that every
// band and every region of the dynamics see material.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds);
