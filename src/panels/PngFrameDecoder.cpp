/*
 * Decodes chosen frames of a PNG strip straight to the size they are drawn at, without building
 * the whole picture. The constructor checks the IHDR header and decides whether the picture can
 * stream. decode then builds one Target per wanted frame. It feeds each Target every source row
 * that forEachRow inflates and unfilters from the joined IDAT payloads. A Target either copies its
 * rows as they come or area-averages them through two accumulating target rows, writing each
 * finished row once the source moves past it. Pictures that cannot stream go to decodeWhole, which
 * loads the whole image with JUCE and then crops and rescales each frame.
 */
#include "panels/PngFrameDecoder.h"

#include "panels/MappedImageType.h"

#include <algorithm>
#include <cstdlib>

namespace tessaro::gui
{
namespace
{
    // The eight-byte signature every PNG file starts with; the first chunk begins right after it.
    constexpr juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    // PNG stores every integer most significant byte first; this reads four such bytes starting at
    // p.
    juce::uint32 bigEndian (const juce::uint8* p) noexcept
    {
        return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
    }

    /** Calls visit (type, payload, length) for each whole chunk after the signature; stops at the
        first chunk that runs past the data or when visit returns false. */
    template <typename Visit> void forEachChunk (const juce::uint8* bytes, size_t numBytes, Visit&& visit)
    {
        // Each chunk is a four-byte length, a four-byte type, the payload and a four-byte CRC, so
        // it takes 12 bytes beyond its payload.
        size_t at = sizeof (signature);
        while (at + 12 <= numBytes)
        {
            const size_t length = bigEndian (bytes + at);
            // Written as a subtraction so a huge length cannot wrap the sum; the loop condition
            // already guarantees that numBytes - at is at least 12.
            if (length > numBytes - at - 12)
                return;
            const juce::String type (reinterpret_cast<const char*> (bytes + at + 4), 4);
            if (! visit (type, bytes + at + 8, length))
                return;
            // Steps over the payload and the trailing CRC, which is never read.
            at += 12 + length;
        }
    }

    /** Where one source pixel lands along an axis: on target `first` by weight w0, and on the
        next target by w1 (0 when it lies inside one target). */
    struct Spread
    {
        int first = 0;
        float w0 = 1.0f, w1 = 0.0f;
    };

    /** Area averaging from n source pixels onto m <= n targets: source pixel i spans [i*m, (i+1)*m)
        and target j spans [j*n, (j+1)*n) in units of 1/(n*m), so the overlaps are whole numbers. */
    std::vector<Spread> spreadAlong (int n, int m)
    {
        std::vector<Spread> spreads ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            // Example: n = 3 source pixels onto m = 2 targets. Pixel 1 spans [2, 4) and target 0
            // ends at 3, so inFirst = 1 and the pixel gives 1/3 to target 0 and 1/3 to target 1.
            // Pixels 0 and 2 give 2/3 each, wholly to targets 0 and 1, so each target's weights
            // sum to 1. Because m <= n, a span of m never crosses more than one boundary.
            const juce::int64 start = (juce::int64) i * m, end = start + m;
            const auto first = (int) (start / n);
            const juce::int64 boundary = (juce::int64) (first + 1) * n;
            const juce::int64 inFirst = std::min (end, boundary) - start;
            spreads[(size_t) i] = { first, (float) inFirst / (float) n, (float) (m - inFirst) / (float) n };
        }
        return spreads;
    }

    juce::PixelARGB premultiplied (const juce::uint8* src, int channels) noexcept
    {
        juce::PixelARGB p;
        // PNG keeps channels in R, G, B, (A) order. RGB pictures get full alpha, and
        // premultiplying makes the values match JUCE's premultiplied ARGB images.
        p.setARGB (channels == 4 ? src[3] : (juce::uint8) 0xff, src[0], src[1], src[2]);
        p.premultiply();
        return p;
    }

