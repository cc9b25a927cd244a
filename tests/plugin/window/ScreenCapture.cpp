/*
 * Reads a mapped X window's pixels back from the server over a separate display connection that
 * lasts for the whole process, and converts them into a JUCE RGB image. of() checks that the
 * window is viewable, grabs it as a ZPixmap, and scales each channel from its visual mask to 0–255
 * through channel(). Every failure gives an invalid image.
 */
#include "plugin/window/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace tessaro::test
{
namespace
{
    /** A connection of its own to the display JUCE draws on; closed when the process ends. */
    Display* display()
    {
        static const std::unique_ptr<Display, int (*) (Display*)> connection (XOpenDisplay (nullptr), XCloseDisplay);
        return connection.get();
    }

    /** One channel of a pixel, by its mask (TrueColor visuals). */
    juce::uint8 channel (unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return 0;
        int shift = 0;
        // The loop ends because mask is nonzero here; shift becomes the position of the mask's
        // lowest set bit.
        while (((mask >> shift) & 1) == 0)
            ++shift;
        const auto value = (pixel & mask) >> shift;
        const auto top = mask >> shift;
        // Rounds the channel to 0–255; for example, mask 0xf800 gives shift 11 and top 31, so
        // value 16 becomes (4080 + 15) / 31 = 132.
        return (juce::uint8) ((value * 255 + top / 2) / top);
    }
} // namespace

juce::Image ScreenCapture::of (juce::ComponentPeer& peer)
{
    auto* d = display();
    if (d == nullptr)
        return {};
    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    XWindowAttributes attributes {};
    // An unmapped window has no contents that XGetImage could read.
    if (XGetWindowAttributes (d, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return {};

    struct ImageDeleter
    {
        void operator() (XImage* image) const { XDestroyImage (image); }
    };
    const std::unique_ptr<XImage, ImageDeleter> shown (
        XGetImage (d, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap));
    if (shown == nullptr)
        return {};

    juce::Image picture (juce::Image::RGB, attributes.width, attributes.height, false, juce::SoftwareImageType());
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const auto pixel = XGetPixel (shown.get(), x, y);
            picture.setPixelAt (x, y,
                                juce::Colour (channel (pixel, shown->red_mask), channel (pixel, shown->green_mask),
                                              channel (pixel, shown->blue_mask)));
        }
    return picture;
}
} // namespace tessaro::test
