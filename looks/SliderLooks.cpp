/*
 * Draws the two kinds of rotary knob and creates their value boxes. Both looks turn the slider
 * position into a centre and an angle, then draw the knob from these; the giant one goes on to
 * stroke a full track and the value arc over it. Sizes are fixed in pixels and do not follow the
 * slider's bounds, so the slider must leave enough room. The looks keep no state between paints.
 */
#include "SliderLooks.h"

#include "Fonts.h"
#include "Palette.h"

namespace
{
struct KnobSize
{
    float discRadius;
    float pointerLength;
};

// The ring is centred on the disc's edge and adds 1.5 to the radius: the giant knob is 84 across,
// the tiny one 35.
constexpr KnobSize giantKnob{40.5f, 22.0f};
constexpr KnobSize tinyKnob{16.0f, 10.0f};

constexpr float ringThickness = 3.0f;
constexpr float pointerWidth = 3.0f;
// With half the thickness added, the arc reaches 55 from the centre, so the giant slider's rotary
// area needs 110 each way.
constexpr float arcRadius = 51.75f;
constexpr float arcThickness = 6.5f;
constexpr float arcInset = 0.05235988f; // 3 degrees kept free at each end of the track
constexpr float disabledTinyOpacity = 0.7f;

struct KnobPlacement
{
    float cx, cy, angle;
};

// The centre of the rotary area and the pointer's angle for the slider's position.
KnobPlacement placeKnob (int x, int y, int width, int height, float sliderPos, float startAngle,
                         float endAngle)
{
    // The position runs from 0 to 1 and the angles are in radians: between 4 and 8, a position of
    // 0.5 gives 6.
    return {(float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f,
            startAngle + sliderPos * (endAngle - startAngle)};
}

// Disc, ring and pointer of a knob centred at (cx, cy), the pointer at `angle` (0 = straight up).
void drawKnob (juce::Graphics& g, float cx, float cy, float angle, KnobSize size, float opacity)
{
    const auto disc =
        juce::Rectangle<float> (size.discRadius * 2.0f, size.discRadius * 2.0f).withCentre ({cx, cy});

    // Painted back to front: disc, ring, pointer. Each setColour resets the alpha, which is why
    // the opacity is repeated.
    g.setColour (backgroundColour);
    g.setOpacity (opacity);
    g.fillEllipse (disc);

    g.setColour (knobRingColour);
    g.setOpacity (opacity);
    g.drawEllipse (disc, ringThickness);

    juce::Path pointer;
    // Built around the origin pointing up, from the disc's edge inwards: -40.5 to -18.5 for the
    // giant knob. The rotation must come before the move to the centre, or the bar would swing
    // around the component's corner.
    pointer.addRectangle (-pointerWidth * 0.5f, -size.discRadius, pointerWidth, size.pointerLength);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (knobPointerColour);
    g.setOpacity (opacity);
    g.fillPath (pointer);
}

juce::Path centredArc (float cx, float cy, float fromAngle, float toAngle)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, fromAngle, toAngle, true);
    return arc;
}

// Shared by both looks. The classic value box copies the slider's text-box colours into the label.
juce::Label* createValueBox (juce::LookAndFeel_V4& look, juce::Slider& slider)
{
    // The qualified name bypasses virtual dispatch. Both looks call this helper from their own
    // createSliderTextBox, so a plain call would recurse without end. The slider takes ownership
    // of the returned label.
    auto* label = look.juce::LookAndFeel_V2::createSliderTextBox (slider);
    label->setFont (getRegularFont().withHeight (15.0f));
    label->setColour (juce::Label::backgroundWhenEditingColourId, fieldColour);
    label->setColour (juce::Label::outlineWhenEditingColourId, fieldColour);
    return label;
}
} // namespace

void GiantSliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                               juce::Slider& slider)
{
    const auto [cx, cy, angle] = placeKnob (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);
    drawKnob (g, cx, cy, angle, giantKnob, 1.0f);

    // Square caps lengthen each end of an arc by half its thickness, 3.25 pixels.
    const juce::PathStrokeType stroke (arcThickness, juce::PathStrokeType::curved,
                                       juce::PathStrokeType::square);
    const auto arcStart = rotaryStartAngle + arcInset;

    g.setColour (knobRingColour);
    g.strokePath (centredArc (cx, cy, arcStart, rotaryEndAngle - arcInset), stroke);

    // Never shorter than nothing: near the start the value arc stays empty rather than running backwards.
    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
    // The value arc stops short of the pointer by the inset, so at full position it ends where the
    // track does. With angles from 4 to 8 that is about 7.948; at a pointer angle of 4.05, jmax
    // holds the end at the start, about 4.052.
    g.strokePath (centredArc (cx, cy, arcStart, juce::jmax (arcStart, angle - arcInset)), stroke);
}

juce::Label* GiantSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    return createValueBox (*this, slider);
}

void TinySliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                              float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                              juce::Slider& slider)
{
    const auto [cx, cy, angle] = placeKnob (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);
    // Only this look dims a disabled slider; the giant knob is drawn at full opacity in either
    // state.
    drawKnob (g, cx, cy, angle, tinyKnob, slider.isEnabled() ? 1.0f : disabledTinyOpacity);
}

juce::Label* TinySliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    return createValueBox (*this, slider);
}