    /** A sum of non-negative weighted bytes, rounded to the nearest byte and kept to the ceiling. */
    juce::uint8 toByte (float value, int ceiling) noexcept
    {
        // flushRow passes the pixel's alpha as the ceiling for its colours, which keeps them valid
        // premultiplied values despite float rounding.
        return (juce::uint8) juce::jlimit (0, ceiling, (int) (value + 0.5f));
    }

    /** Paeth's predictor: whichever of left, up and upper-left is nearest to left + up - upper-left. */
    int paeth (int a, int b, int c) noexcept
    {
        const int p = a + b - c;
        const int pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
        // Ties go to left first, then to up.
        return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
    }

    /** Undoes a row's filter over its first `length` bytes (later bytes never feed earlier ones). */
    bool unfilter (int filter, juce::uint8* row, const juce::uint8* above, int length, int bpp) noexcept
    {
        // Filters 1 to 4 are Sub, Up, Average and Paeth. The first bpp bytes have no left
        // neighbour, so they use 0 for left and for upper-left; for Paeth that reduces to the byte
        // above. The min covers rows shorter than one pixel.
        const int lead = std::min (bpp, length); // bytes with no left neighbour
        switch (filter)
        {
            case 0: return true;
            case 1:
                for (int i = bpp; i < length; ++i)
                    row[i] = (juce::uint8) (row[i] + row[i - bpp]);
                return true;
            case 2:
                for (int i = 0; i < length; ++i)
                    row[i] = (juce::uint8) (row[i] + above[i]);
                return true;
            case 3:
                for (int i = 0; i < lead; ++i)
                    row[i] = (juce::uint8) (row[i] + above[i] / 2);
                for (int i = bpp; i < length; ++i)
                    row[i] = (juce::uint8) (row[i] + (row[i - bpp] + above[i]) / 2);
                return true;
            case 4:
                for (int i = 0; i < lead; ++i)
                    row[i] = (juce::uint8) (row[i] + above[i]);
                for (int i = bpp; i < length; ++i)
                    row[i] = (juce::uint8) (row[i] + paeth (row[i - bpp], above[i], above[i - bpp]));
                return true;
            // Any filter byte outside 0 to 4 makes the caller abandon the whole decode.
            default: return false;
        }
    }

    /** The concatenated payloads of every IDAT chunk: the picture's zlib stream. */
    juce::MemoryBlock compressedPixels (const juce::uint8* bytes, size_t numBytes)
    {
        juce::MemoryBlock block;
        forEachChunk (bytes, numBytes,
                      [&block] (const juce::String& type, const juce::uint8* payload, size_t length)
                      {
                          if (type == "IDAT")
                              block.append (payload, length);
                          // Stops at IEND, so any chunks after it are ignored.
                          return type != "IEND";
                      });
        return block;
    }
} // namespace

/** One frame being made: its area in the picture, the spreads of its pixels onto the frame's size,
    and the two target rows its current source row can reach. */
struct PngFrameDecoder::Target
{
    juce::Rectangle<int> source;
    juce::Image image;
    std::vector<Spread> alongX, alongY;
    std::vector<float> rows;   // two target rows of premultiplied ARGB sums
    std::vector<float> shrunk; // the current source row shrunk to the frame's width
    // The target row held in the first half of rows; the second half holds row rowBase + 1.
    int rowBase = 0;
    bool native = false;

