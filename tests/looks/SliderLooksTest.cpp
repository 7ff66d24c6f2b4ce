// The knobs as drawn on the editor's sliders: pointer, ring, disc, track and value arc where the
// geometry puts them.
#include <gtest/gtest.h>

#include "LookChecks.h"

using namespace looks::test;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float degrees = pi / 180.0f;

// The Effect knob as the editor builds it: 131 x 138 with a 20-pixel value box below, so the rotary
// area is 131 x 118 and centred at (65.5, 59).
struct EffectKnob
{
    EffectKnob (double position, bool enabled = true)
    {
        slider.setLookAndFeel (&look);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 55, 20);
        slider.setRotaryParameters (-0.75f * pi, 0.75f * pi, true);
        slider.setColour (juce::Slider::rotarySliderFillColourId, foregroundColour);
        slider.setRange (0.0, 1.0);
        slider.setValue (position, juce::dontSendNotification);
        slider.setEnabled (enabled);
        slider.setBounds (0, 0, 131, 138);
    }

    ~EffectKnob() { slider.setLookAndFeel (nullptr); }

    GiantSliderLookAndFeel look;
    juce::Slider slider{juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow};
};

constexpr float centreX = 65.5f, centreY = 59.0f;

// The pixel at `radius` from the knob centre, `angle` clockwise from twelve o'clock.
juce::Point<int> at (float radius, float angleDegrees, float cx = centreX, float cy = centreY)
{
    const auto angle = angleDegrees * degrees;
    return {(int) std::floor (cx + radius * std::sin (angle)),
            (int) std::floor (cy - radius * std::cos (angle))};
}

::testing::AssertionResult pixelAt (const juce::Image& image, juce::Point<int> p, juce::Colour colour,
                                    float alpha = 1.0f)
{
    return pixelIs (image, p.x, p.y, colour, alpha);
}

constexpr float arcRadius = 51.75f;
} // namespace

TEST (GiantKnob, PointerAndValueArcFollowTheValue)
{
    const auto white = foregroundColour, accent = accentColour;

    struct Case
    {
        double position;
        float pointerDegrees;
        std::vector<float> whiteArcDegrees, accentArcDegrees;
    };

    // The arcs run from -132 to +132 degrees; the value arc ends 3 degrees before the pointer.
    const Case cases[] = {
        {0.0, -135.0f, {}, {-120.0f, -90.0f, 0.0f, 90.0f, 120.0f}},
        {0.5, 0.0f, {-120.0f, -90.0f, -30.0f}, {30.0f, 90.0f, 120.0f}},
        {1.0, 135.0f, {-120.0f, -30.0f, 30.0f, 90.0f, 120.0f}, {}},
    };

    for (const auto& c : cases)
    {
        EffectKnob knob (c.position);
        const auto image = snapshot (knob.slider);

        EXPECT_TRUE (pixelAt (image, at (30.0f, c.pointerDegrees), white)) << "pointer at " << c.position;
        EXPECT_TRUE (pixelAt (image, at (30.0f, c.pointerDegrees + 90.0f), backgroundColour))
            << "disc at " << c.position;
        EXPECT_TRUE (pixelAt (image, at (40.5f, c.pointerDegrees + 90.0f), accent))
            << "ring at " << c.position;

        for (const auto angle : c.whiteArcDegrees)
            EXPECT_TRUE (pixelAt (image, at (arcRadius, angle), white)) << c.position << " at " << angle;
        for (const auto angle : c.accentArcDegrees)
            EXPECT_TRUE (pixelAt (image, at (arcRadius, angle), accent)) << c.position << " at " << angle;

        // Nothing outside the track's ends, nor above the area: the drawing does not scale.
        EXPECT_EQ (image.getPixelAt (at (arcRadius, 180.0f).x, at (arcRadius, 180.0f).y).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (65, 2).getAlpha(), 0);
    }
}

TEST (GiantKnob, ValueArcNeverRunsBackwardsPastTheTrackStart)
{
    // Pointers within 6 degrees of the start: a backwards arc would reach 3 degrees before the start.
    for (const auto position : {0.0, 2.0 / 270.0, 5.0 / 270.0})
    {
        EffectKnob knob (position);
        const auto image = snapshot (knob.slider);
        const auto beforeStart = at (arcRadius, -138.5f);
        EXPECT_EQ (image.getPixelAt (beforeStart.x, beforeStart.y).getAlpha(), 0) << position;
    }
}

TEST (GiantKnob, LooksTheSameWhenDisabled)
{
    EffectKnob enabled (0.3), disabled (0.3, false);
    const auto rotaryArea = juce::Rectangle<int> (0, 0, 131, 118);
    EXPECT_TRUE (identical (snapshot (enabled.slider).getClippedImage (rotaryArea),
                            snapshot (disabled.slider).getClippedImage (rotaryArea)));
}

TEST (TinyKnob, IsCentredInItsAreaAndFadesTo70PercentWhenDisabled)
{
    // Attack and Release: 55 x 70 with a 20-pixel value box, so the knob is centred at (27.5, 25); the
    // framework's default rotary range puts the middle value straight up.
    for (const auto enabled : {true, false})
    {
        TinySliderLookAndFeel look;
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        slider.setLookAndFeel (&look);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 20);
        slider.setRange (1.0, 9.0, 1.0);
        slider.setValue (5.0, juce::dontSendNotification);
        slider.setEnabled (enabled);
        slider.setBounds (0, 0, 55, 70);

        // As it shows on the editor's background: faded parts let the background through.
        const auto background = backgroundColour;
        juce::Image image (juce::Image::ARGB, 55, 70, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.fillAll (background);
            slider.paintEntireComponent (g, true);
        }

        const auto alpha = enabled ? 1.0f : 0.7f;
        const auto seen = [&] (juce::Colour colour)
        { return background.overlaidWith (colour.withAlpha (alpha)); };
        EXPECT_TRUE (pixelAt (image, at (12.0f, 0.0f, 27.5f, 25.0f), seen (foregroundColour))) << enabled;
        EXPECT_TRUE (pixelAt (image, at (10.0f, 90.0f, 27.5f, 25.0f), background)) << enabled;
        EXPECT_TRUE (pixelAt (image, at (16.0f, 90.0f, 27.5f, 25.0f), seen (accentColour))) << enabled;
        EXPECT_TRUE (pixelAt (image, at (19.0f, 90.0f, 27.5f, 25.0f), background)) << "no arcs";

        slider.setLookAndFeel (nullptr);
    }
}

TEST (ValueBox, UsesTheRegularFaceAt15AndTheFieldColourWhileEditing)
{
    GiantSliderLookAndFeel giant;
    TinySliderLookAndFeel tiny;

    for (auto* look : std::initializer_list<juce::LookAndFeel*>{&giant, &tiny})
    {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::orange);
        slider.setLookAndFeel (look);

        std::unique_ptr<juce::Label> box (look->createSliderTextBox (slider));
        EXPECT_EQ (box->getFont().getHeight(), 15.0f);
        EXPECT_EQ (box->getFont().getTypefacePtr(), getRegularFont().getTypefacePtr());
        EXPECT_EQ (box->findColour (juce::Label::backgroundWhenEditingColourId), fieldColour);
        EXPECT_EQ (box->findColour (juce::Label::outlineWhenEditingColourId), fieldColour);
        EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colours::orange)
            << "the slider's own colours";

        slider.setLookAndFeel (nullptr);
    }
}
