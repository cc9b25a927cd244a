#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tessaro::gui
{
/** The frames of a picture (equal areas side by side or stacked; one frame for a still) made at the
    pixel size they are drawn at, so that painting them is a plain copy instead of a rescale on every
    repaint. One set exists per picture, framing and size, shared by every component that draws it
    while any of them holds it. An embedded PNG is read row by row straight into the frames asked
    for (PngFrameDecoder): the whole decoded picture never exists. A set makes the frames it is asked
    for; while something plays through it, it makes them all at once, and a short while after the
    last player stops it lets them go (a component keeps the frame it shows). Message thread only. */
class ScaledFrames : private juce::Timer
{
public:
    /** A picture the set can read whenever it needs frames of it. */
    struct Picture
    {
        /** The same for every request of the same picture (for an embedded one, its data). */
        const void* identity = nullptr;
        /** The whole picture, decoded or shared with whoever else holds it (when not encoded). */
        std::function<juce::Image()> load;
        /** The encoded picture, read only for the frames asked for. */
        const void* encoded = nullptr;
        /** Bytes of the encoded picture. */
        size_t encodedSize = 0;
    };

    /** A picture that is already decoded and held by the caller. */
    static Picture held (const juce::Image& image);
    /** An encoded picture that lives as long as the process (a BinaryData block). */
    static Picture embedded (const void* data, int size);
    /** The pixel size of the whole picture (from its header when encoded). */
    static juce::Rectangle<int> sizeOf (const Picture& picture);

    /** The shared set for these frames of the picture at width x height pixels. */
    static std::shared_ptr<ScaledFrames> get (const Picture& picture, int numFrames, bool vertical, int width,
                                              int height);
    /** The same for a picture held by the caller. */
    static std::shared_ptr<ScaledFrames> get (const juce::Image& source, int numFrames, bool vertical, int width,
                                              int height);

    /** The pixel size the frames of a picture whose frames are `frameSize` are made at to fill
        `destination` in g: the device size, but never larger than the frame itself. */
    static juce::Rectangle<int> madeSizeFor (const juce::Graphics& g, juce::Rectangle<int> frameSize,
                                             juce::Rectangle<int> destination);

    /** Draws `frame` (made at madeSizeFor) stretched over `destination`: pixel for pixel when it is
        the device size, else enlarged. */
    static void drawFrame (juce::Graphics& g, const juce::Image& frame, juce::Rectangle<int> destination);

    /** Draws frame `index` of source stretched over `destination` (in g's coordinates), from the
        shared set held in `cache` (replaced when the drawn size changed). */
    static void draw (juce::Graphics& g, std::shared_ptr<ScaledFrames>& cache, const juce::Image& source, int numFrames,
                      bool vertical, int index, juce::Rectangle<int> destination);
    /** The same for a picture read only when needed, whose whole frames are `frameSize` pixels. */
    static void draw (juce::Graphics& g, std::shared_ptr<ScaledFrames>& cache, const Picture& picture,
                      juce::Rectangle<int> frameSize, int numFrames, bool vertical, int index,
                      juce::Rectangle<int> destination);

    /** Frame `index` (clamped to the frames there are) at the set's size; made on first use. */
    juce::Image frame (int index);
    /** Makes every frame still missing, reading the picture once. */
    void makeAll();

    /** One more component plays through the set: it keeps every frame. */
    void addPlayer();
    /** A player stopped: once none is left for `releaseDelayMs`, the frames are let go. */
    void removePlayer();

    /** The pixel size of every frame of the set. */
    juce::Rectangle<int> getFrameSize() const noexcept { return { width, height }; }
    /** How many frames the set holds: for tests and benchmarks. */
    int getNumFramesMade() const noexcept;

    /** Use get(). */
    ScaledFrames (const Picture& picture, int numFrames, bool vertical, int width, int height);
    /** Stops the release timer. */
    ~ScaledFrames() override;

    /** How long the frames stay after the last player stopped (a pointer passing over a panel). */
    static constexpr int releaseDelayMs = 3000;

private:
    void make (const std::vector<int>& indices);
    void timerCallback() override;

    Picture picture;
    int numFrames, width, height;
    bool vertical;
    int players = 0;
    bool unreadable = false; // the picture gave no frame: it is not read again
    std::vector<juce::Image> frames;
};
} // namespace tessaro::gui
