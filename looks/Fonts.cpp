/*
 * The faces come from data embedded in the program, so text does not depend on installed fonts;
 * function-local statics delay loading until first use.
 */
#include "Fonts.h"

#include <BinaryData.h>

juce::Font getRegularFont()
{
    static const juce::Typeface::Ptr typeface =
        juce::Typeface::createSystemTypefaceFor (BinaryData::Arial_ttf, (size_t) BinaryData::Arial_ttfSize);
    return juce::Font (typeface);
}

juce::Font getBoldFont()
{
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        BinaryData::Arial_Bold_ttf, (size_t) BinaryData::Arial_Bold_ttfSize);
    return juce::Font (typeface);
}
