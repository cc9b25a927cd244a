/*
 * Caches the frames of a film-strip picture (frames stacked vertically or side by side) at one
 * pixel size, each frame held in an image with a memory mapping of its own and made on first
 * request. A picture comes either as a held juce::Image or as embedded encoded bytes decoded by
 * PngFrameDecoder. get shares one set per picture identity, frame count, direction and size
 * through a registry of weak pointers. Players are counted: when the last one leaves, a timer
 * drops every frame after releaseDelayMs. draw chooses the set's size from the device pixel scale
 * and copies pixels one to one when the sizes match.
 */
#include "panels/ScaledFrames.h"

#include "panels/MappedImageType.h"
#include "panels/PngFrameDecoder.h"

#include <cstring>
#include <map>
#include <tuple>

namespace tessaro::gui
{
namespace
{
    using Key = std::tuple<const void*, int, bool, int, int>;

    /** Every set in use, by picture, framing and size; an entry outlives its set only until the
        next request for a set. */
    std::map<Key, std::weak_ptr<ScaledFrames>>& registry()
    {
        // Entries are weak, so the registry never keeps a set alive.
        static std::map<Key, std::weak_ptr<ScaledFrames>> sets;
        return sets;
    }

    void forgetExpiredSets()
    {
        auto& sets = registry();
        // erase returns the next iterator, so expired entries are removed in one pass.
        for (auto i = sets.begin(); i != sets.end();)
            i = i->second.expired() ? sets.erase (i) : std::next (i);
    }

    /** A copy of `area` in a mapping of its own. */
    juce::Image mappedCopy (const juce::Image& area)
    {
        // Not cleared, since every row is overwritten. Only pixelStride × width bytes are copied
        // per row, because a clipped area's lines run on through the whole picture and its line
        // stride differs from the copy's.
        juce::Image copy (MappedImageType().create (area.getFormat(), area.getWidth(), area.getHeight(), false));
        const juce::Image::BitmapData from (area, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);
        const auto rowBytes = (size_t) from.pixelStride * (size_t) from.width;
        for (int y = 0; y < from.height; ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), rowBytes);
        return copy;
    }

    /** `area` drawn at width x height into a mapping of its own, as juce::Image::rescaled draws it. */
    juce::Image mappedRescaled (const juce::Image& area, int width, int height)
    {
        // Cleared only when the picture has alpha, so scaled pixels blend onto transparency.
        juce::Image made (MappedImageType().create (area.getFormat(), width, height, area.hasAlphaChannel()));
        juce::Graphics g (made);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The scale factors map the area onto exactly width × height pixels.
        g.drawImageTransformed (area,
                                juce::AffineTransform::scale ((float) width / (float) area.getWidth(),
                                                              (float) height / (float) area.getHeight()),
                                false);
        return made;
    }

    /** Frames of a decoded picture, each copied out (so that none keeps the whole picture) or shrunk, in mappings of
        their own. */
    std::vector<juce::Image> framesOf (const juce::Image& source, int numFrames, bool vertical,
                                       const std::vector<int>& indices, int width, int height)
    {
        std::vector<juce::Image> made;
        for (const int index : indices)
        {
            // A clipped image shares the source's pixels, hence the copy or the rescale.
            const auto area =
                source.getClippedImage (PngFrameDecoder::frameArea (source.getBounds(), numFrames, vertical, index));
            made.push_back (area.getWidth() == width && area.getHeight() == height
                                ? mappedCopy (area)
                                : mappedRescaled (area, width, height));
        }
        return made;
    }
} // namespace

ScaledFrames::ScaledFrames (const Picture& source, int frameCount, bool stacked, int w, int h)
    : picture (source), numFrames (juce::jmax (1, frameCount)), width (w), height (h), vertical (stacked)
{
    frames.resize ((size_t) numFrames);
}

ScaledFrames::~ScaledFrames()
{
    // No release runs after the set is gone.
    stopTimer();
}

ScaledFrames::Picture ScaledFrames::held (const juce::Image& image)
{
    // The identity is the pixel data, so Image handles sharing pixels share a set; the lambda's
    // copy of the handle keeps those pixels alive as long as the Picture.
    return { image.getPixelData(), [image] { return image; } };
}

ScaledFrames::Picture ScaledFrames::embedded (const void* data, int size)
{
    // No load function; null data or a size of 0 or less gives an encoded size of 0.
    return { data, {}, data, data != nullptr && size > 0 ? (size_t) size : 0 };
}

juce::Rectangle<int> ScaledFrames::sizeOf (const Picture& picture)
{
    if (picture.encoded != nullptr)
        return PngFrameDecoder (picture.encoded, picture.encodedSize).getPictureSize();
    // An empty rectangle when the picture has neither encoded bytes nor a load function.
    return picture.load != nullptr ? picture.load().getBounds() : juce::Rectangle<int>();
}

std::shared_ptr<ScaledFrames> ScaledFrames::get (const Picture& picture, int numFrames, bool vertical, int width,
                                                 int height)
{
    const Key key { picture.identity, numFrames, vertical, width, height };
    auto& sets = registry();
    // operator[] inserts an empty weak entry for a new key, and lock on it gives null.
    if (auto existing = sets[key].lock())
        return existing;

    // Expired entries are swept only when a set is created.
    forgetExpiredSets();
    auto made = std::make_shared<ScaledFrames> (picture, numFrames, vertical, width, height);
    sets[key] = made;
    return made;
}

std::shared_ptr<ScaledFrames> ScaledFrames::get (const juce::Image& source, int numFrames, bool vertical, int width,
                                                 int height)
{
    return get (held (source), numFrames, vertical, width, height);
}

