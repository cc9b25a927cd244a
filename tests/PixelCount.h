#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace test_support
{
/** True when two colours differ by at most `tolerance` in each of red, green and blue. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance &&
           std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance &&
           std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

/** How many pixels of an area pass a test of their colour in picture a and in picture b. */
template <typename Test>
int countPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, Test test)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test (pa.getPixelColour (x, y), pb.getPixelColour (x, y)) ? 1 : 0;
    return count;
}

/** How many pixels of an area differ between two pictures by more than `tolerance` in red, green or blue. */
inline int pixelsDiffering (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance)
{
    return countPixels (a, b, area, [tolerance] (juce::Colour x, juce::Colour y) { return ! near (x, y, tolerance); });
}

/** How many pixels of an area are within `tolerance` of a colour in each of red, green and blue. */
inline int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    return countPixels (image, image, area, [&] (juce::Colour x, juce::Colour) { return near (x, colour, tolerance); });
}
} // namespace test_support
