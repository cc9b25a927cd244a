#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaro::test
{
/** What the X display shows of a desktop window, read back from the server. */
struct ScreenCapture
{
    /** The window's pixels as the screen shows them, or an invalid image while the window is not mapped. */
    static juce::Image of (juce::ComponentPeer& peer);
};
} // namespace tessaro::test
