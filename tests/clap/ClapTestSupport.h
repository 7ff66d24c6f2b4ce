#pragma once

// What the tests of the built CLAP share: its parameters' IDs, settings sent as a host sends them, and
// audio compared bit for bit with the processor's.
#include "ClapBlocks.h"
#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace corvalis::test
{
constexpr clap_id effectId = 1, attackId = 2, releaseId = 3, toneId = 4, bypassId = 5;

// The settings as events before the first block (a host that restores a session's values).
inline clapHost::Events settingsOf (const EngineSettings& settings)
{
    clapHost::Events events;
    events.add (0, effectId, settings.effect);
    events.add (0, attackId, settings.attack);
    events.add (0, releaseId, settings.release);
    events.add (0, toneId, settings.tone);
    return events;
}

inline ::testing::AssertionResult sameBits (const juce::AudioBuffer<float>& actual,
                                            const juce::AudioBuffer<float>& expected)
{
    if (bitIdentical (actual, expected))
        return ::testing::AssertionSuccess();
    for (int channel = 0; channel < expected.getNumChannels(); ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            if (std::memcmp (actual.getReadPointer (channel) + i, expected.getReadPointer (channel) + i,
                             sizeof (float)) != 0)
                return ::testing::AssertionFailure()
                       << "channel " << channel << " frame " << i << " is " << actual.getSample (channel, i)
                       << ", not " << expected.getSample (channel, i);
    return ::testing::AssertionFailure() << "different sizes";
}
} // namespace corvalis::test
