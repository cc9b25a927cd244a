#include "panels/ScaledFrames.h"
#include "panels/ScaledImageComponent.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

using tessaro::gui::ScaledFrames;
using tessaro::gui::ScaledImageComponent;

namespace
{
/*  A 60 x 20 strip of three 20 x 20 frames: red, green, blue. */
juce::Image threeFrames()
{
    juce::Image image (juce::Image::ARGB, 60, 20, true, juce::SoftwareImageType());
    const juce::Colour colours[] = { juce::Colours::red, juce::Colours::lime, juce::Colours::blue };
    for (int i = 0; i < 3; ++i)
        image.clear ({ i * 20, 0, 20, 20 }, colours[i]);
    return image;
}

/*  Two 200 x 270 frames stacked (a strip 200 x 540), each row its own colour, so that a frame
    stretched from any other height shows in every row:
      frame f, row y: red y & 0xff, green y >> 8, blue 100 + 50 f */
juce::Colour tallRowColour (int frame, int y)
{
    return juce::Colour ((juce::uint8) (y & 0xff), (juce::uint8) (y >> 8), (juce::uint8) (100 + 50 * frame));
}

juce::Image twoTallFrames()
{
    juce::Image image (juce::Image::ARGB, 200, 540, false, juce::SoftwareImageType());
    for (int f = 0; f < 2; ++f)
        for (int y = 0; y < 270; ++y)
            image.clear ({ 0, f * 270 + y, 200, 1 }, tallRowColour (f, y));
    return image;
}
} // namespace

// A frame is made at the size it covers on the device, never larger than the frame itself, in
// either direction on its own: a tall frame keeps its height, a wide one its width.
TEST (ScaledFrames, MadeSizeIsTheDeviceSizeCappedByTheFrameOnEachAxis)
{
    const struct
    {
        int frameWidth, frameHeight;
        float scale;
        juce::Rectangle<int> destination, made;
    } cases[] = {
        { 200, 270, 1.0f, { 200, 270 }, { 200, 270 } }, { 200, 270, 0.5f, { 200, 270 }, { 100, 135 } },
        { 200, 270, 2.0f, { 200, 270 }, { 200, 270 } }, { 200, 270, 1.0f, { 150, 260 }, { 150, 260 } },
        { 270, 200, 1.0f, { 270, 200 }, { 270, 200 } }, { 270, 200, 2.0f, { 100, 150 }, { 200, 200 } },
    };
    juce::Image target (juce::Image::ARGB, 8, 8, true, juce::SoftwareImageType());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frameWidth) + "x" + juce::String (c.frameHeight) + " at " +
                      juce::String (c.scale) + " over " + c.destination.toString());
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (c.scale));
        EXPECT_EQ (ScaledFrames::madeSizeFor (g, { c.frameWidth, c.frameHeight }, c.destination), c.made);
    }
}

// A 200 x 270 frame drawn at its own size is made at 200 x 270 and copied: every row lands on its
// own row, none stretched from a frame of another height.
TEST (ScaledFrames, ATallFrameDrawnAtItsOwnSizeIsCopiedRowForRow)
{
    const auto strip = twoTallFrames();
    juce::Image target (juce::Image::ARGB, 220, 290, true, juce::SoftwareImageType());
    std::shared_ptr<ScaledFrames> cache;
    {
        juce::Graphics g (target);
        ScaledFrames::draw (g, cache, strip, 2, true, 1, { 10, 10, 200, 270 });
    }
    ASSERT_NE (cache, nullptr);
    EXPECT_EQ (cache->getFrameSize(), juce::Rectangle<int> (200, 270));
    for (int y = 0; y < 270; ++y)
        for (const int x : { 0, 99, 199 })
            ASSERT_EQ (target.getPixelAt (10 + x, 10 + y), tallRowColour (1, y)) << x << "," << y;
    EXPECT_EQ (target.getPixelAt (5, 285), juce::Colours::transparentBlack);
}

