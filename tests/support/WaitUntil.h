#pragma once

// Waiting on another program: polls a condition until it holds or the limit has passed.
#include <juce_core/juce_core.h>

template <typename Condition> bool waitUntil (Condition condition, int limitMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (100);
    }
    return true;
}
