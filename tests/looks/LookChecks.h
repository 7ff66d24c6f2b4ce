#pragma once

// Reading back what a person would see in a look painted headless.

#include "contact-sheet/LookPainting.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace looks::test
{
using namespace looks::painting;

// Text a look drew on a transparent ground, as a person judges it: where its ink lies, and the colour and
// opacity of its most solid pixel (a stem that covers whole pixels).
struct DrawnText
{
    juce::Rectangle<int> extent;
    juce::Colour solid;
};

inline DrawnText drawnText (const juce::Image& image)
{
    DrawnText text;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() > 0)
            {
                const juce::Rectangle<int> at (x, y, 1, 1);
                text.extent = text.extent.isEmpty() ? at : text.extent.getUnion (at);
                if (pixel.getAlpha() > text.solid.getAlpha())
                    text.solid = pixel;
            }
    return text;
}

// Centred across: the ink's middle within a pixel of the area's middle, and all of it inside the area.
// (Upright, text is centred by its font's ascent and descent, not by its ink.)
inline ::testing::AssertionResult centredAcross (const DrawnText& text, juce::Rectangle<int> area)
{
    const auto offset = text.extent.toFloat().getCentreX() - area.toFloat().getCentreX();
    if (!text.extent.isEmpty() && std::abs (offset) <= 1.0f && area.contains (text.extent))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "text at " << text.extent.toString() << " in " << area.toString();
}

// A pixel is "the colour at alpha" when its unpremultiplied colour and its alpha match.
inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected,
                                           float alpha = 1.0f)
{
    const auto pixel = image.getPixelAt (x, y);
    const auto expectedAlpha = (int) std::lround (alpha * 255.0f);

    if (sameRgb (pixel, expected) && std::abs ((int) pixel.getAlpha() - expectedAlpha) <= 2)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << pixel.toString()
                                         << ", not " << expected.withAlpha (alpha).toString();
}

inline bool identical (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace looks::test
