// corvalis-logo: draws the Hollowbeam word-mark that the editor shows, as a 230 x 17 white-on-transparent
// PNG. Run it to regenerate resources/qlxLogo.png: corvalis-logo [output.png]
#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace
{
constexpr int width = 230;
constexpr int height = 17;

// Loads the face from the fonts directory set at build time, not from the installed fonts. The
// size is left to the callers, which set it with withHeight().
juce::Font faceFrom (const juce::String& fileName)
{
    juce::MemoryBlock data;
    juce::File (CORVALIS_FONTS_DIR).getChildFile (fileName).loadFileAsData (data);
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()));
}

// A bold, tightly set monogram; returns where it ends.
float drawMonogram (juce::Graphics& g)
{
    // Kerning is a proportion of the font's height, so -0.06 pulls the letters about 1.1 pixels
    // closer at height 19.
    const auto font = faceFrom ("Arial Bold.ttf").withHeight (19.0f).withExtraKerningFactor (-0.06f);
    g.setFont (font);
    const juce::String monogram ("HBM");
    // The box is 19 high from -1, so it matches the font's height and stays centred on the image's
    // middle, 8.5.
    g.drawText (monogram, juce::Rectangle<float> (0.0f, -1.0f, 60.0f, (float) height + 2.0f),
                juce::Justification::centredLeft, false);
    return font.getStringWidthFloat (monogram);
}

// Two short arcs opening to the left, like sound leaving the monogram; returns where they end.
float drawWaves (juce::Graphics& g, float left)
{
    const auto centreY = (float) height * 0.5f;
    const juce::PathStrokeType stroke (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    auto right = left;

    for (const auto radius : {4.5f, 8.0f})
    {
        juce::Path arc;
        // Half the arc's opening: 54 degrees for the small radius and 48.6 for the large one. At
        // radius 8 the arc reaches about 6 pixels above and below the centre, which leaves room
        // for the stroke within 17 rows.
        const auto sweep = juce::MathConstants<float>::pi * (radius < 5.0f ? 0.30f : 0.27f);
        // Angles run clockwise from the top, so halfPi points right and the sweep is laid evenly
        // around it.
        arc.addCentredArc (left, centreY, radius, radius, 0.0f, juce::MathConstants<float>::halfPi - sweep,
                           juce::MathConstants<float>::halfPi + sweep, true);
        g.strokePath (arc, stroke);
        // The extra pixel covers half the stroke's width, 0.85. The last pass wins, so the result
        // is left + 9.
        right = left + radius + 1.0f;
    }

    return right;
}

// The maker's name in light, widely spaced capitals that run to the right edge.
void drawName (juce::Graphics& g, float left)
{
    const auto font = faceFrom ("Arial.ttf").withHeight (11.0f);
    g.setFont (font);

    const juce::String name ("HOLLOWBEAM");
    const auto lastWidth = font.getStringWidthFloat (name.getLastCharacters (1));
    // Spreads the letters' left edges evenly so that the last letter ends one pixel inside the
    // image. With left = 70 and a last letter 9 wide, the step is (230 - 1 - 9 - 70) / 9, about
    // 16.7, and the last letter starts at 220. The name needs at least two letters, or this
    // divides by zero.
    const auto step = ((float) width - 1.0f - lastWidth - left) / (float) (name.length() - 1);

    for (int i = 0; i < name.length(); ++i)
        g.drawText (name.substring (i, i + 1),
                    juce::Rectangle<float> (left + step * (float) i, 0.0f, 12.0f, (float) height),
                    juce::Justification::centredLeft, false);
}
} // namespace

int main (int argc, char* argv[])
{
    // Without an argument the resource itself is overwritten; a relative argument is taken from
    // the working directory.
    const juce::File output = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                       : juce::File (CORVALIS_RESOURCES_DIR).getChildFile ("qlxLogo.png");

    juce::Image logo (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (logo);
        g.setColour (juce::Colours::white);
        // Each part starts from where the one before it ended, so a change to the monogram moves
        // the waves and narrows the name's spacing.
        const auto monogramEnd = drawMonogram (g);
        const auto wavesEnd = drawWaves (g, monogramEnd + 2.0f);
        drawName (g, wavesEnd + 12.0f);
    }

    // The stream would otherwise append to the existing PNG.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream (logo, stream))
    {
        std::fprintf (stderr, "corvalis-logo: cannot write %s\n", output.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("wrote %s\n", output.getFullPathName().toRawUTF8());
    return 0;
}
