#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace QEL
{
/** Turns the embedded BinaryData blocks into what the drawing code uses. */
struct EmbeddedResources
{
    /** A new typeface made from a TrueType block, or nullptr for an empty block. */
    static juce::Typeface::Ptr typeface (const char* data, int size);

    /** A new image decoded whole from a PNG block, cached nowhere: it lives as long as its holders.
        The face reads its pictures at the drawn size instead (ScaledFrames::embedded). */
    static juce::Image image (const char* data, int size);

    /** A new drawable parsed from an SVG block, or nullptr when it does not parse. */
    static std::unique_ptr<juce::Drawable> drawable (const char* data, int size);

    /** Montserrat Regular, the face's text font: one typeface shared by every editor of the process. */
    static juce::Typeface::Ptr montserratRegular();

    /** Montserrat Bold, shared as the regular one. */
    static juce::Typeface::Ptr montserratBold();
};
} // namespace QEL
