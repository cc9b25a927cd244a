#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace tessaro::test
{
/** A test that shows real windows: skipped where there is no display (run it under xvfb-run). */
struct RealWindowTest : ::testing::Test
{
    /** Skips the test without a display. */
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display: run under xvfb-run";
    }
};
} // namespace tessaro::test
