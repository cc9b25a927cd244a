/*
 * Tests the stack blur in two ways. The first is exact numbers from single lines and from small
 * images with known weights. The second is CachedBlur as a whole: how it limits the radius,
 * handles uniform, empty and RGB sources, and re-blurs only when it is given another image object.
 * The helpers work on one-channel rows and ARGB software images, so pixel bytes can be read
 * directly.
 */
#include <gtest/gtest.h>

#include "blur/CachedBlur.h"
#include "blur/StackBlur.h"

#include <cstring>
#include <vector>

namespace
{
using melatonin::CachedBlur;
namespace sb = melatonin::stackBlur;

/** A one-row, one-channel line blurred on its own. */
std::vector<int> blurRow (std::vector<std::uint8_t> row, int radius)
{
    // The row is taken by value, blurred in place with a stride and channel count of 1, and
    // returned as ints so that failures print numbers rather than characters.
    sb::blurLine (row.data(), (int) row.size(), 1, 1, radius);
    return { row.begin(), row.end() };
}

juce::Image argbImage (int w, int h, juce::Colour fill = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), fill);
    return image;
}

int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}
} // namespace

TEST (StackBlurTables, MatchTheKnownEntries)
{
    // Only the first eight entries and entries 250 to 254 of both tables are pinned to fixed
    // values.
    const int mulStart[] = { 512, 512, 456, 512, 328, 456, 335, 512 };
    const int shrStart[] = { 9, 11, 12, 13, 13, 14, 14, 15 };
    for (size_t r = 0; r < 8; ++r)
    {
        EXPECT_EQ (sb::stackblur_mul[r], mulStart[r]) << r;
        EXPECT_EQ (sb::stackblur_shr[r], shrStart[r]) << r;
    }

    const int mulEnd[] = { 267, 265, 263, 261, 259 };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (sb::stackblur_mul[250 + i], mulEnd[i]);
        EXPECT_EQ (sb::stackblur_shr[250 + i], 24);
    }
}

TEST (StackBlurLine, GivesTheTriangularWeights)
{
    struct Case
    {
        std::vector<std::uint8_t> in;
        int radius;
        std::vector<int> out;
    };
    // In the second case, the left end sees 10, 10, 20 with weights 1, 2, 1, so (10 + 20 + 20) / 4
    // gives 12. The right end gives (40 + 100 + 50) / 4 = 47.
    const Case cases[] = {
        // floor (255 * (5 - |k|) / 25)
        { { 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0 }, 4, { 0, 10, 20, 30, 40, 51, 40, 30, 20, 10, 0 } },
        { { 10, 20, 30, 40, 50 }, 1, { 12, 20, 30, 40, 47 } }, // edges repeat the end pixels
        { { 0, 255, 0 }, 5, { 35, 42, 35 } },                  // radius wider than the line
        { { 77 }, 254, { 77 } },
    };
    // In the third case the weights sum to 6 * 6 = 36, so the centre gets 255 * 6 / 36 = 42 and
    // each end gets 255 * 5 / 36 = 35.
    for (const auto& c : cases)
        EXPECT_EQ (blurRow (c.in, c.radius), c.out) << "radius " << c.radius;
}

TEST (StackBlurLine, ReproducesEveryUniformValueAtEveryRadius)
{
    // The values step by 15 from 0 to 255, so both extremes are included.
    for (int radius : { 1, 2, 7, 48, 180, 181, 254 }) // 181 and up would overflow a signed product
        for (int v = 0; v < 256; v += 15)
        {
            const auto out = blurRow (std::vector<std::uint8_t> (40, (std::uint8_t) v), radius);
            ASSERT_EQ (out, std::vector<int> (40, v)) << "radius " << radius;
        }
}

