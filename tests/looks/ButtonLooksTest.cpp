// The tone strip, the pills and the agreement buttons: corners, insets, state colours and opacities.
#include <gtest/gtest.h>

#include "LookChecks.h"

using namespace looks::test;

namespace
{
// Paints button looks into transparent images, with no window, and reads single pixels and text
// extents back. A typical test sizes and colours a button, sets its toggle and enabled state, and
// passes the mouse-over and pressed flags straight to the paint helper, so no real mouse is
// involved. Sizing has to come before painting, because the image takes the button's size. The
// shape tests use an empty label so that no glyph covers a sampled pixel, and the text tests paint
// the label alone so that the background adds no ink. The last test compares two scroll bars in
// the same way.
juce::TextButton& sized (juce::TextButton& button, int width, int height, const juce::String& text = "A")
{
    button.setButtonText (text);
    button.setSize (width, height);
    return button;
}

} // namespace

TEST (ToneStrip, RoundsOnlyTheOuterCornersOfTheStrip)
{
    LeftModeButtonLookAndFeel left;
    ModeButtonLookAndFeel middle;
    RightModeButtonLookAndFeel right;

    struct Case
    {
        juce::LookAndFeel* look;
        bool leftRounded, rightRounded;
    };

    // The button stays untoggled and enabled, so the off colour at full opacity is expected
    // wherever the shape covers a whole pixel.
    for (const auto& c : {Case{&left, true, false}, Case{&middle, false, false}, Case{&right, false, true}})
    {
        juce::TextButton button;
        colourAsModeButton (sized (button, 67, 18, ""));
        const auto image = paintButton (*c.look, button);
        const auto fill = modeOffColour;

        // The top and bottom rows of an 18-pixel button, so both corners on a side are checked.
        for (const auto y : {0, 17})
        {
            // A rounded corner leaves this pixel short of full opacity, which pixelIs rejects; a
            // square one fills it. Comparing with the negated flag therefore fails in both
            // directions: a missing curve and an unwanted one.
            EXPECT_EQ (pixelIs (image, 0, y, fill), !c.leftRounded) << "left, row " << y;
            EXPECT_EQ (pixelIs (image, 66, y, fill), !c.rightRounded) << "right, row " << y;
            EXPECT_TRUE (pixelIs (image, 33, y, fill));
        }

        // A 7-pixel corner: the pixel below the corner is still outside the curve, seven in is filled.
        EXPECT_EQ (image.getPixelAt (0, 1).getAlpha() == 0, c.leftRounded);
        EXPECT_TRUE (pixelIs (image, 7, 9, fill));
    }
}

TEST (ToneStrip, SegmentsShowToggleAndEnabledStateButNotTheMouse)
{
    ModeButtonLookAndFeel look;

    struct Case
    {
        bool on, enabled;
        juce::Colour fill;
        float alpha;
    };

    for (const auto& c : {Case{false, true, modeOffColour, 1.0f}, Case{true, true, modeOnColour, 1.0f},
                          Case{true, false, modeOnColour, 0.75f}, Case{false, false, modeOffColour, 0.75f}})
    {
        juce::TextButton button;
        colourAsModeButton (sized (button, 67, 18, "Warm"));
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);

        const auto image = paintButton (look, button);
        // Column 4 at mid-height lies left of the centred word, so only the fill is read. For a
        // disabled segment, 0.75 of 255 rounds to 191, and pixelIs accepts 189 to 193.
        EXPECT_TRUE (pixelIs (image, 4, 9, c.fill, c.alpha)) << c.on << c.enabled;
        // The comparison covers the whole image, label included, so a hover effect on the text
        // alone would fail too.
        EXPECT_TRUE (identical (paintButton (look, button, true, false), image)) << "mouse over";
        EXPECT_TRUE (identical (paintButton (look, button, false, true), image)) << "pressed";
    }
}

