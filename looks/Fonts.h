#pragma once

#include <juce_graphics/juce_graphics.h>

// Fonts on the embedded faces, at the framework's default height (14); callers set their own height.
// Each face is loaded once per process and shared by every font made from it.
juce::Font getRegularFont();
juce::Font getBoldFont();
