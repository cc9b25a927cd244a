/*
 * Tests QELLookAndFeel's knob strips, linear slider images, slider popups and bubble, plus the
 * order in which QELImageLoader looks images up, by painting into small images and reading pixels
 * back. greyStripPng builds strips whose frames differ only in grey level, so drawnFrame can turn
 * a painted pixel back into a frame index. registerGreyStrip puts one such strip into the loader's
 * registry under a fixed name before the strip tests build a look-and-feel by name. rotaryPixels
 * renders a rotary knob through any look-and-feel, so QELLookAndFeel can be compared pixel for
 * pixel with LookAndFeel_V2.
 */
#include <gtest/gtest.h>

#include "editor/GuiTestSupport.h"
#include "TestSandbox.h"
#include "WidgetTestSupport.h"
#include "widgets/QELImageLoader.h"
#include "widgets/QELLookAndFeel.h"
#include "widgets/QELSlider.h"

namespace
{
/** A vertical strip of `frames` 8 x 8 frames; frame i is grey 10 + 20 i. Encoded as PNG. */
juce::MemoryBlock greyStripPng (int frames)
{
    // Frames stack downward, each 8 rows tall, so frame i occupies rows 8i to 8i + 7. With 10
    // frames the greys run from 10 to 190, all below 255.
    juce::Image strip (juce::Image::ARGB, 8, 8 * frames, true);
    for (int i = 0; i < frames; ++i)
        strip.clear ({ 0, 8 * i, 8, 8 }, juce::Colour::greyLevel ((float) (10 + 20 * i) / 255.0f));

    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (strip, out);
    return out.getMemoryBlock();
}

/** Registers a 10-frame grey strip once, under the name "greyStrip10". */
void registerGreyStrip()
{
    // Function statics make the encoding and the registration happen only once per process,
    // although every strip test calls this, since the loader is a single shared instance.
    static const juce::MemoryBlock png = greyStripPng (10);
    static const bool registered = []
    {
        juce::QELImageLoader::getInstance()->registerImageData ("greyStrip10", png.getData(), (int) png.getSize());
        return true;
    }();
    juce::ignoreUnused (registered);
}

/** Which grey frame a rotary slider at this position draws. */
int drawnFrame (juce::QELLookAndFeel& laf, float sliderPos)
{
    juce::Slider slider;
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (image);
    laf.drawRotarySlider (g, 0, 0, 8, 8, sliderPos, 0.0f, 1.0f, slider);
    // Inverts the grey formula: a red value of 90 gives (90 - 10) / 20 = frame 4.
    return (image.getPixelAt (4, 4).getRed() - 10) / 20;
}

juce::Image rotaryPixels (juce::LookAndFeel& laf, float pos)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    // The look-and-feel is attached only for the draw and is detached before the slider is
    // destroyed, so the slider keeps no reference to the caller's object.
    slider.setLookAndFeel (&laf);
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (image);
    laf.drawRotarySlider (g, 0, 0, 64, 64, pos, 0.0f, 4.0f, slider);
    slider.setLookAndFeel (nullptr);
    return image;
}
} // namespace

TEST (QELLookAndFeel, WithoutAStripKnobsAreTheV2Knob)
{
    juce::LookAndFeel_V2 v2;
    for (int frames : { 0, 60 })
    {
        // An empty strip name leaves the knob unstripped even with 60 frames. numFrames is
        // expected to be 0, and every pixel must match the V2 knob.
        juce::QELLookAndFeel laf ("", frames);
        EXPECT_EQ (laf.numFrames, 0);
        for (float pos : { 0.0f, 0.3f, 1.0f })
        {
            const auto ours = rotaryPixels (laf, pos);
            const auto theirs = rotaryPixels (v2, pos);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ (ours.getPixelAt (x, y), theirs.getPixelAt (x, y)) << x << "," << y;
        }
    }
    // A default-constructed look-and-feel gives tooltips opaque white text.
    EXPECT_EQ (juce::QELLookAndFeel().findColour (juce::TooltipWindow::textColourId), juce::Colour (0xffffffff));
}

