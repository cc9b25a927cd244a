/*
 * Stack-blurs 8-bit images in place, each row and then each column, through blurLineOf, which
 * keeps a running triangular-weighted sum over 2r + 1 pixels so the cost per pixel does not grow
 * with the radius. Columns of packed pixels go 64 bytes at a time, as one line of wide pixels.
 */
#include "StackBlur.h"

#include <algorithm>

namespace melatonin::stackBlur
{
namespace
{
    constexpr int maxStack = 2 * maxRadius + 1;

    /** The stack blur of one line, all channels of a pixel at once (one walk over the line). */
    template <int Channels> void blurLineOf (std::uint8_t* line, int count, int pixelStep, int radius) noexcept
    {
        // Radii below 1 blur with radius 1; above 254 they clamp to 254.
        const int r = std::clamp (radius, 1, maxRadius);
        const int div = 2 * r + 1;
        const std::uint64_t mul = stackblur_mul[(size_t) r];
        const int shr = stackblur_shr[(size_t) r];
        const int last = count - 1;

        auto pixel = [&] (int i) { return line + (std::ptrdiff_t) i * pixelStep; };

        std::uint8_t stack[maxStack][Channels];
        std::uint32_t sum[Channels] = {}, sumIn[Channels] = {}, sumOut[Channels] = {};

        const std::uint8_t* first = pixel (0);
        // The left half holds the first pixel r + 1 times with weights 1 to r + 1, repeating the
        // edge; the right half holds pixels 1 to r, clamped to the last, with weights r down to 1.
        // The total weight is (r + 1)^2: for r = 1, 1 + 2 + 1 = 4, and multiplying by 512 then
        // shifting by 11 divides by 2048 / 512 = 4.
        for (int i = 0; i <= r; ++i)
            for (int c = 0; c < Channels; ++c)
            {
                stack[i][c] = first[c];
                // sum stays below 255 × 255^2, about 16.6 million, so it fits 32 bits; its product
                // with mul is taken in 64 bits.
                sum[c] += first[c] * (std::uint32_t) (i + 1);
                sumOut[c] += first[c];
            }

        for (int i = 1; i <= r; ++i)
        {
            const std::uint8_t* q = pixel (std::min (i, last));
            for (int c = 0; c < Channels; ++c)
            {
                stack[i + r][c] = q[c];
                sum[c] += q[c] * (std::uint32_t) (r + 1 - i);
                sumIn[c] += q[c];
            }
        }

        int sp = r;
        int xp = std::min (r, last);

        for (int x = 0; x < count; ++x)
        {
            std::uint8_t* out = pixel (x);
            // slot is the oldest entry, r + 1 past the centre modulo div: for r = 1 and sp = 1 it
            // is 0.
            int slot = sp + r + 1;
            if (slot >= div)
                slot -= div;
            // xp runs r + 1 ahead of x and stops at last, so past the right end the last pixel
            // repeats.
            if (xp < last)
                ++xp;
            const std::uint8_t* incoming = pixel (xp);
            if (++sp == div)
                sp = 0;

            for (int c = 0; c < Channels; ++c)
            {
                // Writing pixel x before reading pixel x + r + 1 works in place because only
                // pixels behind x are overwritten, and their original values live in the stack.
                out[c] = (std::uint8_t) ((sum[c] * mul) >> shr);
                sum[c] -= sumOut[c];
                sumOut[c] -= stack[slot][c];
                stack[slot][c] = incoming[c];
                sumIn[c] += stack[slot][c];
                sum[c] += sumIn[c];
                sumOut[c] += stack[sp][c];
                sumIn[c] -= stack[sp][c];
            }
        }
    }
} // namespace

void blurLine (std::uint8_t* line, int count, int pixelStep, int channels, int radius) noexcept
{
    // Empty lines and channel counts outside 1 to 4 leave the data unchanged.
    if (count <= 0)
        return;

    switch (channels)
    {
        case 1: blurLineOf<1> (line, count, pixelStep, radius); break;
        case 2: blurLineOf<2> (line, count, pixelStep, radius); break;
        case 3: blurLineOf<3> (line, count, pixelStep, radius); break;
        case 4: blurLineOf<4> (line, count, pixelStep, radius); break;
        default: break;
    }
}

void blur (juce::Image::BitmapData& bitmap, int channels, int radius) noexcept
{
    const int w = bitmap.width, h = bitmap.height;
    if (w <= 0 || h <= 0 || channels < 1 || channels > 4)
        return;

    for (int y = 0; y < h; ++y)
        blurLine (bitmap.getLinePointer (y), w, bitmap.pixelStride, channels, radius);

    // Columns go down in bands of adjacent packed pixels, 64 bytes wide, blurred as one line of wide
    // pixels: each row of the band is read once, instead of once per column.
    constexpr int bandBytes = 64;
    int x = 0;
    // Bands need packed pixels and a channel count dividing 64, so 1, 2 or 4: an ARGB band is 16
    // pixels, and a 50-wide image gets 3 bands for 48 columns plus 2 single columns; 3-channel
    // images go column by column.
    if (bitmap.pixelStride == channels && bandBytes % channels == 0)
        for (const int band = bandBytes / channels; x + band <= w; x += band)
            blurLineOf<bandBytes> (bitmap.getPixelPointer (x, 0), h, bitmap.lineStride, radius);

    for (; x < w; ++x)
        blurLine (bitmap.getPixelPointer (x, 0), h, bitmap.lineStride, channels, radius);
}

void singleChannel (juce::Image& image, int radius)
{
    if (! image.isValid())
        return;

    jassert (image.getFormat() == juce::Image::SingleChannel);
    // The readWrite bitmap writes its changes back to the image.
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    blur (bitmap, 1, radius);
}

void argb (juce::Image& image, int radius)
{
    if (! image.isValid())
        return;

    jassert (image.getFormat() == juce::Image::ARGB);
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    blur (bitmap, 4, radius);
}
} // namespace melatonin::stackBlur