TEST (CachedBlur, SpreadsAPointOverTheTentSquare)
{
    // A single opaque white pixel at (50, 50) of a transparent 101 x 101 image, radius 2:
    //    3  6  9  6  3
    //    6 12 18 12  6
    //    9 18 28 18  9
    //    6 12 18 12  6
    //    3  6  9  6  3      and 0 everywhere else, in each of the four channels.
    const int expected[5][5] = {
        { 3, 6, 9, 6, 3 }, { 6, 12, 18, 12, 6 }, { 9, 18, 28, 18, 9 }, { 6, 12, 18, 12, 6 }, { 3, 6, 9, 6, 3 }
    };

    // At radius 2 the horizontal pass gives 28, 56, 85, 56, 28. The vertical pass then turns 85
    // into 85 * 3 / 9 = 28 at the centre, and 28 into 28 / 9 = 3 at the corners.
    auto source = argbImage (101, 101);
    source.setPixelAt (50, 50, juce::Colours::white);

    CachedBlur blur (2);
    blur.update (source);

    const juce::Image::BitmapData data (blur.blurredImage, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 101; ++x)
        {
            const bool inside = std::abs (x - 50) <= 2 && std::abs (y - 50) <= 2;
            // Subtracting 48 maps the 5 x 5 window from 48 to 52 onto the table's rows and
            // columns.
            const int want = inside ? expected[y - 48][x - 48] : 0;
            const auto* p = data.getPixelPointer (x, y);
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ (p[c], want) << x << "," << y << " channel " << c;
        }
}

TEST (CachedBlur, LimitsTheRadius)
{
    // These cases require a radius below 2 to be raised to 2 and a radius above 254 to be lowered
    // to 254.
    for (auto [requested, used] : { std::pair { -5, 2 }, { 0, 2 }, { 1, 2 }, { 2, 2 }, { 48, 48 }, { 300, 254 } })
    {
        auto source = argbImage (61, 1);
        source.setPixelAt (30, 0, juce::Colours::white);

        CachedBlur blur (requested);
        blur.update (source);

        std::vector<std::uint8_t> row (61, 0);
        row[30] = 255;
        // The blurred image's alpha row must match a lone line blurred at the radius actually
        // used.
        const auto alone = blurRow (row, used);
        for (int x = 0; x < 61; ++x)
            ASSERT_EQ (alphaAt (blur.blurredImage, x, 0), alone[(size_t) x]) << "radius " << requested;
    }
}

TEST (CachedBlur, LeavesUniformAndSinglePixelImagesUnchanged)
{
    const auto colour = juce::Colour (0x80402010); // stored premultiplied
    for (auto size : { juce::Point { 1, 1 }, juce::Point { 33, 17 } })
    {
        const auto source = argbImage (size.x, size.y, colour);
        // The radius of 48 is wider than either image, yet a uniform image must still come back
        // unchanged pixel for pixel.
        CachedBlur blur (48);
        blur.update (source);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                ASSERT_EQ (blur.blurredImage.getPixelAt (x, y), source.getPixelAt (x, y));
    }
}

TEST (CachedBlur, BlursAgainOnlyForAnotherImage)
{
    auto source = argbImage (20, 20);
    source.setPixelAt (10, 10, juce::Colours::white);

    CachedBlur blur (3);
    blur.update (source);
    const auto first = blur.blurredImage;
    EXPECT_FALSE (first == source); // a copy is blurred, the source stays as it was
    // The pixel next to the point is still 0 in the source, which shows that the blur did not
    // touch the source.
    EXPECT_EQ (alphaAt (source, 11, 10), 0);

    blur.update (source);
    EXPECT_TRUE (blur.blurredImage == first);

    // Changed in place: the same image, so the old blur stays.
    source.setPixelAt (0, 0, juce::Colours::white);
    // Re-blurring depends on the image object, not its pixels, so a change made in place goes
    // unseen.
    blur.update (source);
    EXPECT_TRUE (blur.blurredImage == first);

    const auto samePixels = source.createCopy();
    blur.update (samePixels);
    // A copy is a different image object, so it is blurred again, and the white pixel at (0, 0)
    // now spreads to (1, 1).
    EXPECT_FALSE (blur.blurredImage == first);
    EXPECT_GT (alphaAt (blur.blurredImage, 1, 1), 0);
}

