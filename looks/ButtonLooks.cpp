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

enum class Corners
{
    none,
    left,
    right,
    all
};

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

juce::Path roundedShape (juce::Rectangle<float> area, Corners corners)
{
    const auto left = corners == Corners::left || corners == Corners::all;
    const auto right = corners == Corners::right || corners == Corners::all;

    juce::Path shape;
    shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerSize,
                               cornerSize, left, right, left, right);
    return shape;
}

void drawSegment (juce::Graphics& g, juce::Button& button, Corners corners)
{
    g.setColour (stateBackground (button));

    if (corners == Corners::none)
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
    g.drawText (button.getButtonText(), button.getLocalBounds().toFloat(), juce::Justification::centred,
                true);
}

// Text of the segments and pills: the state colour in bold, smaller on low buttons.
void drawStateText (juce::Graphics& g, juce::TextButton& button, std::optional<float> mouseOver)
{
    g.setColour (stateText (button));
    g.setFont (getBoldFont().withHeight (button.getHeight() >= tallButtonHeight ? 13.5f : 11.5f));
    g.setOpacity (mouseOver.value_or (stateOpacity (button)));
    drawCentredText (g, button);
}
} // namespace

void ModeButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                  const juce::Colour&, bool, bool)
{
    drawSegment (g, button, Corners::none);
}

void ModeButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawStateText (g, button, std::nullopt);
}

void LeftModeButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                      const juce::Colour&, bool, bool)
{
    drawSegment (g, button, Corners::left);
}

void LeftModeButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawStateText (g, button, std::nullopt);
}

void RightModeButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                       const juce::Colour&, bool, bool)
{
    drawSegment (g, button, Corners::right);
}

void RightModeButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawStateText (g, button, std::nullopt);
}

void BypassButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                    const juce::Colour&, bool shouldDrawButtonAsHighlighted,
                                                    bool)
{
    g.setColour (stateBackground (button));
    const auto opacity = shouldDrawButtonAsHighlighted ? mouseOverOpacity : stateOpacity (button);

    const auto area = button.getLocalBounds().toFloat().reduced (pillInset);
    g.setOpacity (opacity);
    g.fillPath (roundedShape (area, Corners::all));

    g.setColour (juce::Colour::fromString (foregroundColour));
    g.setOpacity (opacity);
    g.drawRoundedRectangle (area, cornerSize, outlineThickness);
}

void BypassButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                              bool shouldDrawButtonAsHighlighted, bool)
{
    drawStateText (g, button,
                   shouldDrawButtonAsHighlighted ? std::optional (mouseOverOpacity) : std::nullopt);
}

void MainButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                  const juce::Colour&, bool shouldDrawButtonAsHighlighted,
                                                  bool)
{
    g.setColour (juce::Colour::fromString (accentColour));
    if (shouldDrawButtonAsHighlighted)
        g.setOpacity (mouseOverOpacity);
    g.fillPath (roundedShape (button.getLocalBounds().toFloat(), Corners::all));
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
    setColour (juce::ScrollBar::thumbColourId, juce::Colour::fromString (accentColour));
}