    // A frame kept at its source size is copied pixel for pixel, so no spreads or sum buffers are
    // built for it. Images start cleared, and are RGB when there is no alpha.
    Target (juce::Rectangle<int> area, int width, int height, bool withAlpha)
        : source (area),
          image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true, MappedImageType()),
          native (width == area.getWidth() && height == area.getHeight())
    {
        if (native)
            return;
        alongX = spreadAlong (area.getWidth(), width);
        alongY = spreadAlong (area.getHeight(), height);
        // Two target rows of four floats per pixel: the half for rowBase followed by the half for
        // rowBase + 1.
        rows.assign ((size_t) width * 8, 0.0f);
        shrunk.assign ((size_t) width * 4, 0.0f);
    }

    /** Takes source row `y` of the picture (already unfiltered, `channels` bytes a pixel). */
    void take (int y, const juce::uint8* row, int channels)
    {
        // Every Target sees every row of the picture and keeps only the rows inside its own frame.
        if (y < source.getY() || y >= source.getBottom())
            return;
        const int ry = y - source.getY();
        // Skips to the frame's left column; bytes to the right of the frame are never read.
        const auto* first = row + (size_t) source.getX() * (size_t) channels;
        if (native)
            copyRow (ry, first, channels);
        else
            addRow (ry, first, channels);
    }

    void copyRow (int ry, const juce::uint8* src, int channels)
    {
        const juce::Image::BitmapData out (image, 0, ry, image.getWidth(), 1, juce::Image::BitmapData::writeOnly);
        auto* dest = out.getLinePointer (0);
        for (int x = 0; x < image.getWidth(); ++x, src += channels, dest += out.pixelStride)
        {
            const auto p = premultiplied (src, channels);
            if (image.hasAlphaChannel())
                *reinterpret_cast<juce::PixelARGB*> (dest) = p;
            else
                reinterpret_cast<juce::PixelRGB*> (dest)->set (p);
        }
    }

    void addRow (int ry, const juce::uint8* src, int channels)
    {
        const auto& spreadY = alongY[(size_t) ry];
        // Source rows arrive top to bottom. Once a row's first target lies below rowBase, every
        // target row above it has all its weights and can be written. After this loop
        // spreadY.first equals rowBase, so w0 goes into the first half of rows and w1 into the
        // second.
        while (spreadY.first > rowBase)
            flushRow();

        std::fill (shrunk.begin(), shrunk.end(), 0.0f);
        const int width = image.getWidth();
        for (int x = 0; x < source.getWidth(); ++x, src += channels)
        {
            const auto p = premultiplied (src, channels);
            const float argb[] = { (float) p.getAlpha(), (float) p.getRed(), (float) p.getGreen(),
                                   (float) p.getBlue() };
            const auto& spread = alongX[(size_t) x];
            float* first = shrunk.data() + spread.first * 4;
            for (int k = 0; k < 4; ++k)
                first[k] += spread.w0 * argb[k];
            // The second share is added only when it exists and lands on a column inside shrunk.
            if (spread.w1 > 0.0f && spread.first + 1 < width)
                for (int k = 0; k < 4; ++k)
                    first[4 + k] += spread.w1 * argb[k];
        }
        for (size_t i = 0; i < shrunk.size(); ++i)
        {
            rows[i] += spreadY.w0 * shrunk[i];
            rows[shrunk.size() + i] += spreadY.w1 * shrunk[i];
        }
        // The frame's last source row completes every remaining target row, so all of them are
        // written here, including the pending second half.
        if (ry == source.getHeight() - 1)
            while (rowBase < image.getHeight())
                flushRow();
    }

    /** Writes the finished target row and moves the next one up. */
    void flushRow()
    {
        if (rowBase < image.getHeight())
        {
            const juce::Image::BitmapData out (image, 0, rowBase, image.getWidth(), 1,
                                               juce::Image::BitmapData::writeOnly);
            auto* dest = out.getLinePointer (0);
            for (int x = 0; x < image.getWidth(); ++x, dest += out.pixelStride)
            {
                const float* sum = rows.data() + x * 4;
                // Alpha is limited to 255 and each colour to that alpha, keeping the pixel validly
                // premultiplied.
                const auto a = toByte (sum[0], 255);
                juce::PixelARGB p (a, toByte (sum[1], a), toByte (sum[2], a), toByte (sum[3], a));
                if (image.hasAlphaChannel())
                    *reinterpret_cast<juce::PixelARGB*> (dest) = p;
                else
                    reinterpret_cast<juce::PixelRGB*> (dest)->set (p);
            }
        }
        // Moves the next target row into the first half and clears the second half for the row
        // after it. rowBase also advances past the image height, where nothing is written.
        const auto half = rows.begin() + (std::ptrdiff_t) (rows.size() / 2);
        std::copy (half, rows.end(), rows.begin());
        std::fill (half, rows.end(), 0.0f);
        ++rowBase;
    }
};

