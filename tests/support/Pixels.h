#pragma once

// Comparing colours as a person sees them on screen: red, green and blue each within a tolerance.
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

inline bool sameRgb (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance &&
           std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
