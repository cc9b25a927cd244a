/*
 * Draws one frame of a film-strip picture and steps through frames on a timer while playing.
 * Frames come from shared ScaledFrames sets made at the drawn size. The component counts itself as
 * a player of its set only while the timer runs. In that case paint asks the set for every frame.
 * Otherwise paint keeps just the frame shown.
 */
#include "panels/AnimatedStripComponent.h"

#include "panels/PngFrameDecoder.h"

namespace tessaro::gui
{
AnimatedStripComponent::AnimatedStripComponent (const juce::Image& image, int frames, Orientation stripOrientation,
                                                int fps)
    : AnimatedStripComponent (ScaledFrames::held (image), frames, stripOrientation, fps)
{
}

AnimatedStripComponent::AnimatedStripComponent (const ScaledFrames::Picture& picture, int frames,
                                                Orientation stripOrientation, int fps)
    : strip (picture), numFrames (frames), framesPerSecond (fps), orientation (stripOrientation)
{
    // The area of frame 0 gives the size of every frame, computed once from the picture's size.
    const auto frame =
        PngFrameDecoder::frameArea (ScaledFrames::sizeOf (strip), numFrames, orientation == Orientation::vertical, 0);
    frameWidth = frame.getWidth();
    frameHeight = frame.getHeight();
    setOpaque (false);
}

AnimatedStripComponent::~AnimatedStripComponent()
{
    stopTimer();
    // Passing null as a non-player removes this component from the player count of its set before
    // it goes.
    holdFrames (nullptr, false);
}

void AnimatedStripComponent::setPlaying (bool shouldPlay)
{
    playing = shouldPlay;
    // With a rate of zero or less, or fewer than two frames, nothing steps, so the timer stays
    // off. At 24 fps the interval is 1000 / 24 = 41 ms.
    if (! playing || framesPerSecond <= 0 || numFrames < 2)
        stopTimer();
    else if (! isTimerRunning()) // a running timer keeps its beat
        startTimer (1000 / framesPerSecond);
    // Re-holding the same set updates the player count to match whether the timer now runs.
    holdFrames (scaledFrames, isTicking());
}

void AnimatedStripComponent::holdFrames (std::shared_ptr<ScaledFrames> set, bool asPlayer)
{
    // The old set loses this player before it is replaced, which keeps the count balanced even
    // when the same set is passed back in.
    if (isPlayer && scaledFrames != nullptr)
        scaledFrames->removePlayer();
    scaledFrames = std::move (set);
    isPlayer = asPlayer && scaledFrames != nullptr;
    if (isPlayer)
        scaledFrames->addPlayer();
}

void AnimatedStripComponent::setCurrentFrame (int frame)
{
    currentFrame = frame;
    repaint();
}

void AnimatedStripComponent::paint (juce::Graphics& g)
{
    const auto made = ScaledFrames::madeSizeFor (g, getFrameSize(), getLocalBounds());
    if (made.isEmpty())
        return;

    // A different drawn size fetches the set for that size, for example after a resize or a scale
    // change.
    if (scaledFrames == nullptr || scaledFrames->getFrameSize() != made)
        holdFrames (ScaledFrames::get (strip, numFrames, orientation == Orientation::vertical, made.getWidth(),
                                       made.getHeight()),
                    isTicking());

    // Playing: every frame, read in one pass. Stopped: the frame shown, kept here so that the set can
    // let the others go.
    if (isPlayer)
        scaledFrames->makeAll();
    // The cached frame is refreshed only when the index or the drawn size changes.
    if (shownIndex != currentFrame || shownFrame.getBounds() != made)
    {
        shownFrame = scaledFrames->frame (currentFrame);
        shownIndex = currentFrame;
    }
    ScaledFrames::drawFrame (g, shownFrame, getLocalBounds());
}

void AnimatedStripComponent::step()
{
    if (! playing || numFrames < 2)
        return;

    currentFrame += direction == 0 ? 1 : -1;
    if (currentFrame < 0 || currentFrame >= numFrames)
    {
        // Forwards through 10 frames, stepping past frame 9 gives 10. Looping goes to 0; otherwise
        // the strip stays at 9 and stops.
        const int first = direction == 0 ? 0 : numFrames - 1;
        const int last = direction == 0 ? numFrames - 1 : 0;
        if (looping)
            currentFrame = first;
        else
        {
            currentFrame = last;
            // Playback stops before onFinished is called, so the callback may start it again.
            setPlaying (false);
            if (onFinished)
                onFinished();
        }
    }
    repaint();
}
} // namespace tessaro::gui
