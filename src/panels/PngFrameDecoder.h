#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tessaro::gui
{
/** Decodes chosen frames of an encoded PNG picture (equal frames side by side or stacked) straight
    to the size they are drawn at, reading the picture one row at a time: the whole decoded picture
    never exists, only one row of it and the frames asked for. Streams 8-bit RGB and RGBA pictures
    that are not interlaced; any other PNG is decoded whole by JUCE and then scaled. Frames are
    shrunk by averaging the source pixels each one covers; a frame asked at its own size is the
    same, bit for bit, as JUCE's decoding of it. */
class PngFrameDecoder
{
public:
    /** The encoded picture (not copied: it must outlive the decoder). */
    PngFrameDecoder (const void* data, size_t size);

    /** The picture's size from its header; empty when the data is not a PNG. */
    juce::Rectangle<int> getPictureSize() const noexcept { return pictureSize; }

    /** True when the picture can be read row by row. */
    bool canStream() const noexcept { return streamable; }

    /** Frames `wanted` (indices below numFrames) at width x height pixels each, no larger than a
        frame of the picture; in the order asked. Invalid images when the data does not decode. */
    std::vector<juce::Image> decode (int numFrames, bool vertical, const std::vector<int>& wanted, int width,
                                     int height) const;

    /** True when the picture streams and none of its pixels lets anything through. */
    bool isOpaque() const;

    /** The area of frame `index` in a picture of `pictureSize` holding `numFrames` frames. */
    static juce::Rectangle<int> frameArea (juce::Rectangle<int> pictureSize, int numFrames, bool vertical,
                                           int index) noexcept;

private:
    struct Target;

    bool readHeader();
    bool inflateRows (std::vector<Target>& targets) const;
    /** Calls visit (y, pixels) for each row in turn, unfiltered over its first `columns` pixels. */
    bool forEachRow (int columns, const std::function<void (int, const juce::uint8*)>& visit) const;
    std::vector<juce::Image> decodeWhole (const std::vector<Target>& targets) const;

    const juce::uint8* bytes;
    size_t numBytes;
    juce::Rectangle<int> pictureSize;
    int channels = 0;
    bool streamable = false;
};
} // namespace tessaro::gui
