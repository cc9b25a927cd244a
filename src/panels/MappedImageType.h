#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessaro::gui
{
/** Pictures whose pixels live in a mapping of their own instead of the C library's heap: when the last image of
    one goes, its pages go back to the system at once, without waiting on or trimming the process's heap (which a
    plug-in shares with its host). For the large pictures the face makes and lets go of while it runs: the frames of
    its strips, its backgrounds and panels at the drawn size.

    Drawn into and read like JUCE's software images; a copy, a rescaled image or a subsection of one of these stays
    of this type. Each picture maps whole pages: not for many tiny ones. */
class MappedImageType : public juce::ImageType
{
public:
    /** Pixel data mapped for this picture; zeroed, as every new mapping is. */
    juce::ImagePixelData::Ptr create (juce::Image::PixelFormat format, int width, int height,
                                      bool shouldClearImage) const override;
    /** Set apart from JUCE's own types. */
    int getTypeID() const override;
};
} // namespace tessaro::gui
