#pragma once

// Painting looks headless, into images, and reading back what a person would see.

#include "looks/ButtonLooks.h"
#include "looks/Fonts.h"
#include "looks/Palette.h"
#include "looks/SliderLooks.h"

#include <cmath>

namespace looks::test
{
inline juce::Colour palette (const juce::String& text)
{
    return juce::Colour::fromString (text);
}

// A component as it paints itself (children included) on a transparent ground.
inline juce::Image snapshot (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// What a TextButton's paint asks of its look, with the mouse-over and pressed flags given.
inline juce::Image paintButton (juce::LookAndFeel& look, juce::TextButton& button, bool mouseOver = false,
                                bool pressed = false)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    look.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), mouseOver,
                               pressed);
    look.drawButtonText (g, button, mouseOver, pressed);
    return image;
}

// A button coloured as the editor colours the tone strip's segments.
inline void colourAsModeButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, palette (modeOffColour));
    button.setColour (juce::TextButton::buttonOnColourId, palette (modeOnColour));
    button.setColour (juce::TextButton::textColourOffId, palette (modeOffTextColour));
    button.setColour (juce::TextButton::textColourOnId, palette (modeOnTextColour));
}

// A button coloured as the editor colours Bypass and the memory slots.
inline void colourAsToggleButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, palette (toggleOffColour));
    button.setColour (juce::TextButton::buttonOnColourId, palette (toggleOnColour));
    button.setColour (juce::TextButton::textColourOffId, palette (toggleOffTextColour));
    button.setColour (juce::TextButton::textColourOnId, palette (toggleOnTextColour));
}

// Only what a look's drawButtonText paints, on a transparent ground.
inline juce::Image paintButtonText (juce::LookAndFeel& look, juce::TextButton& button, bool mouseOver = false)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    look.drawButtonText (g, button, mouseOver, false);
    return image;
}

// A button's text as it should look: centred in the bold face, in a colour at an opacity.
inline juce::Image expectedButtonText (const juce::TextButton& button, juce::Colour colour, float opacity,
                                       float fontHeight, bool ellipsis = true)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (colour.withAlpha (opacity));
    g.setFont (getBoldFont().withHeight (fontHeight));
    g.drawText (button.getButtonText(), image.getBounds().toFloat(), juce::Justification::centred, ellipsis);
    return image;
}

inline bool sameRgb (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance &&
           std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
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
