#include "panels/MappedImageType.h"

#include "core/PageMemory.h"
#include "panels/ScaledFrames.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using QEL::PageMemory;
using tessaro::gui::MappedImageType;
using tessaro::gui::ScaledFrames;

namespace
{
/** Where an image's pixels lie. */
struct PixelRange
{
    const void* begin = nullptr;
    std::size_t bytes = 0;
};

PixelRange pixelsOf (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return { data.data, (std::size_t) data.lineStride * (std::size_t) data.height };
}

/** A picture with edges, curves and translucency, drawn the same way into any image. */
void paintPicture (juce::Image& image)
{
    juce::Graphics g (image);
    g.setGradientFill (
        juce::ColourGradient (juce::Colours::orange, 0.0f, 0.0f, juce::Colours::navy, 63.0f, 47.0f, false));
    g.fillRect (4, 2, 50, 40);
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.fillEllipse (10.5f, 8.25f, 30.0f, 21.5f);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/*  A 120 x 40 strip of three 40 x 40 frames (red, green, blue), PNG-encoded, alive as long as the process as an
    embedded picture is. */
const juce::MemoryBlock& encodedStrip()
{
    static const juce::MemoryBlock png = []
    {
        juce::Image strip (juce::Image::ARGB, 120, 40, true, juce::SoftwareImageType());
        const juce::Colour colours[] = { juce::Colours::red, juce::Colours::lime, juce::Colours::blue };
        for (int i = 0; i < 3; ++i)
            strip.clear ({ i * 40, 0, 40, 40 }, colours[i]);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (strip, out);
        return out.getMemoryBlock();
    }();
    return png;
}
} // namespace

// Drawn into, copied, rescaled and cut, a mapped picture gives the pixels a software one gives, and what is made from
// it stays mapped. (An RGB picture rescaled blends its edges with what the new image held: zeros for a mapped one,
// whatever the heap held for a software one, so only the ARGB ones are compared there.)
TEST (MappedImageType, DrawsCopiesAndRescalesLikeASoftwareImage)
{
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        SCOPED_TRACE (format);
        juce::Image mapped (format, 64, 48, true, MappedImageType());
        juce::Image software (format, 64, 48, true, juce::SoftwareImageType());
        paintPicture (mapped);
        paintPicture (software);
        EXPECT_TRUE (samePixels (mapped, software));

        const auto mappedTypeId = MappedImageType().getTypeID();
        const juce::Image made[] = { mapped.createCopy(), mapped.rescaled (23, 17),
                                     mapped.getClippedImage ({ 5, 6, 30, 20 }).createCopy() };
        const juce::Image expected[] = { software.createCopy(), software.rescaled (23, 17),
                                         software.getClippedImage ({ 5, 6, 30, 20 }).createCopy() };
        for (int i = 0; i < 3; ++i)
        {
            if (i != 1 || format == juce::Image::ARGB)
                EXPECT_TRUE (samePixels (made[i], expected[i])) << i;
            EXPECT_EQ (made[i].getPixelData()->createType()->getTypeID(), mappedTypeId) << i;
        }
    }
}

// A mapped picture's pixels are unmapped when its last image goes (not before): they go back to the system at
// once, without the C library's heap.
TEST (MappedImageType, PixelsAreUnmappedWithTheLastImage)
{
    auto image = std::make_unique<juce::Image> (juce::Image::ARGB, 30, 20, true, MappedImageType());
    image->clear (image->getBounds(), juce::Colours::red);
    const auto pixels = pixelsOf (*image);
    ASSERT_TRUE (PageMemory::isAnyMapped (pixels.begin, pixels.bytes));

    auto shared = std::make_unique<juce::Image> (*image);
    image.reset();
    EXPECT_TRUE (PageMemory::isAnyMapped (pixels.begin, pixels.bytes)) << "another image still holds them";
    EXPECT_EQ (shared->getPixelAt (3, 3), juce::Colours::red);

    shared.reset();
    EXPECT_FALSE (PageMemory::isAnyMapped (pixels.begin, pixels.bytes));
}

// The frames a set makes, read from an encoded picture (at its own size and shrunk) or from a held one (copied and
// rescaled), live in mappings of their own: once the set lets them go after the last player stopped, their pixels
// are unmapped.
TEST (ScaledFramesMemory, FramesLetGoAreUnmapped)
{
    const auto& png = encodedStrip();
    juce::Image held (juce::Image::ARGB, 60, 20, true, juce::SoftwareImageType());
    held.clear (held.getBounds(), juce::Colours::yellow);

    std::vector<std::shared_ptr<ScaledFrames>> sets {
        ScaledFrames::get (ScaledFrames::embedded (png.getData(), (int) png.getSize()), 3, false, 40, 40),
        ScaledFrames::get (ScaledFrames::embedded (png.getData(), (int) png.getSize()), 3, false, 25, 25),
        ScaledFrames::get (held, 3, false, 20, 20),
        ScaledFrames::get (held, 3, false, 12, 12),
    };
    std::vector<PixelRange> frames;
    for (auto& set : sets)
    {
        set->addPlayer();
        set->makeAll();
        ASSERT_EQ (set->getNumFramesMade(), 3);
        for (int i = 0; i < 3; ++i)
        {
            frames.push_back (pixelsOf (set->frame (i)));
            EXPECT_TRUE (PageMemory::isAnyMapped (frames.back().begin, frames.back().bytes));
        }
    }
    EXPECT_EQ (sets[0]->frame (1).getPixelAt (20, 20), juce::Colours::lime);

    for (auto& set : sets)
        set->removePlayer();
    EXPECT_TRUE (test_support::waitUntil (
        [&] {
            return std::all_of (sets.begin(), sets.end(),
                                [] (const auto& set) { return set->getNumFramesMade() == 0; });
        },
        "the frames to be let go after the last player stopped"));
    for (const auto& frame : frames)
        EXPECT_FALSE (PageMemory::isAnyMapped (frame.begin, frame.bytes));
}
