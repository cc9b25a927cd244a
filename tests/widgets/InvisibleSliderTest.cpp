/*
 * Tests juce::InvisibleSlider: setting inverted swaps which end of the length maps to the range's
 * minimum, and painting leaves every pixel transparent.
 */
#include <gtest/gtest.h>

#include "editor/GuiTestSupport.h"
#include "widgets/InvisibleSlider.h"

TEST (InvisibleSlider, InvertedSwapsTheEnds)
{
    juce::InvisibleSlider slider;
    slider.setRange (1.0, 960.0, 1.0);
    EXPECT_DOUBLE_EQ (slider.proportionOfLengthToValue (0.0), 1.0);
    EXPECT_DOUBLE_EQ (slider.valueToProportionOfLength (960.0), 1.0);

    // Once inverted, proportion 0 gives the maximum 960 and 1 gives the minimum 1. The round trip
    // at 0.25 holds only within 1e-3, as values snap to the interval of 1.
    slider.inverted = true;
    EXPECT_DOUBLE_EQ (slider.proportionOfLengthToValue (0.0), 960.0);
    EXPECT_DOUBLE_EQ (slider.proportionOfLengthToValue (1.0), 1.0);
    EXPECT_DOUBLE_EQ (slider.valueToProportionOfLength (960.0), 0.0);
    EXPECT_DOUBLE_EQ (slider.valueToProportionOfLength (1.0), 1.0);
    EXPECT_NEAR (slider.valueToProportionOfLength (slider.proportionOfLengthToValue (0.25)), 0.25, 1e-3);
}

TEST (InvisibleSlider, PaintsNothing)
{
    juce::InvisibleSlider slider;
    slider.setBounds (0, 0, 50, 50);
    const auto image = gui_test::paint (slider);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}