TEST (QELLookAndFeel, StripFrameFollowsPositionRoundingAndOffset)
{
    registerGreyStrip();
    // Each case gives the slider position, rounding, inversion, frame offset and the expected
    // frame out of 10.
    struct Case
    {
        float pos;
        bool round, invert;
        int offset, frame;
    };
    // The frame is the position times 9 (10 frames span 0 to 9), moved by the offset and clamped
    // to 0..9. For example, 1/9 gives 1, minus 3 is -2, clamped to 0; 1.0 gives 9, plus 3 is 12,
    // clamped to 9.
    const Case cases[] = {
        { 0.55f, false, false, 0, 4 },                                     // 4.95 truncated
        { 0.55f, true, false, 0, 5 },                                      // above one half: up
        { 0.5f, true, false, 0, 4 },                                       // 4.5 is not above one half: down
        { 1.0f, false, false, 3, 9 },                                      // the offset stays inside the strip
        { 1.0f / 9.0f, false, false, -3, 0 }, { 0.2f, false, true, 0, 7 }, // inverted: 0.8
        { 0.0f, false, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        juce::QELLookAndFeel laf ("GREYSTRIP10", 10); // names match ignoring case
        // frameHeight comes out as 80 / 10 = 8, the strip height split by the frame count.
        ASSERT_EQ (laf.numFrames, 10);
        EXPECT_EQ (laf.frameHeight, 8);
        laf.roundFrames = c.round;
        laf.invertStrip = c.invert;
        laf.frameOffset = c.offset;
        EXPECT_EQ (drawnFrame (laf, c.pos), c.frame) << c.pos << " round " << c.round << " offset " << c.offset;
    }
}

TEST (QELLookAndFeel, StripWithoutFramesIsNoStrip)
{
    registerGreyStrip();
    // Zero or negative frame counts drop the strip even though the image is registered, leaving
    // knobStrip invalid as well as numFrames 0.
    for (int frames : { 0, -4 })
    {
        juce::QELLookAndFeel laf ("greyStrip10", frames);
        EXPECT_EQ (laf.numFrames, 0);
        EXPECT_FALSE (laf.knobStrip.isValid());
    }
}

TEST (QELImageLoader, RegistryThenFolderThenNothing)
{
    auto* loader = juce::QELImageLoader::getInstance();
    static const char tooShort[] = { 1, 2, 3, 4 };
    // The four registered bytes are found under their name but cannot decode into an image, so
    // loading yields an invalid image.
    loader->registerImageData ("tiny", tooShort, 4);
    EXPECT_FALSE (loader->loadImage ("tiny", false, {}).isValid());
    EXPECT_FALSE (loader->loadImage ("nothing", false, {}).isValid());

    test_support::TempFolder temp ("tessaro-images");
    const auto folder = temp.folder;
    const auto png = greyStripPng (2);
    folder.getChildFile ("two.png").replaceWithData (png.getData(), png.getSize());

    // A name not in the registry is read from the given folder, where the 2-frame strip is 16 rows
    // high. Pointing at a folder without the file yields an invalid image.
    const auto fromFile = loader->loadImage ("two.png", false, folder.getFullPathName());
    EXPECT_EQ (fromFile.getHeight(), 16);
    EXPECT_FALSE (loader->loadImage ("two.png", false, folder.getChildFile ("missing").getFullPathName()).isValid());
}

TEST (QELLookAndFeel, LinearImagesAreOptionalAndTheTrackFillsToTheValue)
{
    juce::QELLookAndFeel laf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    juce::Image image (juce::Image::ARGB, 100, 10, true);
    {
        juce::Graphics g (image);
        laf.drawLinearSliderBackground (g, 0, 0, 100, 10, 50.0f, 0.0f, 100.0f, slider.getSliderStyle(), slider);
        laf.drawLinearSliderThumb (g, 0, 0, 100, 10, 50.0f, 0.0f, 100.0f, slider.getSliderStyle(), slider);
    }
    // Without track or thumb images, neither call paints anything along the middle row.
    for (int x = 0; x < 100; ++x)
        ASSERT_EQ (image.getPixelAt (x, 5).getAlpha(), 0);

    laf.trackImage = juce::Image (juce::Image::ARGB, 20, 4, true);
    laf.trackImage.clear (laf.trackImage.getBounds(), juce::Colours::red);
    {
        juce::Graphics g (image);
        // The 20 by 4 red track is drawn from the left edge up to the value. At 50 on a 0..100
        // range over 100 pixels, it covers columns 0 to 49.
        laf.drawLinearSliderBackground (g, 0, 0, 100, 10, 50.0f, 0.0f, 100.0f, slider.getSliderStyle(), slider);
    }
    EXPECT_EQ (image.getPixelAt (49, 5), juce::Colour (juce::Colours::red));
    EXPECT_EQ (image.getPixelAt (50, 5).getAlpha(), 0);

    // A 10-wide thumb travels between 5 and 95: at position 50 (of 100) its left edge is at 45.
    laf.thumbImage = juce::Image (juce::Image::ARGB, 10, 10, true);
    laf.thumbImage.clear (laf.thumbImage.getBounds(), juce::Colours::blue);
    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        laf.drawLinearSliderThumb (g, 0, 0, 100, 10, 50.0f, 0.0f, 100.0f, slider.getSliderStyle(), slider);
    }
    // The thumb covers exactly its 10 columns, 45 through 54, with empty pixels on either side.
    EXPECT_EQ (image.getPixelAt (44, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (45, 5), juce::Colour (juce::Colours::blue));
    EXPECT_EQ (image.getPixelAt (54, 5), juce::Colour (juce::Colours::blue));
    EXPECT_EQ (image.getPixelAt (55, 5).getAlpha(), 0);
}

TEST (QELLookAndFeel, PopupFontPlacementAndLayout)
{
    juce::QELLookAndFeel laf;
    juce::Slider plain;
    juce::QELSlider own;
    own.popupPlacement = juce::BubbleComponent::below;
    // Plain sliders get the bubble above, while a QELSlider supplies its own placement. The popup
    // font is 15 high and the thumb radius is 0.
    EXPECT_EQ (laf.getSliderPopupPlacement (plain), juce::BubbleComponent::above);
    EXPECT_EQ (laf.getSliderPopupPlacement (own), juce::BubbleComponent::below);
    EXPECT_FLOAT_EQ (laf.getSliderPopupFont (plain).getHeight(), 15.0f);
    EXPECT_EQ (laf.getSliderThumbRadius (plain), 0);

    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 30);
    slider.setBounds (0, 0, 100, 40);
    // The 80-wide text box is centred below the slider, at (100 - 80) / 2 = 10. Its 30-point
    // height shrinks to 25, and the slider keeps the top 15 of the 40 rows.
    const auto layout = laf.getSliderLayout (slider);
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (10, 15, 80, 25));
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 100, 15));
}

