/*
 * Gives JUCE images pixel storage in a mapping from QEL::PageMemory instead of the heap.
 * MappedImageType::create builds a MappedPixelData, which lays out rows as JUCE's software images
 * do, maps the rounded-up byte count and unmaps it in its destructor once the last reference to
 * the data goes. Drawing goes through JUCE's software renderer on an Image wrapping this same
 * data, and bitmap access hands out pointers straight into the mapping. Clones and createType keep
 * derived images of this type.
 */
#include "panels/MappedImageType.h"

#include "core/PageMemory.h"

#include <cstring>
#include <new>

namespace tessaro::gui
{
namespace
{
    /** Pixels laid out as JUCE's software images lay them out, in a mapping unmapped with the last image. */
    class MappedPixelData : public juce::ImagePixelData
    {
    public:
        // Rows are padded to a multiple of 4 bytes: RGB at width 5 gives pixelStride 3 and
        // lineStride (15 + 3) & ~3 = 16. A width or height of 0 is sized as 1.
        MappedPixelData (juce::Image::PixelFormat format, int w, int h)
            : ImagePixelData (format, w, h),
              pixelStride (format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1)),
              lineStride ((pixelStride * juce::jmax (1, w) + 3) & ~3),
              bytes (QEL::PageMemory::roundUp ((std::size_t) lineStride * (std::size_t) juce::jmax (1, h))),
              pixels (static_cast<juce::uint8*> (QEL::PageMemory::map (bytes)))
        {
            // Throwing here means no object ever holds a null mapping, so the destructor never
            // unmaps null.
            if (pixels == nullptr)
                throw std::bad_alloc();
        }

        ~MappedPixelData() override { QEL::PageMemory::unmap (pixels, bytes); }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            // Listeners hear of the change before drawing starts.
            sendDataChangeMessage();
            return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
        }

        void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                   juce::Image::BitmapData::ReadWriteMode mode) override
        {
            // ARGB at width 10 gives lineStride 40, so (x 2, y 3) starts at 2 * 4 + 3 * 40 = 128
            // bytes in.
            const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
            bitmap.data = pixels + offset;
            bitmap.size = (size_t) (height * lineStride) - offset;
            bitmap.pixelFormat = pixelFormat;
            bitmap.lineStride = lineStride;
            bitmap.pixelStride = pixelStride;

            // Read-only access sends no change message.
            if (mode != juce::Image::BitmapData::readOnly)
                sendDataChangeMessage();
        }

        juce::ImagePixelData::Ptr clone() override
        {
            auto* copy = new MappedPixelData (pixelFormat, width, height);
            std::memcpy (copy->pixels, pixels, (size_t) lineStride * (size_t) height);
            // Turning the new object into a reference-counted Ptr hands ownership to it.
            return *copy;
        }

        std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<MappedImageType>(); }

    private:
        const int pixelStride, lineStride;
        const std::size_t bytes;
        juce::uint8* const pixels;
    };
} // namespace

juce::ImagePixelData::Ptr MappedImageType::create (juce::Image::PixelFormat format, int width, int height, bool) const
{
    // The clear flag is not read; a fresh mapping is taken as already zeroed.
    return *new MappedPixelData (format, width, height);
}

int MappedImageType::getTypeID() const
{
    // Not JUCE's native (1), software (2) or OpenGL (3) images.
    return 0x54657373;
}
} // namespace tessaro::gui
