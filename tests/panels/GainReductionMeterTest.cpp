/*
 * Checks how GainReductionMeter turns a linear gain into a 0..1 level and peak, and how it smooths
 * rising and falling levels separately. It also checks the painted bar, which grows leftward from
 * the right edge as the level drops below 1.
 */
#include "looks/CustomColours.h"
#include "editor/GuiTestSupport.h"
#include "panels/GainReductionMeter.h"

#include <gtest/gtest.h>

#include <limits>

using tessaro::gui::GainReductionMeter;

namespace
{
/** The Compress panel's set-up: -18..0 dB, linear, coefficients 1. */
void useCompressRange (GainReductionMeter& meter)
{
    // Skew 1 keeps the mapping linear: a gain of 0.5 is -6.02 dB, and (-6.02 + 18) / 18 gives the
    // 0.66554 expected below.
    meter.range = juce::NormalisableRange<float> (-18.0f, 0.0f, 0.1f, 1.0f);
}
} // namespace

TEST (GainReductionMeter, LevelsMapOntoTheCompressRange)
{
    // Gains at or below zero, NaN, and gains above 1 must land on the range's ends rather than off
    // them.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float gain, level;
    } cases[] = {
        { 1.0f, 1.0f },       // no reduction: empty bar
        { 0.5f, 0.66554f },   // -6.02 dB
        { 0.1f, 0.0f },       // -20 dB, below the range: full bar
        { 0.0f, 0.0f },       { -1.0f, 0.0f }, { nan, 0.0f },
        { 2.0f, 1.0f },       // gain clamps to the top
        { inf, 1.0f },
    };
    GainReductionMeter meter;
    useCompressRange (meter);
    for (const auto& c : cases)
    {
        meter.setLevel (c.gain);
        // Peak matches level in every case because its smoothing coefficients are left at 1, so it
        // follows the input at once.
        EXPECT_NEAR (meter.level, c.level, 1e-4) << c.gain;
        EXPECT_NEAR (meter.peak, c.level, 1e-4) << c.gain;
    }
}

TEST (GainReductionMeter, DefaultRangeIsSkewedAndStartsAtZero)
{
    GainReductionMeter meter;
    EXPECT_EQ (meter.level, 0.0f);
    EXPECT_EQ (meter.peak, 0.0f);
    meter.setLevel (1.0f);
    // At unity gain the expected level is the default range's linear proportion for 0 dB, 96/108,
    // raised to its skew of 2.6.
    EXPECT_NEAR (meter.level, std::pow (96.0 / 108.0, 2.6), 1e-5); // ~0.736
}

TEST (GainReductionMeter, RiseAndFallSmoothSeparately)
{
    GainReductionMeter meter;
    useCompressRange (meter);
    meter.levelRise = 0.5f;
    meter.levelFall = 0.1f;
    meter.setLevel (0.0f);
    ASSERT_EQ (meter.level, 0.0f);

    // Rising, the level moves half the remaining gap each call: 0 to 0.5, then 0.5 to 0.75.
    meter.setLevel (1.0f);
    EXPECT_FLOAT_EQ (meter.level, 0.5f);
    meter.setLevel (1.0f);
    EXPECT_FLOAT_EQ (meter.level, 0.75f);
    meter.setLevel (0.0f);
    EXPECT_FLOAT_EQ (meter.level, 0.675f); // falls by 10 % of the gap
    EXPECT_FLOAT_EQ (meter.peak, 0.0f);    // peak coefficients stayed 1
}

// 182 x 5, level 0.5: the bar fills the right half.
//   x: 0 ......... 91 ......... 182
//      [  outline  |####bar#####]
TEST (GainReductionMeter, BarGrowsFromTheRightAndHidesWhenDisabled)
{
    GainReductionMeter meter;
    meter.setBounds (0, 0, 182, 5);
    meter.level = 0.5f;
    auto image = gui_test::paint (meter);
    // Pixels at x 175 and 120 lie in the right half (from 91), x 20 in the left; row 2 is inside
    // the outline, and row 0 is the outline itself.
    EXPECT_TRUE (gui_test::closeTo (image.getPixelAt (175, 2), CustomColours::THEME_COMP_FILL));
    EXPECT_TRUE (gui_test::closeTo (image.getPixelAt (120, 2), CustomColours::THEME_COMP_FILL));
    EXPECT_EQ (image.getPixelAt (20, 2).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (20, 0).getAlpha(), 0); // outline

    meter.enabled = false;
    image = gui_test::paint (meter);
    EXPECT_EQ (image.getPixelAt (175, 2).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (20, 0).getAlpha(), 0);

    meter.enabled = true;
    meter.level = 1.0f; // no reduction
    image = gui_test::paint (meter);
    EXPECT_EQ (image.getPixelAt (175, 2).getAlpha(), 0);
}