// A 20 x 20 destination at several context scales: shrunk frames are copied from the shared set
// (made once, at the device size), enlarged ones are drawn from a frame at the picture's own size;
// either way the right frame fills the destination.
TEST (ScaledFrames, DrawsTheFrameAtEveryScaleAndKeepsOnlyShrunkCopies)
{
    const struct
    {
        float scale;
        int madeSize;
    } cases[] = { { 0.5f, 10 }, { 0.8f, 16 }, { 1.0f, 20 }, { 1.5f, 20 } };

    const auto strip = threeFrames();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const int side = juce::roundToInt (30.0f * c.scale);
        juce::Image target (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
        std::shared_ptr<ScaledFrames> cache;
        {
            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            ScaledFrames::draw (g, cache, strip, 3, false, 1, { 5, 5, 20, 20 });
        }
        const int inside = juce::roundToInt (15.0f * c.scale), outside = juce::roundToInt (2.0f * c.scale);
        EXPECT_EQ (target.getPixelAt (inside, inside), juce::Colours::lime);
        EXPECT_EQ (target.getPixelAt (outside, outside), juce::Colours::transparentBlack);
        ASSERT_NE (cache, nullptr);
        EXPECT_EQ (cache->getFrameSize(), juce::Rectangle<int> (c.madeSize, c.madeSize));
        EXPECT_EQ (cache->getNumFramesMade(), 1);
    }
}

TEST (ScaledFrames, OneSetPerPictureAndSizeWhileAnyoneHoldsIt)
{
    const auto strip = threeFrames();
    auto a = ScaledFrames::get (strip, 3, false, 10, 10);
    auto b = ScaledFrames::get (strip, 3, false, 10, 10);
    EXPECT_EQ (a, b);
    EXPECT_NE (a, ScaledFrames::get (strip, 3, false, 12, 12));
    EXPECT_NE (a, ScaledFrames::get (threeFrames(), 3, false, 10, 10)) << "another picture";

    // One width, two heights: two sets, each at its own size.
    const auto shorter = ScaledFrames::get (strip, 3, false, 12, 8);
    const auto taller = ScaledFrames::get (strip, 3, false, 12, 16);
    EXPECT_NE (shorter, taller);
    EXPECT_EQ (shorter->getFrameSize(), juce::Rectangle<int> (12, 8));
    EXPECT_EQ (taller->getFrameSize(), juce::Rectangle<int> (12, 16));
    EXPECT_EQ (taller->frame (0).getBounds(), juce::Rectangle<int> (12, 16));

    a->frame (2);
    EXPECT_EQ (b->getNumFramesMade(), 1);
    EXPECT_EQ (b->frame (2).getPixelAt (5, 5), juce::Colours::blue);

    std::weak_ptr<ScaledFrames> held = a;
    a.reset();
    b.reset();
    EXPECT_TRUE (held.expired());
    EXPECT_EQ (ScaledFrames::get (strip, 3, false, 10, 10)->getNumFramesMade(), 0) << "made anew";
}

TEST (ScaledImageComponent, OpaqueOnlyForAPictureWithoutTranslucentPixels)
{
    juce::Image solid (juce::Image::ARGB, 4, 4, false, juce::SoftwareImageType());
    solid.clear (solid.getBounds(), juce::Colours::black);
    auto holed = solid.createCopy();
    holed.setPixelAt (3, 3, juce::Colours::black.withAlpha (0.99f));

    ScaledImageComponent picture;
    picture.setPicture (solid);
    EXPECT_TRUE (picture.isOpaque());
    picture.setPicture (holed);
    EXPECT_FALSE (picture.isOpaque());
    picture.setPicture (juce::Image());
    EXPECT_FALSE (picture.isOpaque());
}

// A set keeps every frame while anything plays through it, and lets them go a while after the last
// player stopped; a frame a component still shows stays valid in its hands.
TEST (ScaledFrames, FramesGoAWhileAfterTheLastPlayerStops)
{
    auto set = ScaledFrames::get (threeFrames(), 3, false, 10, 10);
    set->addPlayer();
    set->addPlayer();
    set->makeAll();
    const auto shown = set->frame (1);
    set->removePlayer();
    EXPECT_EQ (set->getNumFramesMade(), 3) << "one player left";

    set->removePlayer();
    EXPECT_TRUE (test_support::waitUntil ([&] { return set->getNumFramesMade() == 0; },
                                          "the frames to be let go after the last player stopped"));
    EXPECT_EQ (shown.getPixelAt (5, 5), juce::Colours::lime);
    EXPECT_EQ (set->frame (2).getPixelAt (5, 5), juce::Colours::blue) << "made again when asked";
}

// A picture that gives no frame paints nothing and is not read again on every repaint.
TEST (ScaledFrames, APictureThatGivesNoFrameIsReadOnce)
{
    int loads = 0;
    const ScaledFrames::Picture broken { &loads, [&loads]
                                         {
                                             ++loads;
                                             return juce::Image();
                                         } };
    auto set = ScaledFrames::get (broken, 3, false, 10, 10);
    EXPECT_FALSE (set->frame (0).isValid());
    EXPECT_FALSE (set->frame (1).isValid());
    set->makeAll();
    EXPECT_EQ (loads, 1);
}
