/*
 * Paints the tone segments, the pills and the agreement panel's buttons, background first and text
 * on top. Segments and pills share helpers that read colours, toggle state and enabled state from
 * the button at each paint, so the looks store no button state and one look can serve several
 * buttons. The agreement buttons use fixed colours instead and share only the shape and the text
 * placement. The text editor look paints nothing itself and just sets a colour.
 */
#include "ButtonLooks.h"

#include "Fonts.h"
#include "Palette.h"

#include <optional>

namespace
{
constexpr float cornerSize = 7.0f;
constexpr float disabledOpacity = 0.75f;
constexpr float mouseOverOpacity = 0.85f;
constexpr float outlineThickness = 2.0f;
constexpr float pillInset = 1.0f;
constexpr int tallButtonHeight = 22;

float stateOpacity (const juce::Button& button)
{
    return button.isEnabled() ? 1.0f : disabledOpacity;
}

juce::Colour stateBackground (const juce::Button& button)
{
    return button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                      : juce::TextButton::buttonColourId);
}

juce::Colour stateText (const juce::Button& button)
{
    return button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                      : juce::TextButton::textColourOffId);
}

juce::Path roundedShape (juce::Rectangle<float> area, RoundedCorners corners)
{
    const auto left = corners == RoundedCorners::left || corners == RoundedCorners::all;
    const auto right = corners == RoundedCorners::right || corners == RoundedCorners::all;

    juce::Path shape;
    // The flags run top left, top right, bottom left, bottom right, so repeating the pair rounds
    // both corners of a side. RoundedCorners::left gives true, false, true, false.
    shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerSize,
                               cornerSize, left, right, left, right);
    return shape;
}

void drawSegment (juce::Graphics& g, juce::Button& button, RoundedCorners corners)
{
    // The colour has to be set before the opacity: setOpacity replaces the alpha of the current
    // colour, and a later setColour would undo it.
    g.setColour (stateBackground (button));

    if (corners == RoundedCorners::none)
    {
        g.setOpacity (stateOpacity (button));
        g.fillRect (button.getLocalBounds());
        return;
    }

    const auto shape = roundedShape (button.getLocalBounds().toFloat(), corners);
    g.setOpacity (stateOpacity (button));
    g.fillPath (shape);
}

void drawCentredText (juce::Graphics& g, const juce::Button& button)
{
    // Colour, font and opacity must be set by the caller. The final true shortens text that does
    // not fit with an ellipsis.
    g.drawText (button.getButtonText(), button.getLocalBounds().toFloat(), juce::Justification::centred,
                true);
}

// Text of the segments and pills: the state colour in bold, smaller on low buttons.
void drawStateText (juce::Graphics& g, juce::TextButton& button, std::optional<float> mouseOver)
{
    g.setColour (stateText (button));
    // A button 22 high gets 13.5 text, one 21 high gets 11.5.
    g.setFont (getBoldFont().withHeight (button.getHeight() >= tallButtonHeight ? 13.5f : 11.5f));
    // A mouse-over value, when given, takes the place of the enabled or disabled opacity rather
    // than multiplying it.
    g.setOpacity (mouseOver.value_or (stateOpacity (button)));
    drawCentredText (g, button);
}
} // namespace

template <RoundedCorners corners>
void ToneSegmentLookAndFeel<corners>::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                            const juce::Colour&, bool, bool)
{
    drawSegment (g, button, corners);
}

template <RoundedCorners corners>
void ToneSegmentLookAndFeel<corners>::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawStateText (g, button, std::nullopt);
}

// The template's bodies live in this source file, so each corner style used elsewhere must be
// instantiated here or it will not link. RoundedCorners::all has no instance.
template class ToneSegmentLookAndFeel<RoundedCorners::left>;
template class ToneSegmentLookAndFeel<RoundedCorners::none>;
template class ToneSegmentLookAndFeel<RoundedCorners::right>;

void BypassButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                    const juce::Colour&, bool shouldDrawButtonAsHighlighted,
                                                    bool)
{
    g.setColour (stateBackground (button));
    // Fill and outline share this one value, so the pill fades as a whole.
    const auto opacity = shouldDrawButtonAsHighlighted ? mouseOverOpacity : stateOpacity (button);

    // The outline is centred on the edge of this area and reaches 1 pixel to either side. A 60 by
    // 22 button gives a 58 by 20 area, and the outline then ends exactly at the button's bounds
    // instead of being clipped.
    const auto area = button.getLocalBounds().toFloat().reduced (pillInset);
    g.setOpacity (opacity);
    g.fillPath (roundedShape (area, RoundedCorners::all));

    // The new colour brings its own alpha, so the opacity is set again after it.
    g.setColour (foregroundColour);
    g.setOpacity (opacity);
    g.drawRoundedRectangle (area, cornerSize, outlineThickness);
}

void BypassButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                              bool shouldDrawButtonAsHighlighted, bool)
{
    // The text takes the same mouse-over opacity as the pill behind it.
    drawStateText (g, button,
                   shouldDrawButtonAsHighlighted ? std::optional (mouseOverOpacity) : std::nullopt);
}

void MainButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                  const juce::Colour&, bool shouldDrawButtonAsHighlighted,
                                                  bool)
{
    g.setColour (accentColour);
    // Without the mouse over it the button keeps the accent colour's full alpha; the enabled state
    // plays no part here.
    if (shouldDrawButtonAsHighlighted)
        g.setOpacity (mouseOverOpacity);
    g.fillPath (roundedShape (button.getLocalBounds().toFloat(), RoundedCorners::all));
}

void MainButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    g.setFont (getBoldFont().withHeight (13.5f));
    g.setColour (juce::Colours::white);
    if (shouldDrawButtonAsHighlighted)
        g.setOpacity (mouseOverOpacity);
    drawCentredText (g, button);
}

MyTextEditorLookAndFeel::MyTextEditorLookAndFeel()
{
    // Set once on the look, this reaches scroll bars that use it and have no thumb colour of their
    // own.
    setColour (juce::ScrollBar::thumbColourId, accentColour);
}
