#include "panels/PngFrameDecoder.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using tessaro::gui::PngFrameDecoder;

namespace
{
juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;
    return true;
}

/*  Four 8 x 6 frames side by side, each pixel its own translucent colour:
      x = 0 ... 31, y = 0 ... 5, colour (alpha 40 + 5y, red 8x, green 40f, blue 30y) */
juce::Image fourFrames (juce::Image::PixelFormat format)
{
    juce::Image image (format, 32, 6, true, juce::SoftwareImageType());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) (8 * x), (juce::uint8) (40 * (x / 8)), (juce::uint8) (30 * y),
                                            (juce::uint8) (40 + 5 * y)));
    return image;
}

/** A picture written by tests/panels/pngs/make_pngs.py. */
juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock data;
    juce::File (TESSARO_SOURCE_DIR "/tests/panels/pngs").getChildFile (name).loadFileAsData (data);
    return data;
}

/** A pixel as an ARGB image holds it (premultiplied) and gives it back. */
juce::Colour stored (int red, int green, int blue, int alpha)
{
    const auto colour =
        juce::Colour::fromRGBA ((juce::uint8) red, (juce::uint8) green, (juce::uint8) blue, (juce::uint8) alpha);
    return juce::Colour (colour.getPixelARGB().getUnpremultiplied());
}

/*  The 4 x 3 RGBA picture of every filter-<name>.png, by row (red, green, blue, alpha):
      (201 17 99 255) ( 33 250   7 128) (128 64 191 255) (  5 180 77  64)
      ( 77 141  3 255) (240  12 200 255) ( 99 99  99 192) (255   0 128 255)
      ( 13 222 160 128) (150 75  37 255) (  2 254 81 255) ( 60  30 90 255) */
juce::Colour filterPicturePixel (int x, int y)
{
    static const int pixels[3][4][4] = {
        { { 201, 17, 99, 255 }, { 33, 250, 7, 128 }, { 128, 64, 191, 255 }, { 5, 180, 77, 64 } },
        { { 77, 141, 3, 255 }, { 240, 12, 200, 255 }, { 99, 99, 99, 192 }, { 255, 0, 128, 255 } },
        { { 13, 222, 160, 128 }, { 150, 75, 37, 255 }, { 2, 254, 81, 255 }, { 60, 30, 90, 255 } },
    };
    const auto* p = pixels[y][x];
    return stored (p[0], p[1], p[2], p[3]);
}
} // namespace

// Every row filter a PNG may use (each fixture uses one for all its rows, the first row included)
// is undone to the very pixels written, whole or as the two frames of the picture, and as JUCE's own
// loader reads it.
TEST (PngFrameDecoder, EveryRowFilterGivesThePixelsWritten)
{
    for (const char* name :
         { "filter-none.png", "filter-sub.png", "filter-up.png", "filter-average.png", "filter-paeth.png" })
    {
        SCOPED_TRACE (name);
        const auto png = fixture (name);
        ASSERT_GT (png.getSize(), 0u);
        const PngFrameDecoder decoder (png.getData(), png.getSize());
        ASSERT_TRUE (decoder.canStream());
        EXPECT_EQ (decoder.getPictureSize(), juce::Rectangle<int> (4, 3));
        EXPECT_FALSE (decoder.isOpaque());

        const auto whole = decoder.decode (1, false, { 0 }, 4, 3)[0];
        ASSERT_TRUE (whole.isValid());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ (whole.getPixelAt (x, y), filterPicturePixel (x, y)) << x << "," << y;
        EXPECT_TRUE (samePixels (whole, juce::ImageFileFormat::loadFrom (png.getData(), png.getSize())))
            << "JUCE reads it otherwise";

        // A left frame alone unfilters only its own columns; a right one, the whole row.
        for (const int frame : { 0, 1 })
        {
            const auto half = decoder.decode (2, false, { frame }, 2, 3)[0];
            ASSERT_TRUE (half.isValid());
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 2; ++x)
                    EXPECT_EQ (half.getPixelAt (x, y), filterPicturePixel (2 * frame + x, y))
                        << "frame " << frame << " at " << x << "," << y;
        }
    }
}

// A colour made transparent by a tRNS chunk is transparent in the frames, as JUCE reads it; such a
// picture is not taken for opaque.
//   transparent-colour.png, 3 x 2 RGB, tRNS = pure green:
//     (200 10 20) (0 255 0) (30 40 250)
//     (  5  6  7) (250 250 250) (0 255 0)
TEST (PngFrameDecoder, ATransparentColourIsTransparent)
{
    const auto png = fixture ("transparent-colour.png");
    ASSERT_GT (png.getSize(), 0u);
    const PngFrameDecoder decoder (png.getData(), png.getSize());
    EXPECT_EQ (decoder.getPictureSize(), juce::Rectangle<int> (3, 2));
    EXPECT_FALSE (decoder.isOpaque());

    const auto frame = decoder.decode (1, false, { 0 }, 3, 2)[0];
    ASSERT_TRUE (frame.isValid());
    const juce::Colour expected[2][3] = {
        { stored (200, 10, 20, 255), stored (0, 0, 0, 0), stored (30, 40, 250, 255) },
        { stored (5, 6, 7, 255), stored (250, 250, 250, 255), stored (0, 0, 0, 0) },
    };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ (frame.getPixelAt (x, y), expected[y][x]) << x << "," << y;
    EXPECT_TRUE (samePixels (frame, juce::ImageFileFormat::loadFrom (png.getData(), png.getSize())));
}