TEST (ToneStrip, TextIs13Point5OnButtonsFrom22PixelsHighElse11Point5)
{
    ModeButtonLookAndFeel look;
    const auto white = modeOffTextColour;

    // The ink of a word spans its advance width less the outer glyphs' side bearings, about a pixel.
    const auto boldWidth = [] (float fontHeight)
    { return getBoldFont().withHeight (fontHeight).getStringWidthFloat ("Natural") - 1.0f; };

    // Heights 21 and 22 sit on either side of the switch, which pins the threshold to the exact
    // pixel.
    for (const auto& [height, fontHeight] : {std::pair{18, 11.5f}, {21, 11.5f}, {22, 13.5f}, {24, 13.5f}})
    {
        juce::TextButton button;
        colourAsModeButton (sized (button, 80, height, "Natural"));
        const auto text = drawnText (paintButtonText (look, button));

        EXPECT_TRUE (centredAcross (text, button.getLocalBounds())) << height;
        EXPECT_TRUE (sameRgb (text.solid, white)) << height << ": " << text.solid.toString();
        EXPECT_EQ (text.solid.getAlpha(), 255) << height;
        EXPECT_NEAR (text.extent.getWidth(), boldWidth (fontHeight), 1.5f) << height;
        // 25 less one font height gives the other: 25 - 11.5 = 13.5 and 25 - 13.5 = 11.5. The ink
        // must be more than 3 pixels away from the other size's width, so the 1.5 tolerance above
        // cannot pass the wrong size.
        EXPECT_GT (std::abs ((float) text.extent.getWidth() - boldWidth (25.0f - fontHeight)), 3.0f)
            << height;
    }
}

TEST (ToneStrip, ALabelTooLongForItsButtonEndsInAnEllipsis)
{
    ModeButtonLookAndFeel look;
    juce::TextButton button;
    colourAsModeButton (sized (button, 67, 18, "Subsonic Sizzle Sharp"));
    const auto text = drawnText (paintButtonText (look, button));

    // Shortened, it stays whole within the segment; cut off at the edges it would touch both.
    EXPECT_TRUE (centredAcross (text, button.getLocalBounds()));
    // Both comparisons are strict and getRight is exclusive, so column 0 and column 66 must be
    // free of ink.
    EXPECT_GT (text.extent.getX(), 0);
    EXPECT_LT (text.extent.getRight(), button.getWidth());

    // It ends in dots: the last columns of ink hold nothing above the baseline's few rows.
    const auto image = paintButtonText (look, button);
    // Looks at the last six ink columns and leaves out the three lowest ink rows, where the dots
    // sit. A letter at the end would put ink higher up and fail.
    for (int x = text.extent.getRight() - 6; x < text.extent.getRight(); ++x)
        for (int y = text.extent.getY(); y < text.extent.getBottom() - 3; ++y)
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (Pill, IsInsetByOnePixelAndOutlinedTwoPixelsWide)
{
    BypassButtonLookAndFeel look;
    juce::TextButton button;
    colourAsToggleButton (sized (button, 27, 18, ""));
    const auto image = paintButton (look, button);
    const auto white = foregroundColour, fill = toggleOffColour;

    // The outline is centred on the inset shape's edge at 1, so it covers rows and columns 0 and 1.
    for (const auto& [x, y] :
         {std::pair{13, 0}, {13, 1}, {13, 16}, {13, 17}, {0, 9}, {1, 9}, {25, 9}, {26, 9}})
        EXPECT_TRUE (pixelIs (image, x, y, white)) << x << ", " << y;

    // The first pixels inside the outline on the four sides. Together with the outline pixels
    // above they fix its width at exactly two: a third row or column of outline would show here.
    for (const auto& [x, y] : {std::pair{13, 2}, {13, 15}, {2, 9}, {24, 9}})
        EXPECT_TRUE (pixelIs (image, x, y, fill)) << x << ", " << y;

    // Opposite corners of the bounds lie outside the rounded shape and stay fully transparent.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (26, 17).getAlpha(), 0);
}

TEST (Pill, ShowsToggleStateAndFadesWhenDisabledOrUnderTheMouse)
{
    BypassButtonLookAndFeel look;

    struct Case
    {
        bool on, enabled, mouseOver;
        juce::Colour fill, text;
        float alpha;
    };

    // The last case is both disabled and under the mouse and expects 0.85, so mouse-over takes
    // precedence over the disabled fade; multiplying the two would give about 0.64.
    const Case cases[] = {
        {false, true, false, toggleOffColour, toggleOffTextColour, 1.0f},
        {true, true, false, toggleOnColour, toggleOnTextColour, 1.0f},
        {true, false, false, toggleOnColour, toggleOnTextColour, 0.75f},
        {true, true, true, toggleOnColour, toggleOnTextColour, 0.85f},
        {false, false, true, toggleOffColour, toggleOffTextColour, 0.85f},
    };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        colourAsToggleButton (sized (button, 40, 22, "B"));
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);

        const auto image = paintButton (look, button, c.mouseOver);
        const auto description = juce::String (c.on ? "on" : "off") + (c.enabled ? "" : " disabled") +
                                 (c.mouseOver ? " mouse over" : "");
        // Column 5 is past the two-pixel outline and well left of the letter centred at 20, so
        // this reads the fill alone.
        EXPECT_TRUE (pixelIs (image, 5, 11, c.fill, c.alpha)) << description;
        EXPECT_TRUE (pixelIs (image, 20, 0, foregroundColour, c.alpha))
            << description << " outline";
        // Painted without the background, since a fill behind the glyphs would hide the text's own
        // opacity.
        const auto text = drawnText (paintButtonText (look, button, c.mouseOver));
        EXPECT_TRUE (centredAcross (text, button.getLocalBounds())) << description;
        EXPECT_TRUE (sameRgb (text.solid, c.text)) << description << " text";
        EXPECT_NEAR (text.solid.getAlpha(), c.alpha * 255.0f, 2.0f) << description << " text";
        // The mouse-over flag is kept the same in both images, so pressing is the only difference
        // and must change nothing.
        EXPECT_TRUE (identical (paintButton (look, button, c.mouseOver, true), image))
            << description << " pressed";
    }
}

