/*
 * Tests CachedShadows by rendering shadow sets over a square path into a transparent canvas at a
 * chosen display scale. Each test then checks pixel alphas, or the per-shadow bounds, counters and
 * composite that the set keeps after rendering. The parameter lists read colour, radius, offset,
 * spread and inner. The helpers below keep each test down to its setup and its expectations.
 */
#include <gtest/gtest.h>

#include "blur/CachedShadows.h"

namespace
{
using melatonin::ShadowParameters;
using melatonin::internal::CachedShadows;

// The default size of 10 is what makes the hand-worked bounds and pixel positions in the tests
// hold.
juce::Path square (float x, float y, float size = 10.0f)
{
    juce::Path p;
    p.addRectangle (x, y, size, size);
    return p;
}

juce::Image canvas (int w = 80, int h = 80)
{
    // Passing true clears the image, so any pixel the shadows leave untouched reads alpha 0.
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

/** Renders the set into a fresh canvas at the given display scale. */
juce::Image renderAt (CachedShadows& shadows, const juce::Path& path, float scale, int size = 80)
{
    auto image = canvas (size, size);
    juce::Graphics g (image);
    // The scale is applied to the context before render, so the set learns the display scale only
    // from the graphics transform.
    g.addTransform (juce::AffineTransform::scale (scale));
    shadows.render (g, path);
    return image;
}

int alpha (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}
} // namespace

TEST (CachedShadows, ShadowAreaFollowsRadiusAndScale)
{
    struct Case
    {
        float scale;
        int radius;
        juce::Rectangle<int> pathBounds, shadowBounds;
        int scaledRadius;
    };
    // Path bounds are the square scaled. The shadow grows by the scaled radius on each side, plus
    // one pixel at a fractional scale. At 1.5 the radius is 3 and 15 + 2 * 4 = 23; at 1.25 the
    // radius is 2 and 13 + 2 * 3 = 19.
    const Case cases[] = {
        { 1.0f, 4, { 0, 0, 10, 10 }, { -4, -4, 18, 18 }, 4 },
        { 1.5f, 2, { 0, 0, 15, 15 }, { -4, -4, 23, 23 }, 3 }, // + one pixel on each side at a fractional scale
        { 2.0f, 4, { 0, 0, 20, 20 }, { -8, -8, 36, 36 }, 8 },
        { 1.25f, 2, { 0, 0, 13, 13 }, { -3, -3, 19, 19 }, 2 }, // 2.5 rounds to the even 2
    };
    for (const auto& c : cases)
    {
        CachedShadows shadows ({ { juce::Colours::black, c.radius, {}, 0, false } });
        renderAt (shadows, square (3, 3), c.scale);

        const auto& shadow = shadows.getShadows().front();
        EXPECT_EQ (shadow.scaledPathBounds, c.pathBounds) << c.scale;
        EXPECT_EQ (shadow.scaledShadowBounds, c.shadowBounds) << c.scale;
        EXPECT_EQ (shadow.scaledRadius, c.scaledRadius) << c.scale;
        EXPECT_EQ (shadow.image.getBounds().getWidth(), c.shadowBounds.getWidth());
        EXPECT_EQ (shadows.getComposite().getWidth(), c.shadowBounds.getWidth());
        // The composite sits at the shadow bounds' corner, so its width and origin follow those
        // bounds exactly.
        EXPECT_EQ (shadows.getCompositeOrigin(), c.shadowBounds.getPosition().toFloat());
    }
}

TEST (CachedShadows, DropShadowLandsAroundTheShape)
{
    // Radius 4 of a 10 x 10 square at (20, 20): an opaque core, 153 (= 255 * 15 / 25) on the
    // square's edge, fading to nothing 5 pixels out.
    CachedShadows shadows ({ { juce::Colours::black, 4, {}, 0, false } });
    const auto image = renderAt (shadows, square (20, 20), 1.0f);

    EXPECT_EQ (alpha (image, 25, 25), 255);
    EXPECT_NEAR (alpha (image, 20, 25), 153, 1);
    EXPECT_NEAR (alpha (image, 29, 25), 153, 1);
    // The square's left edge is x = 20: pixel 16 is four out and still tinted, pixel 15 is five
    // out and clear.
    EXPECT_GT (alpha (image, 16, 25), 0);
    EXPECT_EQ (alpha (image, 15, 25), 0);
    // The square's last row is 29, so row 34 is five below it.
    EXPECT_EQ (alpha (image, 25, 34), 0);
}

TEST (CachedShadows, OffsetAndSpreadMoveAndGrowTheShadow)
{
    CachedShadows shadows ({ { juce::Colours::black, 1, { 6, 0 }, 3, false } });
    const auto image = renderAt (shadows, square (20, 20), 1.0f);
    const auto& shadow = shadows.getShadows().front();

    // Spread 3 plus radius 1 grows each side by 4, giving 10 + 8 = 18; the offset does not enter
    // these bounds.
    EXPECT_EQ (shadow.scaledShadowBounds, juce::Rectangle<int> (-4, -4, 18, 18));
    // The offset only moves the origin: x = -4 + 6 = 2.
    EXPECT_EQ (shadows.getCompositeOrigin(), juce::Point<float> (2, -4));
    // The grown square spans 17..32 in x, moved 6 right: 23..38; its left edge is blurred by one pixel.
    EXPECT_EQ (alpha (image, 37, 25), 255);
    EXPECT_EQ (alpha (image, 24, 25), 255);
    EXPECT_EQ (alpha (image, 21, 25), 0);
    EXPECT_EQ (alpha (image, 40, 25), 0);
}

TEST (CachedShadows, MovingTheShapeDrawsTheSameComposite)
{
    CachedShadows shadows ({ { juce::Colours::red, 3, {}, 0, false } });

    const auto first = renderAt (shadows, square (10, 10), 1.0f);
    const auto composite = shadows.getComposite();
    const auto second = renderAt (shadows, square (40, 30), 1.0f);

    // A pure move reuses the cached render and composite, and only the stored position changes.
    EXPECT_EQ (shadows.getRenderCount(), 1);
    EXPECT_EQ (shadows.getCompositeCount(), 1);
    EXPECT_TRUE (shadows.getComposite() == composite);
    EXPECT_EQ (shadows.getLastPosition(), juce::Point<float> (40, 30));

    // Row 5 of each square, from four pixels left to three right, covers the radius 3 shadow on
    // both sides.
    for (int d = -4; d < 14; ++d)
        ASSERT_EQ (first.getPixelAt (10 + d, 15), second.getPixelAt (40 + d, 35)) << d;
    EXPECT_EQ (alpha (second, 15, 15), 0);
}

TEST (CachedShadows, RendersAgainForANewOutlineOrScale)
{
    CachedShadows shadows ({ { juce::Colours::black, 2, {}, 0, false } });
    renderAt (shadows, square (5, 5), 1.0f);
    // 10 + 2 * 2 = 14 pixels at scale 1.
    EXPECT_EQ (shadows.getComposite().getWidth(), 14);

    renderAt (shadows, square (5, 5), 2.0f);
    EXPECT_EQ (shadows.getRenderCount(), 2);
    EXPECT_EQ (shadows.getComposite().getWidth(), 28); // twice the pixels, the same 14 points

    // A scale within a tiny tolerance counts as unchanged and keeps the cache.
    renderAt (shadows, square (5, 5), 2.0f + 1.0e-7f); // approximately the same scale
    EXPECT_EQ (shadows.getRenderCount(), 2);

    auto evenOdd = square (5, 5);
    // The winding rule is part of the outline, so changing it alone forces a new render.
    evenOdd.setUsingNonZeroWinding (false);
    renderAt (shadows, evenOdd, 2.0f);
    EXPECT_EQ (shadows.getRenderCount(), 3);

    renderAt (shadows, square (5, 5, 11.0f), 2.0f);
    EXPECT_EQ (shadows.getRenderCount(), 4);

    // A freshly assigned set starts with no composite and its counts restart from zero.
    shadows = CachedShadows ({ { juce::Colours::black, 2, {}, 0, false } });
    EXPECT_FALSE (shadows.getComposite().isValid());
    renderAt (shadows, square (5, 5, 11.0f), 2.0f);
    EXPECT_EQ (shadows.getRenderCount(), 1);
}

TEST (CachedShadows, CompositeIsDrawnInPhysicalPixelsAtScaleTwo)
{
    CachedShadows shadows ({ { juce::Colours::black, 4, {}, 0, false } });
    const auto image = renderAt (shadows, square (10, 10), 2.0f);

    // The square covers physical pixels 20..39; the shadow reaches 8 pixels beyond it.
    EXPECT_EQ (alpha (image, 30, 30), 255);
    // At scale 2 the square starts at pixel 20 and the shadow reaches 8 pixels further out: 13 is
    // inside that reach, 11 is past it.
    EXPECT_GT (alpha (image, 13, 30), 0);
    EXPECT_EQ (alpha (image, 11, 30), 0);
    // The last covered pixel is 39, so the shadow ends at 47.
    EXPECT_EQ (alpha (image, 48, 30), 0);
}

TEST (CachedShadows, InnerShadowStaysInsideTheShape)
{
    CachedShadows shadows ({ { juce::Colours::black, 4, {}, 0, true } });
    const auto image = renderAt (shadows, square (20, 20), 1.0f);

    // An inner shadow's composite is just the path's own 10 x 10 area, with nothing added around
    // it.
    EXPECT_EQ (shadows.getComposite().getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
    EXPECT_EQ (alpha (image, 19, 25), 0); // nothing outside
    EXPECT_EQ (alpha (image, 25, 30), 0);
    EXPECT_GT (alpha (image, 20, 25), alpha (image, 22, 25)); // darkest at the edge
    // Near the centre, four pixels from every edge, the shadow stays under half opacity.
    EXPECT_LT (alpha (image, 24, 24), 128);
}

TEST (CachedShadows, RadiusZeroPlaceholderDrawsASilhouette)
{
    // Radius 0 grows the shadow's area by nothing, so the blur (raised to radius 1) only repeats the
    // shape's own edge pixels: a black copy of the square, nothing around it.
    CachedShadows shadows ({ { juce::Colours::black, 0, {}, 0, false } });
    const auto image = renderAt (shadows, square (20, 20), 1.0f);

    for (int x = 20; x < 30; ++x)
    {
        ASSERT_GE (alpha (image, x, 25), 250) << x;
        ASSERT_GE (alpha (image, 25, x), 250) << x;
        // Red 0 confirms the colour is black, not only that something opaque was drawn.
        ASSERT_EQ (image.getPixelAt (x, 25).getRed(), 0);
    }
    EXPECT_EQ (alpha (image, 19, 25), 0);
    EXPECT_EQ (alpha (image, 30, 25), 0);
    EXPECT_EQ (alpha (image, 25, 19), 0);
}

TEST (CachedShadows, EmptyPathDrawsNothing)
{
    CachedShadows shadows ({ { juce::Colours::black, 4, {}, 0, false } });
    const auto image = renderAt (shadows, juce::Path(), 1.0f);
    // An empty path has zero bounds at the origin, so the corner around (0, 0) is where a stray
    // draw would land.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ (alpha (image, x, y), 0);
}
