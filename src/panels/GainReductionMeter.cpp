/*
 * Draws a rounded outline, then fills a bar in the compressor colour from the right edge, with a
 * width of (1 - level) times the meter's width.
 */
#include "panels/GainReductionMeter.h"

#include "looks/CustomColours.h"

namespace tessaro::gui
{
void GainReductionMeter::drawMeter (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (CustomColours::CONTROL_OUTLINE);
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 1.0f);

    // For example, level 0.75 and w 200 give a 50-wide bar from x 150. A level of 1 or more draws
    // no bar.
    const float barWidth = (1.0f - level) * w;
    if (! enabled || barWidth <= 0.0f)
        return;

    juce::Path bar;
    bar.addRoundedRectangle (w - barWidth, 0.0f, barWidth, h, 4.0f, 4.0f, true, true, true, true);
    g.setColour (CustomColours::THEME_COMP_FILL);
    g.fillPath (bar);
}
} // namespace tessaro::gui