TEST (MainButton, IsAlwaysAccentBlueWithWhiteTextAndFadesOnlyUnderTheMouse)
{
    MainButtonLookAndFeel look;

    for (const auto& [on, enabled, mouseOver] :
         {std::tuple{false, true, false}, {true, true, false}, {true, false, false}, {false, false, true}})
    {
        juce::TextButton button;
        sized (button, 120, 30, "I Accept");
        // Red is what paintButton hands to the look as the background colour. Finding the accent
        // colour below proves that the look ignores it.
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
        button.setToggleState (on, juce::dontSendNotification);
        button.setEnabled (enabled);

        const auto image = paintButton (look, button, mouseOver);
        // Only the mouse counts: the enabled flag is left out on purpose, and the disabled case
        // without the mouse expects full opacity.
        const auto alpha = mouseOver ? 0.85f : 1.0f;
        EXPECT_TRUE (pixelIs (image, 10, 15, accentColour, alpha)) << on << enabled << mouseOver;
        const auto text = drawnText (paintButtonText (look, button, mouseOver));
        EXPECT_TRUE (centredAcross (text, button.getLocalBounds())) << on << enabled << mouseOver;
        EXPECT_TRUE (sameRgb (text.solid, juce::Colours::white)) << on << enabled << mouseOver;
        EXPECT_NEAR (text.solid.getAlpha(), alpha * 255.0f, 2.0f) << on << enabled << mouseOver;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners";
    }
}

TEST (TextViewLook, DrawsTheScrollBarThumbInAccentBlueOnly)
{
    // The same scroll bar painted with the text view's look and with the framework's: they differ where
    // the thumb is and nowhere else.
    const auto paintScrollBar = [] (juce::LookAndFeel& look)
    {
        juce::ScrollBar bar (true);
        bar.setAutoHide (false);
        bar.setRangeLimits (0.0, 100.0);
        // A quarter of the range on a 200-pixel bar makes a thumb of about 50 pixels at the top.
        // Row 25 is then near its middle, and the rows from 80 down are clear of it.
        bar.setCurrentRange (0.0, 25.0);
        bar.setSize (12, 200);
        bar.setLookAndFeel (&look);
        const auto image = snapshot (bar);
        // The bar does not own the look, so it is detached before it is destroyed.
        bar.setLookAndFeel (nullptr);
        return image;
    };

    MyTextEditorLookAndFeel look;
    juce::LookAndFeel_V4 base;
    const auto styled = paintScrollBar (look), plain = paintScrollBar (base);

    EXPECT_TRUE (pixelIs (styled, 6, 25, accentColour));
    // Shows that the framework's own thumb has another colour, so the match above must come from
    // the look being tested.
    EXPECT_FALSE (sameRgb (plain.getPixelAt (6, 25), accentColour));
    // Outside the thumb the two images must agree exactly. ASSERT stops at the first difference,
    // where EXPECT could report up to 1440 pixels.
    for (int y = 80; y < 200; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ (styled.getPixelAt (x, y), plain.getPixelAt (x, y)) << x << ", " << y;
}