TEST (CachedBlur, EmptySourceGivesAnEmptyImage)
{
    CachedBlur blur (48);
    blur.update (argbImage (4, 4, juce::Colours::white));
    // An invalid source clears the previous result rather than keeping it.
    blur.update (juce::Image());
    EXPECT_FALSE (blur.blurredImage.isValid());
    blur.update (juce::Image());
    EXPECT_FALSE (blur.blurredImage.isValid());
}

TEST (CachedBlur, ConvertsAnRgbSnapshotBeforeBlurring)
{
    // A 3-byte-per-pixel image, as an opaque component's snapshot is on Linux: a white column on black.
    juce::Image rgb (juce::Image::RGB, 31, 9, true, juce::SoftwareImageType());
    rgb.clear (rgb.getBounds(), juce::Colours::black);
    rgb.clear ({ 15, 0, 1, 9 }, juce::Colours::white);
    ASSERT_EQ (juce::Image::BitmapData (rgb, juce::Image::BitmapData::readOnly).pixelStride, 3);

    CachedBlur blur (4);
    // Every column of the source is uniform, so the vertical pass changes nothing and every row
    // must equal the single-line blur.
    blur.update (rgb);
    ASSERT_EQ (blur.blurredImage.getFormat(), juce::Image::ARGB);

    std::vector<std::uint8_t> row (31, 0);
    row[15] = 255;
    const auto expected = blurRow (row, 4);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 31; ++x)
        {
            const auto pixel = blur.blurredImage.getPixelAt (x, y);
            // Converting the RGB snapshot makes every pixel opaque, so alpha stays 255 while red
            // and green carry the blur.
            ASSERT_EQ (pixel.getAlpha(), 255) << x;
            ASSERT_EQ (pixel.getRed(), expected[(size_t) x]) << x << "," << y;
            ASSERT_EQ (pixel.getGreen(), pixel.getRed());
        }
}

TEST (CachedBlur, CentreRowOfAPointAtRadiusFour)
{
    // Both passes: the centre row of a blurred single point is 255 * (5 - |k|) * 5 / 625, truncated.
    auto source = argbImage (11, 11);
    source.setPixelAt (5, 5, juce::Colours::white);

    CachedBlur blur (4);
    blur.update (source);

    // At the centre, 255 * 25 / 625 gives 10.
    const int expected[] = { 0, 2, 4, 6, 8, 10, 8, 6, 4, 2, 0 };
    for (int x = 0; x < 11; ++x)
        EXPECT_EQ (alphaAt (blur.blurredImage, x, 5), expected[x]) << x;
}

TEST (StackBlur, WideImagesBlurLikeColumnByColumn)
{
    // Wide images take a faster path for their columns; it must give the same bytes as one column at a time.
    juce::Random random (3);
    for (auto format : { juce::Image::SingleChannel, juce::Image::ARGB })
    {
        juce::Image image (format, 150, 23, true, juce::SoftwareImageType());
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        const int channels = data.pixelStride;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 150 * channels; ++x)
                data.getLinePointer (y)[x] = (std::uint8_t) random.nextInt (256);

        auto reference = image.createCopy();
        {
            juce::Image::BitmapData ref (reference, juce::Image::BitmapData::readWrite);
            // The rows step one pixel at a time, while the columns below step by lineStride, which
            // gives the column-at-a-time reference.
            for (int y = 0; y < 23; ++y)
                sb::blurLine (ref.getLinePointer (y), 150, channels, channels, 5);
            for (int x = 0; x < 150; ++x)
                sb::blurLine (ref.getPixelPointer (x, 0), 23, ref.lineStride, channels, 5);
        }

        // The whole-image blur must produce the same bytes as the reference for both one-channel
        // and four-channel pixels.
        sb::blur (data, channels, 5);
        const juce::Image::BitmapData expected (reference, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < 23; ++y)
            ASSERT_EQ (std::memcmp (data.getLinePointer (y), expected.getLinePointer (y), (size_t) (150 * channels)), 0)
                << "row " << y << " channels " << channels;
    }
}
