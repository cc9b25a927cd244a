/*
 * Draws sliders and value bubbles from images held in public fields: rotary knobs as frames cut
 * from a film strip, linear tracks cut off at the thumb, and thumb images placed along the track.
 * Rotary sliders use the V2 knob when no strip was loaded. When the slider is a QELSlider, its
 * thumb size, popup placement and disabled look are used. getFrameIndex maps a 0..1 position onto
 * a frame number, and drawRotarySlider cuts that frame from the hover or the normal strip.
 */
#include "QELLookAndFeel.h"

#include "QELImageLoader.h"
#include "QELSlider.h"

namespace juce
{
// The strip is set up only when the image loaded and the frame count is positive; otherwise
// numFrames stays 0 and rotary sliders get the V2 knob. Frames are stacked vertically, so a 64 by
// 3200 strip with 50 frames gives 64 by 64 frames.
QELLookAndFeel::QELLookAndFeel (const String& imageName, int frames, bool, const char*, int, bool)
{
    auto* loader = QELImageLoader::getInstance();
    auto strip = loader->loadImage (imageName, false, {});
    auto stripOver = loader->loadImage (imageName, false, {});

    // A strip without frames is no strip.
    if (strip.isValid() && frames > 0)
    {
        knobStrip = strip;
        // The hover strip falls back to the normal strip, so drawRotarySlider can pick either
        // without a validity check.
        knobStripOver = stripOver.isValid() ? stripOver : strip;
        numFrames = frames;
        horizontalStrip = false;
        frameWidth = strip.getWidth();
        // Integer division: a 100-pixel-high strip with 3 frames gives 33-pixel frames, and the
        // last pixel row is never shown.
        frameHeight = strip.getHeight() / frames;
    }

    // QELSlider's popup reads this colour through findColour, so it sets the popup's text colour.
    setColour (TooltipWindow::textColourId, Colour (0xffffffff));
}

QELLookAndFeel::~QELLookAndFeel()
{
    trackImage = {};
    thumbImage = {};
    knobStripOver = {};
    knobStrip = {};
}

void QELLookAndFeel::drawBubble (Graphics& g, BubbleComponent&, const Point<float>&, const Rectangle<float>& body)
{
    // The fill is inset slightly so that it stays inside the outline drawn over it afterwards.
    const auto inner = body.reduced (0.1f);
    g.setColour (bubbleFillColour);
    g.setOpacity (bubbleFillOpacity);
    // A corner size of zero or less draws square corners.
    if (bubbleCornerSize > 0)
        g.fillRoundedRectangle (inner, (float) bubbleCornerSize);
    else
        g.fillRect (inner);

    g.setColour (bubbleOutlineColour);
    if (bubbleCornerSize > 0)
        g.drawRoundedRectangle (body, (float) bubbleCornerSize, bubbleOutlineThickness);
    else
        g.drawRect (body, bubbleOutlineThickness);
}

namespace
{
    /** The slider's thumb-size override, or fallback when it has none. */
    int thumbOverride (Slider& slider, bool width, int fallback)
    {
        // An override comes only from a QELSlider, and only when its field is not -1.
        if (auto* own = dynamic_cast<QELSlider*> (&slider))
        {
            const int value = width ? own->thumbWidth : own->thumbHeight;
            if (value != -1)
                return value;
        }
        return fallback;
    }
} // namespace

void QELLookAndFeel::drawLinearSliderBackground (Graphics& g, int x, int, int width, int height, float sliderPos, float,
                                                 float, Slider::SliderStyle, Slider& slider)
{
    if (! trackImage.isValid())
        return;

    // The thumb centre can travel from start to end, half a thumb plus the inset in from each
    // side.
    const int half = thumbOverride (slider, true, thumbImage.isValid() ? thumbImage.getWidth() : 0) / 2;
    const float start = (float) (x + half + thumbInsetX);
    const float end = (float) (width - half - thumbInsetX);
    // Maps sliderPos from x..width onto start..end. With x 0, width 200, half 10 and no inset,
    // start is 10 and end is 190, so sliderPos 100 gives 100 and sliderPos 200 gives 190.
    const float p = (sliderPos - (float) x) * (end - start) / (float) (width - x) + start;

    const auto scaled = trackImage.rescaled (width, height, Graphics::mediumResamplingQuality);
    const int filled = (int) p;
    // Only the columns of the rescaled track up to the thumb centre are drawn, so the track looks
    // filled up to the value.
    g.drawImage (scaled, 0, 0, filled, height, 0, 0, filled, height);
}

void QELLookAndFeel::drawLinearSliderThumb (Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                            float, Slider::SliderStyle, Slider& slider)
{
    if (! thumbImage.isValid())
        return;

    // Without an override, the thumb is drawn at the image's own size.
    int w = thumbImage.getWidth(), h = thumbImage.getHeight();
    int left = x, top = y;
    const auto style = slider.getSliderStyle();

    if (style == Slider::LinearHorizontal)
    {
        w = thumbOverride (slider, true, w);
        h = thumbOverride (slider, false, h);
        const int half = w / 2;
        const float start = (float) (x + half + thumbInsetX), end = (float) (width - half - thumbInsetX);
        // The thumb centre is mapped the same way as in drawLinearSliderBackground, then half a
        // thumb is subtracted to get its left edge.
        left = (int) ((sliderPos - (float) x) * (end - start) / (float) (width - x) + start - (float) half);
        top = y + thumbInsetY;
    }
    else if (style == Slider::LinearVertical)
    {
        w = thumbOverride (slider, true, w);
        h = thumbOverride (slider, false, h);
        const int half = h / 2;
        const float start = (float) (y + half + thumbInsetY), end = (float) (height - half - thumbInsetY);
        top = (int) ((sliderPos - (float) y) * (end - start) / (float) (height - y) + start - (float) half);
        left = x + thumbInsetX;
    }
    else
    {
        // Other styles keep the image size and left at x, and move only the top along the height.
        const int half = thumbImage.getHeight() / 2;
        const float start = (float) (y + half), end = (float) (height - half);
        top = (int) ((sliderPos - (float) y) * (end - start) / (float) (height - y) + start - (float) half);
    }

    // The whole thumb image is stretched into the w by h box.
    g.drawImage (thumbImage, left, top, w, h, 0, 0, thumbImage.getWidth(), thumbImage.getHeight());
}

int QELLookAndFeel::getFrameIndex (float sliderPos) const noexcept
{
    // invertStrip runs the frames backwards.
    const float p = invertStrip ? 1.0f - sliderPos : sliderPos;
    const float exact = (float) (numFrames - 1) * p;
    // With roundFrames, positions above one half round up and the rest round down; otherwise the
    // value is truncated. For 10 frames at 0.95, exact is 8.55, which rounds to 9 or truncates to
    // 8.
    int index = roundFrames ? (int) (p > 0.5f ? std::ceil (exact) : std::floor (exact)) : (int) exact;

    // Only a nonzero offset is clamped into the frame range.
    if (frameOffset != 0)
        index = jlimit (0, numFrames - 1, index + frameOffset);
    return index;
}

void QELLookAndFeel::drawRotarySlider (Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float startAngle, float endAngle, Slider& slider)
{
    if (numFrames <= 0)
    {
        LookAndFeel_V2::drawRotarySlider (g, x, y, width, height, sliderPos, startAngle, endAngle, slider);
        return;
    }

    const int index = getFrameIndex (sliderPos);
    // Hovering or dragging shows the over strip.
    const auto& strip = slider.isMouseOverOrDragging (false) ? knobStripOver : knobStrip;
    // A horizontal strip has its frames side by side; a vertical one has them stacked.
    const auto area = horizontalStrip ? Rectangle<int> (index * frameWidth, 0, frameWidth, frameHeight)
                                      : Rectangle<int> (0, index * frameHeight, frameWidth, frameHeight);
    auto frame = strip.getClippedImage (area);

    auto* own = dynamic_cast<QELSlider*> (&slider);
    // Effect 0 greys the frame and effect 1 also fades it to 30% alpha; any other value draws the
    // frame unchanged.
    if (own != nullptr && own->disabledLook && (disabledEffect == 0 || disabledEffect == 1))
    {
        // The clipped image shares the strip's pixels, so it is copied first to leave the strip
        // itself untouched.
        frame = frame.createCopy();
        frame.desaturate();
        if (disabledEffect == 1)
            frame.multiplyAllAlphas (0.3f);
    }

    // The frame is fitted into the slider's bounds by stripPlacement, which stretches it by
    // default.
    g.drawImage (frame, Rectangle<int> (x, y, width, height).toFloat(), stripPlacement);
}

int QELLookAndFeel::getSliderThumbRadius (Slider&)
{
    return 0;
}

Font QELLookAndFeel::getSliderPopupFont (Slider&)
{
    return Font (popupFontHeight);
}

int QELLookAndFeel::getSliderPopupPlacement (Slider& slider)
{
    // A QELSlider chooses its own placement; any other slider gets its bubble above.
    if (auto* own = dynamic_cast<QELSlider*> (&slider))
        return own->popupPlacement;
    return BubbleComponent::above;
}

Slider::SliderLayout QELLookAndFeel::getSliderLayout (Slider& slider)
{
    // The framework's standard layout; its thumb indent is this class's radius of 0.
    return LookAndFeel_V2::getSliderLayout (slider);
}
} // namespace juce
