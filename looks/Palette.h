#pragma once

#include <juce_core/juce_core.h>

// The plug-in's colours as eight hexadecimal digits (alpha, red, green, blue), parsed with
// juce::Colour::fromString where they are used.
inline const juce::String backgroundColour{"FF202328"};
inline const juce::String accentColour{"FF358CFF"};
inline const juce::String fieldColour{"FF0B0B0B"};
inline const juce::String foregroundColour{"FFFFFFFF"};

// Roles: what the editor and the looks paint with, each a copy of one base colour above.
inline const juce::String toggleOffColour{backgroundColour};
inline const juce::String toggleOffTextColour{foregroundColour};
inline const juce::String toggleOnColour{foregroundColour};
inline const juce::String toggleOnTextColour{backgroundColour};
inline const juce::String modeOffColour{backgroundColour};
inline const juce::String modeOffTextColour{foregroundColour};
inline const juce::String modeOnColour{accentColour};
inline const juce::String modeOnTextColour{foregroundColour};
inline const juce::String knobRingColour{accentColour};
inline const juce::String knobPointerColour{foregroundColour};

// The plug-in's name as hosts show it; also names the product's folder and appears in the agreement.
inline const juce::String productName{"Corvalis"};