// Null data is treated as zero bytes, which fails the header check and leaves the decoder unable
// to stream.
PngFrameDecoder::PngFrameDecoder (const void* data, size_t size)
    : bytes (static_cast<const juce::uint8*> (data)), numBytes (data != nullptr ? size : 0)
{
    streamable = readHeader();
}

bool PngFrameDecoder::readHeader()
{
    // The 25 bytes are the IHDR chunk: its length, its type, 13 data bytes and its CRC.
    if (numBytes < sizeof (signature) + 25 || ! std::equal (std::begin (signature), std::end (signature), bytes))
        return false;

    const auto* header = bytes + sizeof (signature);
    if (bigEndian (header) != 13 || juce::String (reinterpret_cast<const char*> (header + 4), 4) != "IHDR")
        return false;
    const auto width = bigEndian (header + 8), height = bigEndian (header + 12);
    // Each side is limited to 1 << 20 pixels so the size fits an int.
    if (width == 0 || height == 0 || width > 1u << 20 || height > 1u << 20)
        return false;
    pictureSize = { (int) width, (int) height };

    const int bitDepth = header[16], colourType = header[17], interlace = header[20];
    // Colour type 6 is RGBA and 2 is RGB. Any other type leaves channels at 0, which blocks
    // streaming.
    channels = colourType == 6 ? 4 : (colourType == 2 ? 3 : 0);
    bool transparentColour = false;
    forEachChunk (bytes, numBytes,
                  [&transparentColour] (const juce::String& type, const juce::uint8*, size_t)
                  {
                      transparentColour = transparentColour || type == "tRNS";
                      // A tRNS chunk must come before the image data, so the scan stops at the
                      // first IDAT.
                      return type != "IDAT";
                  });
    // Only 8-bit, non-interlaced RGB or RGBA without a transparency chunk streams; every other PNG
    // is decoded whole.
    return bitDepth == 8 && channels != 0 && interlace == 0 && ! transparentColour;
}

juce::Rectangle<int> PngFrameDecoder::frameArea (juce::Rectangle<int> size, int numFrames, bool vertical,
                                                 int index) noexcept
{
    if (size.isEmpty() || numFrames <= 0)
        return {};
    // Integer division drops leftover pixels. A strip 1000 pixels wide holding 3 frames gives
    // 333-pixel frames at x 0, 333 and 666, and its last column is never used. index is not
    // clamped here.
    const int w = vertical ? size.getWidth() : size.getWidth() / numFrames;
    const int h = vertical ? size.getHeight() / numFrames : size.getHeight();
    return vertical ? juce::Rectangle<int> (0, index * h, w, h) : juce::Rectangle<int> (index * w, 0, w, h);
}

std::vector<juce::Image> PngFrameDecoder::decode (int numFrames, bool vertical, const std::vector<int>& wanted,
                                                  int width, int height) const
{
    // Every slot starts as an invalid image, which is what callers get when the request is refused
    // or streaming fails.
    std::vector<juce::Image> frames (wanted.size());
    const auto frameSize = frameArea (pictureSize, numFrames, vertical, 0);
    // Frames are only ever shrunk, never enlarged.
    if (frameSize.isEmpty() || width <= 0 || height <= 0 || width > frameSize.getWidth() ||
        height > frameSize.getHeight())
        return frames;

    std::vector<Target> targets;
    targets.reserve (wanted.size());
    for (const int index : wanted)
        targets.emplace_back (frameArea (pictureSize, numFrames, vertical, juce::jlimit (0, numFrames - 1, index)),
                              width, height, channels != 3);

    const bool decoded = streamable ? inflateRows (targets) : false;
    if (! decoded)
        return streamable ? frames : decodeWhole (targets);

    for (size_t i = 0; i < targets.size(); ++i)
        frames[i] = targets[i].image;
    return frames;
}

