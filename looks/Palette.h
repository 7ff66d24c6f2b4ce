#pragma once

#include <juce_graphics/juce_graphics.h>

// The plug-in's colours (alpha, red, green, blue).
inline const juce::Colour backgroundColour{0xFF202328u};
inline const juce::Colour accentColour{0xFF358CFFu};
inline const juce::Colour fieldColour{0xFF0B0B0Bu};
inline const juce::Colour foregroundColour{0xFFFFFFFFu};

// Roles: what the editor and the looks paint with, each a copy of one base colour above.
inline const juce::Colour toggleOffColour{backgroundColour};
inline const juce::Colour toggleOffTextColour{foregroundColour};
inline const juce::Colour toggleOnColour{foregroundColour};
inline const juce::Colour toggleOnTextColour{backgroundColour};
inline const juce::Colour modeOffColour{backgroundColour};
inline const juce::Colour modeOffTextColour{foregroundColour};
inline const juce::Colour modeOnColour{accentColour};
inline const juce::Colour modeOnTextColour{foregroundColour};
inline const juce::Colour knobRingColour{accentColour};
inline const juce::Colour knobPointerColour{foregroundColour};