void ScaledFrames::make (const std::vector<int>& indices)
{
    // Once a picture has failed, it stays failed for this set.
    if (unreadable)
        return;
    std::vector<juce::Image> made;
    if (picture.encoded != nullptr)
        made =
            PngFrameDecoder (picture.encoded, picture.encodedSize).decode (numFrames, vertical, indices, width, height);
    else if (const auto source = picture.load != nullptr ? picture.load() : juce::Image(); source.isValid())
        made = framesOf (source, numFrames, vertical, indices, width, height);

    // Results are placed by the requested indices, in order.
    for (size_t i = 0; i < made.size(); ++i)
        frames[(size_t) indices[i]] = made[i];
    // A picture that gave no frame is not read again on every repaint.
    unreadable = made.empty() || ! made.front().isValid();
}

juce::Image ScaledFrames::frame (int index)
{
    // The index is limited to the strip: with 10 frames, 12 gives 9 and -1 gives 0.
    const int i = juce::jlimit (0, numFrames - 1, index);
    if (! frames[(size_t) i].isValid())
        make ({ i });
    return frames[(size_t) i];
}

void ScaledFrames::makeAll()
{
    std::vector<int> missing;
    for (int i = 0; i < numFrames; ++i)
        if (! frames[(size_t) i].isValid())
            missing.push_back (i);
    if (! missing.empty())
        make (missing);
}

void ScaledFrames::addPlayer()
{
    ++players;
    // A new player cancels a pending release.
    stopTimer();
}

void ScaledFrames::removePlayer()
{
    // Held at 0 so extra removals never go negative; the last player leaving schedules the
    // release.
    players = juce::jmax (0, players - 1);
    if (players == 0)
        startTimer (releaseDelayMs);
}

void ScaledFrames::timerCallback()
{
    stopTimer();
    // A player that arrived meanwhile keeps the frames.
    if (players != 0)
        return;
    // Each frame is a mapping of its own: letting go of it gives its pages back (but for the one a component
    // still shows).
    for (auto& made : frames)
        made = {};
}

int ScaledFrames::getNumFramesMade() const noexcept
{
    int made = 0;
    for (const auto& f : frames)
        made += f.isValid() ? 1 : 0;
    return made;
}

juce::Rectangle<int> ScaledFrames::madeSizeFor (const juce::Graphics& g, juce::Rectangle<int> frameSize,
                                                juce::Rectangle<int> destination)
{
    // Device pixels, capped at the picture's own frame size, so frames are never made larger than
    // the picture. A 100×80 frame drawn into 60×40 at scale 2 needs 120×80, capped to 100×80.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = juce::roundToInt ((float) destination.getWidth() * scale);
    const int h = juce::roundToInt ((float) destination.getHeight() * scale);
    if (w <= 0 || h <= 0 || frameSize.isEmpty())
        return {};
    return { juce::jmin (w, frameSize.getWidth()), juce::jmin (h, frameSize.getHeight()) };
}

void ScaledFrames::drawFrame (juce::Graphics& g, const juce::Image& frame, juce::Rectangle<int> destination)
{
    if (! frame.isValid() || destination.isEmpty())
        return;

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = juce::roundToInt ((float) destination.getWidth() * scale);
    const int h = juce::roundToInt ((float) destination.getHeight() * scale);
    // In the capped case above, 120 is not 100, so the frame is stretched onto the destination.
    if (w != frame.getWidth() || h != frame.getHeight())
    {
        // Drawn larger than the picture's own frame: enlarged as drawn.
        g.drawImage (frame, destination.toFloat());
        return;
    }

    // In device pixels, the frame lands on whole pixels: a copy, never a resample.
    juce::Graphics::ScopedSaveState state (g);
    // Undoing the scale makes one frame pixel one device pixel; low quality suffices since nothing
    // is resampled, and the position is rounded to whole device pixels.
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageAt (frame, juce::roundToInt ((float) destination.getX() * scale),
                   juce::roundToInt ((float) destination.getY() * scale));
}

void ScaledFrames::draw (juce::Graphics& g, std::shared_ptr<ScaledFrames>& cache, const juce::Image& source,
                         int numFrames, bool vertical, int index, juce::Rectangle<int> destination)
{
    // Frame 0's area gives the size shared by every frame.
    const auto frameSize = PngFrameDecoder::frameArea (source.getBounds(), numFrames, vertical, 0);
    // When the cache already holds this picture, its own Picture is reused rather than a new held
    // one.
    if (cache == nullptr || cache->picture.identity != source.getPixelData())
        draw (g, cache, held (source), frameSize, numFrames, vertical, index, destination);
    else
        draw (g, cache, cache->picture, frameSize, numFrames, vertical, index, destination);
}

void ScaledFrames::draw (juce::Graphics& g, std::shared_ptr<ScaledFrames>& cache, const Picture& picture,
                         juce::Rectangle<int> frameSize, int numFrames, bool vertical, int index,
                         juce::Rectangle<int> destination)
{
    const auto made = madeSizeFor (g, frameSize, destination);
    if (made.isEmpty() || destination.isEmpty())
        return;

    // Any change of picture, framing or needed size swaps the set; the assignment drops this
    // caller's share of the old one.
    if (cache == nullptr || cache->picture.identity != picture.identity || cache->numFrames != numFrames ||
        cache->vertical != vertical || cache->getFrameSize() != made)
        cache = get (picture, numFrames, vertical, made.getWidth(), made.getHeight());

    drawFrame (g, cache->frame (index), destination);
}
} // namespace tessaro::gui