bool PngFrameDecoder::isOpaque() const
{
    if (! streamable)
        return false;
    // RGB has no alpha channel, so no pixel scan is needed.
    if (channels == 3)
        return true;
    bool opaque = true;
    const bool read = forEachRow (pictureSize.getWidth(),
                                  [this, &opaque] (int, const juce::uint8* row)
                                  {
                                      // The alpha byte is every fourth byte. Once a pixel is not
                                      // fully opaque, the rest of each row is skipped, but the
                                      // remaining rows are still inflated.
                                      for (int x = 0; x < pictureSize.getWidth() && opaque; ++x)
                                          opaque = row[x * 4 + 3] == 0xff;
                                  });
    // A truncated or malformed stream reports the picture as not opaque.
    return read && opaque;
}

bool PngFrameDecoder::inflateRows (std::vector<Target>& targets) const
{
    int columns = 0; // only the columns up to the right edge of the rightmost frame are unfiltered
    for (const auto& target : targets)
        columns = std::max (columns, target.source.getRight());
    return forEachRow (columns,
                       [this, &targets] (int y, const juce::uint8* row)
                       {
                           for (auto& target : targets)
                               target.take (y, row, channels);
                       });
}

bool PngFrameDecoder::forEachRow (int columns, const std::function<void (int, const juce::uint8*)>& visit) const
{
    const int rowBytes = pictureSize.getWidth() * channels;
    const int usedBytes = columns * channels;

    // The IDAT payloads are copied into one block, which the decompressor reads without owning it.
    auto compressed = compressedPixels (bytes, numBytes);
    juce::MemoryInputStream compressedStream (compressed, false);
    juce::GZIPDecompressorInputStream pixels (&compressedStream, false, juce::GZIPDecompressorInputStream::zlibFormat);

    // Each inflated row is one filter-type byte followed by width * channels bytes; a 100-pixel
    // RGBA picture reads 401 bytes a row. above starts as zeros, which PNG uses as the row above
    // the first.
    std::vector<juce::uint8> row ((size_t) rowBytes + 1), above ((size_t) rowBytes + 1, 0);
    for (int y = 0; y < pictureSize.getHeight(); ++y)
    {
        // The zlib stream may return fewer bytes than asked for, so the read repeats until a whole
        // row is in. A count of zero or less means the data ran out.
        for (int got = 0; got < rowBytes + 1;)
        {
            const int n = pixels.read (row.data() + got, rowBytes + 1 - got);
            if (n <= 0)
                return false;
            got += n;
        }
        if (! unfilter (row[0], row.data() + 1, above.data() + 1, usedBytes, channels))
            return false;
        visit (y, row.data() + 1);
        // The unfiltered row becomes the next row's above. Only its first usedBytes are
        // unfiltered, and those are the only bytes the next row reads.
        std::swap (row, above);
    }
    return true;
}

std::vector<juce::Image> PngFrameDecoder::decodeWhole (const std::vector<Target>& targets) const
{
    std::vector<juce::Image> frames;
    // Empty data gives an invalid picture without calling the loader.
    const auto picture = numBytes > 0 ? juce::ImageFileFormat::loadFrom (bytes, numBytes) : juce::Image();
    for (const auto& target : targets)
    {
        if (! picture.isValid())
        {
            frames.emplace_back();
            continue;
        }
        // Each Target's image supplies only the wanted size; the frame's pixels come from a crop
        // of the whole picture.
        const auto area = picture.getClippedImage (target.source);
        const int w = target.image.getWidth(), h = target.image.getHeight();
        // Same-size frames are copied so they do not share pixels with the whole picture. Other
        // frames are rescaled with high-quality resampling.
        frames.push_back (w == area.getWidth() && h == area.getHeight()
                              ? area.createCopy()
                              : area.rescaled (w, h, juce::Graphics::highResamplingQuality));
    }
    return frames;
}
} // namespace tessaro::gui