TEST (QELLookAndFeel, BubbleIsAHalfBlackSquareWithAYellowOutline)
{
    juce::QELLookAndFeel laf;
    struct Bubble : juce::BubbleComponent
    {
        // The content size is fixed. The body rectangle is passed to drawBubble directly, so these
        // overrides only satisfy the interface.
        void getContentSize (int& w, int& h) override { w = h = 10; }
        void paintContent (juce::Graphics&, int, int) override {}
    } bubble;
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (image);
        laf.drawBubble (g, bubble, { 0.0f, 0.0f }, { 5.0f, 5.0f, 30.0f, 20.0f });
    }
    // The outline has square corners: the corner pixel (5, 5) of the 30 by 20 body is fully
    // yellow, as is the right edge at x 34.
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xffffff00)); // square corner
    EXPECT_EQ (image.getPixelAt (34, 15), juce::Colour (0xffffff00));
    const auto inside = image.getPixelAt (20, 15);
    // The inside is black at about half alpha, and x 4 lies outside the body, where the image
    // stays empty.
    EXPECT_NEAR (inside.getAlpha(), 128, 1);
    EXPECT_EQ (inside.getRed(), 0);
    EXPECT_EQ (image.getPixelAt (4, 15).getAlpha(), 0);
}

TEST (QELLookAndFeel, SliderPopupUsesTheSlidersPlacement)
{
    juce::QELLookAndFeel laf;
    juce::Component panel;
    panel.setBounds (0, 0, 300, 300);
    juce::QELSlider slider;
    // initialize takes the parent panel and the look-and-feel. The test ends with
    // setLookAndFeel(nullptr) to drop that reference.
    slider.initialize (&panel, &laf, juce::Slider::RotaryVerticalDrag);
    slider.setBounds (100, 100, 60, 60);
    slider.popupEnabled = true;
    slider.popupParent = &panel;
    for (auto [placement, below] : { std::pair { (int) juce::BubbleComponent::below, true },
                                     std::pair { (int) juce::BubbleComponent::above, false } })
    {
        slider.popupPlacement = placement;
        // Clearing the popup makes showPopupDisplay build a new one with the current placement.
        slider.popup.reset();
        slider.showPopupDisplay();
        ASSERT_NE (slider.getPopup(), nullptr);
        // Below means the bubble's centre lies past the slider's bottom; above means it lies
        // before the slider's top.
        if (below)
            EXPECT_GT (slider.getPopup()->getBounds().getCentreY(), slider.getBottom());
        else
            EXPECT_LT (slider.getPopup()->getBounds().getCentreY(), slider.getY());
        EXPECT_FLOAT_EQ (slider.getPopup()->getFont().getHeight(), 15.0f);
    }
    slider.popup.reset();
    slider.setLookAndFeel (nullptr);
}

