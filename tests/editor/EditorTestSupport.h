#pragma once

// Opening the editor headless: a private documents folder for the agreement record, and delivery of the
// asynchronous messages (button clicks, slider notifications) that a host's message loop would run.

#include "agreement/EULA.h"
#include "editor/PluginEditor.h"
#include "looks/Palette.h"
#include "processor/ParameterTable.h"
#include "support/PrivateHome.h"
#include "support/ProcessorParameters.h"

#include <gtest/gtest.h>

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

// A click as the user makes it: the button's click, then whatever the click set in motion.
inline void click (juce::Button& button)
{
    button.triggerClick();
    deliverMessages();
    deliverMessages();
}

// Indices of the buttons that are lit.
template <typename ButtonType, size_t n> std::vector<int> lit (const std::array<ButtonType, n>& buttons)
{
    std::vector<int> on;
    for (size_t i = 0; i < n; ++i)
        if (buttons[i].getToggleState())
            on.push_back ((int) i);
    return on;
}
} // namespace editor::test
