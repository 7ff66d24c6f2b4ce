// The embedded faces and the logo as the rest of the plug-in receives them. (The palette is seen where it
// is painted: the looks tests and the editor on screen.)
#include <gtest/gtest.h>

#include "LookChecks.h"

#include <BinaryData.h>

TEST (Fonts, ComeAtHeight14OnOneSharedFacePerWeight)
{
    const auto regular = getRegularFont(), bold = getBoldFont();
    EXPECT_EQ (regular.getHeight(), 14.0f);
    EXPECT_EQ (bold.getHeight(), 14.0f);

    // Every font made from an accessor shares the one face, so two editors draw with the same typeface.
    EXPECT_EQ (getRegularFont().getTypefacePtr(), regular.getTypefacePtr());
    EXPECT_EQ (getBoldFont().withHeight (30.0f).getTypefacePtr(), bold.getTypefacePtr());
    EXPECT_NE (regular.getTypefacePtr(), bold.getTypefacePtr());

    EXPECT_EQ (regular.getTypefacePtr()->getName(), "Liberation Sans");
    EXPECT_EQ (regular.getTypefacePtr()->getStyle(), "Regular");
    EXPECT_EQ (bold.getTypefacePtr()->getStyle(), "Bold");
}

TEST (Logo, IsA230By17RgbaPngOfWhiteOnTransparency)
{
    ASSERT_GT (BinaryData::qlxLogo_pngSize, 33);
    const auto* bytes = reinterpret_cast<const juce::uint8*> (BinaryData::qlxLogo_png);
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 16), 230u);
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 20), 17u);
    EXPECT_EQ (bytes[24], 8) << "bit depth";
    EXPECT_EQ (bytes[25], 6) << "colour type: RGBA";
    EXPECT_EQ (bytes[28], 0) << "not interlaced";

    const auto logo = juce::ImageCache::getFromMemory (BinaryData::qlxLogo_png, BinaryData::qlxLogo_pngSize);
    ASSERT_EQ (logo.getBounds(), juce::Rectangle<int> (0, 0, 230, 17));

    auto visible = 0, leftmostInk = 230, rightmostInk = -1;
    for (int y = 0; y < logo.getHeight(); ++y)
    {
        for (int x = 0; x < logo.getWidth(); ++x)
        {
            const auto pixel = logo.getPixelAt (x, y);
            if (pixel.getAlpha() < 64)
                continue;

            ++visible;
            leftmostInk = juce::jmin (leftmostInk, x);
            rightmostInk = juce::jmax (rightmostInk, x);
            EXPECT_GE (juce::jmin (pixel.getRed(), pixel.getGreen(), pixel.getBlue()), 234) << x << ", " << y;
        }
    }

    EXPECT_GT (visible, 200);
    EXPECT_LE (leftmostInk, 2) << "the monogram starts at the left";
    EXPECT_GE (rightmostInk, 220) << "the name runs to the right edge";
    EXPECT_EQ (logo.getPixelAt (115, 0).getAlpha(), 0);
}