TEST (QELLookAndFeel, ValuePopupPaintsTheBubbleAndWhiteText)
{
    juce::QELLookAndFeel laf;
    juce::Component panel;
    panel.setBounds (0, 0, 300, 300);
    juce::QELSlider slider;
    slider.initialize (&panel, &laf, juce::Slider::RotaryVerticalDrag);
    slider.setBounds (100, 40, 60, 60);
    slider.setRange (0.0, 100.0, 1.0);
    slider.setValue (88.0);
    slider.popupEnabled = true;
    slider.popupParent = &panel;
    slider.popupPlacement = juce::BubbleComponent::below;
    slider.showPopupDisplay();
    ASSERT_NE (slider.getPopup(), nullptr);

    // Paints the popup on its own. The outline's left edge is yellow at the body's centre row, and
    // the fill is half transparent.
    const auto image = gui_test::paint (*slider.getPopup());
    // The bubble's body sits 15 points inside the popup: a half-black fill, white text at its centre row.
    const auto body = juce::Rectangle<int> (15, 15, image.getWidth() - 30, image.getHeight() - 30);
    EXPECT_EQ (image.getPixelAt (body.getX(), body.getCentreY()), juce::Colour (0xffffff00));
    EXPECT_NEAR (image.getPixelAt (body.getX() + 2, body.getY() + 2).getAlpha(), 128, 1);
    // At least one pixel on the centre row must be near white, from the value text. Its exact
    // columns depend on the font.
    bool white = false;
    for (int x = body.getX(); x < body.getRight(); ++x)
        white = white || image.getPixelAt (x, body.getCentreY()).getBrightness() > 0.9f;
    EXPECT_TRUE (white);
    slider.popup.reset();
    slider.setLookAndFeel (nullptr);
}
