// corvalis-contact-sheet [OUTPUT.png]: every look of the plug-in in its states on one sheet, for a
// person to look at when a look changes.
#include "LookPainting.h"

#include "ProductFacts.h"

#include <BinaryData.h>

#include <cstdio>

using namespace looks::painting;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Lays out two rows of real sliders, each built, painted through snapshot() and dropped within one
// pass of its loop. The looks are declared ahead of the loops because the sliders point at them,
// and each slider lets go of its look before it is destroyed.
void drawKnobs (juce::Graphics& g)
{
    GiantSliderLookAndFeel giant;
    TinySliderLookAndFeel tiny;
    auto x = 10;

    for (const auto position : {0.0, 0.02, 0.5, 0.8, 1.0})
    {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        slider.setLookAndFeel (&giant);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 55, 20);
        slider.setRotaryParameters (-0.75f * pi, 0.75f * pi, true);
        slider.setColour (juce::Slider::rotarySliderFillColourId, foregroundColour);
        slider.setRange (-20.0, 20.0, 0.1);
        // Maps the position onto the range: 0.02 gives -20 + 40 * 0.02 = -19.2, just off the lower
        // stop, and 0.5 gives 0.
        slider.setValue (-20.0 + 40.0 * position, juce::dontSendNotification);
        // The size has to be set before snapshot(), which takes the image's size from the
        // component. Five knobs at a step of 140 end at 10 + 4 * 140 + 131 = 701, inside the
        // sheet's 720.
        slider.setBounds (0, 0, 131, 138);
        g.drawImageAt (snapshot (slider), x, 40);
        slider.setLookAndFeel (nullptr);
        x += 140;
    }

    x = 10;
    for (const auto enabled : {true, false})
    {
        for (const auto value : {1.0, 5.0, 9.0})
        {
            juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
            slider.setLookAndFeel (&tiny);
            slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 20);
            slider.setRange (1.0, 9.0, 1.0);
            slider.setValue (value, juce::dontSendNotification);
            slider.setEnabled (enabled);
            slider.setBounds (0, 0, 55, 70);
            g.drawImageAt (snapshot (slider), x, 190);
            slider.setLookAndFeel (nullptr);
            x += 65;
        }
    }
}

// Unlike the sliders, these buttons are never given a look: paintButton() calls the look directly,
// so there is nothing to detach afterwards.
void drawButtons (juce::Graphics& g)
{
    LeftModeButtonLookAndFeel left;
    ModeButtonLookAndFeel middle;
    RightModeButtonLookAndFeel right;
    BypassButtonLookAndFeel pill;
    MainButtonLookAndFeel main;

    for (int i = 0; i < product::voicings::count; ++i)
    {
        juce::TextButton button (product::voicings::names[(size_t) i]);
        colourAsModeButton (button);
        button.setSize (67, 18);
        button.setToggleState (i == product::voicings::natural, juce::dontSendNotification);
        // The first segment takes the left look, the last the right one and those between the
        // middle one. The casts give the branches one common type, the base class reference.
        auto& look = i == 0                              ? static_cast<juce::LookAndFeel&> (left)
                     : i == product::voicings::count - 1 ? static_cast<juce::LookAndFeel&> (right)
                                                         : middle;
        // The step equals the button's width, so the segments touch and read as one strip: the
        // third starts at 10 + 67 * 2 = 144.
        g.drawImageAt (paintButton (look, button), 10 + 67 * i, 280);
    }

    struct PillState
    {
        const char* text;
        bool on, enabled, mouseOver;
    };
    auto x = 10;
    for (const auto& state : {PillState{"Bypass", false, true, false}, PillState{"Bypass", true, true, false},
                              PillState{"A", true, true, false}, PillState{"B", false, true, true},
                              PillState{"C", false, false, false}, PillState{"Reset", true, true, true}})
    {
        juce::TextButton button (state.text);
        colourAsToggleButton (button);
        // Single letters get the narrow slot width, longer texts the wide one. As widths differ, x
        // advances by the button's own width plus 10: 10, 80, 150, 187, 224, 261.
        button.setSize (juce::String (state.text).length() > 1 ? 60 : 27, 18);
        button.setToggleState (state.on, juce::dontSendNotification);
        button.setEnabled (state.enabled);
        g.drawImageAt (paintButton (pill, button, state.mouseOver), x, 310);
        x += button.getWidth() + 10;
    }

    x = 10;
    for (const auto mouseOver : {false, true})
    {
        juce::TextButton button ("I Accept");
        button.setSize (120, 30);
        g.drawImageAt (paintButton (main, button, mouseOver), x, 340);
        x += 130;
    }
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last: the components and fonts below need JUCE
    // running for as long as they exist.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (
        argc > 1 ? juce::String::fromUTF8 (argv[1]) : juce::String ("looks-contact-sheet.png"));

    juce::Image sheet (juce::Image::RGB, 720, 390, true, juce::SoftwareImageType());
    {
        // The inner scope ends the Graphics before the sheet is encoded.
        juce::Graphics g (sheet);
        g.fillAll (backgroundColour);
        g.drawImageAt (juce::ImageCache::getFromMemory (BinaryData::qlxLogo_png, BinaryData::qlxLogo_pngSize),
                       10, 9);
        drawKnobs (g);
        drawButtons (g);
    }

    // FileOutputStream appends to an existing file, so without this a new PNG would land behind
    // the old one. A failure below therefore leaves no earlier sheet either.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream (sheet, stream))
    {
        std::fprintf (stderr, "corvalis-contact-sheet: cannot write %s\n",
                      file.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf ("%s\n", file.getFullPathName().toRawUTF8());
    return 0;
}
