#pragma once

// Opening the editor headless: a private documents folder for the agreement record, and delivery of the
// asynchronous messages (button clicks, slider notifications) that a host's message loop would run.

#include "agreement/EULA.h"
#include "editor/PluginEditor.h"
#include "looks/Palette.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace juce
{
// The framework's own message pump, as its plug-in wrappers reach it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace editor::test
{
inline void deliverMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// Points the user's home, and so the documents folder, at an empty temporary folder for one test.
class PrivateHome
{
public:
    PrivateHome()
    {
        EXPECT_TRUE (home.createDirectory());
        if (const auto* old = std::getenv ("HOME"))
            previous = old;
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~PrivateHome()
    {
        ::setenv ("HOME", previous.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    juce::File documents() const { return home.getChildFile ("Documents"); }

private:
    juce::File home = juce::File::createTempFile ("home");
    juce::String previous;
};

inline void setParameter (PluginProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float parameterValue (PluginProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// A click as the user makes it: the button's click, then whatever the click set in motion.
inline void click (juce::Button& button)
{
    button.triggerClick();
    deliverMessages();
    deliverMessages();
}

// Indices of the buttons that are lit.
template <size_t n> std::vector<int> lit (const std::array<juce::TextButton, n>& buttons)
{
    std::vector<int> on;
    for (size_t i = 0; i < n; ++i)
        if (buttons[i].getToggleState())
            on.push_back ((int) i);
    return on;
}
} // namespace editor::test
