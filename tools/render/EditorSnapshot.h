#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessaro::render
{
/** Opens a plug-in's editor in a window on the display, as a host shows it, and takes a
    picture of what the window shows. The pointer passes through that window, so the picture
    is the editor as it opens, at rest, wherever the pointer rests. */
struct EditorSnapshot
{
    /** The window's pixels once it is painted and they stay the same over a turn of the message loop, or an
        error (no display, no editor, nothing settled before `deadlineMs`). */
    static juce::Result capture (juce::AudioPluginInstance& plugin, juce::Image& picture, int deadlineMs = 60000);

    /** capture, written as a PNG file. */
    static juce::Result writePng (juce::AudioPluginInstance& plugin, const juce::File& file);
};
} // namespace tessaro::render