// The embedded pictures read at their own frame size equal JUCE's decoding of them, bit for bit.
TEST (PngFrameDecoder, FramesAtTheirOwnSizeEqualTheWholeDecodedPicture)
{
    const struct
    {
        const char* data;
        int size, numFrames;
        std::vector<int> wanted;
    } cases[] = {
        { BinaryData::background_png, BinaryData::background_pngSize, 1, { 0 } },
        { BinaryData::eq_off_png, BinaryData::eq_off_pngSize, 1, { 0 } },
        { BinaryData::multiply_animation_strip_png, BinaryData::multiply_animation_strip_pngSize, 90, { 89, 0, 45 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.numFrames);
        const PngFrameDecoder decoder (c.data, (size_t) c.size);
        ASSERT_TRUE (decoder.canStream());
        const auto whole = juce::ImageFileFormat::loadFrom (c.data, (size_t) c.size);
        EXPECT_EQ (decoder.getPictureSize(), whole.getBounds());
        const auto area = PngFrameDecoder::frameArea (whole.getBounds(), c.numFrames, false, 0);
        const auto frames = decoder.decode (c.numFrames, false, c.wanted, area.getWidth(), area.getHeight());
        ASSERT_EQ (frames.size(), c.wanted.size());
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_TRUE (samePixels (frames[i], whole.getClippedImage (PngFrameDecoder::frameArea (
                                                    whole.getBounds(), c.numFrames, false, c.wanted[i]))))
                << "frame " << c.wanted[i];
    }
}

// Shrunk by two each way, every pixel is the mean of the four premultiplied pixels it covers, in
// either orientation and with or without alpha.
TEST (PngFrameDecoder, ShrunkFramesAverageThePixelsTheyCover)
{
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (const bool vertical : { false, true })
        {
            SCOPED_TRACE (juce::String (format == juce::Image::ARGB ? "ARGB" : "RGB") + (vertical ? " vertical" : ""));
            auto picture = fourFrames (format);
            if (vertical)
                picture = picture.rescaled (8, 24); // only the size matters below: frames stacked
            const auto png = pngOf (picture);
            const auto whole = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
            const PngFrameDecoder decoder (png.getData(), png.getSize());
            ASSERT_TRUE (decoder.canStream());

            const auto area = PngFrameDecoder::frameArea (whole.getBounds(), 4, vertical, 2);
            const auto frames = decoder.decode (4, vertical, { 2 }, area.getWidth() / 2, area.getHeight() / 2);
            ASSERT_TRUE (frames[0].isValid());
            for (int y = 0; y < frames[0].getHeight(); ++y)
                for (int x = 0; x < frames[0].getWidth(); ++x)
                {
                    int sums[4] = {};
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                        {
                            const auto p =
                                whole.getPixelAt (area.getX() + 2 * x + dx, area.getY() + 2 * y + dy).getPixelARGB();
                            sums[0] += p.getAlpha();
                            sums[1] += p.getRed();
                            sums[2] += p.getGreen();
                            sums[3] += p.getBlue();
                        }
                    const auto got = frames[0].getPixelAt (x, y).getPixelARGB();
                    EXPECT_NEAR (got.getAlpha(), sums[0] / 4.0, 1.0) << x << "," << y;
                    EXPECT_NEAR (got.getRed(), sums[1] / 4.0, 1.0) << x << "," << y;
                    EXPECT_NEAR (got.getGreen(), sums[2] / 4.0, 1.0) << x << "," << y;
                    EXPECT_NEAR (got.getBlue(), sums[3] / 4.0, 1.0) << x << "," << y;
                }
        }
}

// An odd shrink (8 -> 3 pixels: each source pixel split between two targets) keeps a flat colour
// flat, and opacity is told from the pixels alone.
TEST (PngFrameDecoder, OddShrinksKeepAFlatColourAndOpacityIsRead)
{
    juce::Image flat (juce::Image::ARGB, 16, 8, false, juce::SoftwareImageType());
    flat.clear (flat.getBounds(), juce::Colour (0xff336699));
    const auto solid = pngOf (flat);
    const PngFrameDecoder decoder (solid.getData(), solid.getSize());
    EXPECT_TRUE (decoder.isOpaque());
    const auto frames = decoder.decode (2, false, { 1 }, 3, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            ASSERT_EQ (frames[0].getPixelAt (x, y), juce::Colour (0xff336699)) << x << "," << y;

    flat.setPixelAt (15, 7, juce::Colour (0xfe336699));
    const auto holed = pngOf (flat);
    EXPECT_FALSE (PngFrameDecoder (holed.getData(), holed.getSize()).isOpaque());
}

// Damaged data gives empty frames, never a crash; a size larger than a frame is refused.
TEST (PngFrameDecoder, DamagedDataAndEnlargingGiveNoFrames)
{
    const auto png = pngOf (fourFrames (juce::Image::ARGB));
    const PngFrameDecoder truncated (png.getData(), png.getSize() - 20);
    EXPECT_FALSE (truncated.decode (4, false, { 0 }, 8, 6)[0].isValid());

    juce::MemoryBlock scrambled (png);
    for (size_t i = 60; i < scrambled.getSize() - 12; ++i)
        scrambled[i] = (char) (i * 7);
    const PngFrameDecoder broken (scrambled.getData(), scrambled.getSize());
    EXPECT_FALSE (broken.decode (4, false, { 3 }, 8, 6)[0].isValid());

    const PngFrameDecoder whole (png.getData(), png.getSize());
    EXPECT_FALSE (whole.decode (4, false, { 0 }, 9, 6)[0].isValid());
    EXPECT_FALSE (PngFrameDecoder (nullptr, 0).decode (1, false, { 0 }, 1, 1)[0].isValid());
}
