#pragma once

// Painting the plug-in's looks headless, into images: for the contact sheet and the looks tests.

#include "looks/ButtonLooks.h"
#include "looks/Fonts.h"
#include "looks/Palette.h"
#include "looks/SliderLooks.h"

namespace looks::painting
{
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
    button.setColour (juce::TextButton::buttonColourId, modeOffColour);
    button.setColour (juce::TextButton::buttonOnColourId, modeOnColour);
    button.setColour (juce::TextButton::textColourOffId, modeOffTextColour);
    button.setColour (juce::TextButton::textColourOnId, modeOnTextColour);
}

// A button coloured as the editor colours Bypass and the memory slots.
inline void colourAsToggleButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, toggleOffColour);
    button.setColour (juce::TextButton::buttonOnColourId, toggleOnColour);
    button.setColour (juce::TextButton::textColourOffId, toggleOffTextColour);
    button.setColour (juce::TextButton::textColourOnId, toggleOnTextColour);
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

} // namespace looks::painting
