#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace QEL
{
/** The processor's parameter state: JUCE's AudioProcessorValueTreeState without its periodic flush.

    JUCE's parameter state starts a timer in its constructor that writes the parameters' values into its tree every
    50-500 ms on the message thread, while a host builds, restores and saves the processor on a thread of its own;
    it also wakes that thread for as long as the instance lives. This one stops the timer before it ever ticks. The
    tree takes the values whenever it is copied (copyState flushes them under the state's own lock) and whenever it
    is replaced; nothing reads values from the live tree in between. */
class ParameterState : public juce::AudioProcessorValueTreeState
{
public:
    /** The older two-argument form: parameters are added later, then the tree is given its type. */
    ParameterState (juce::AudioProcessor& processor, juce::UndoManager* undoManager);

private:
    /** Only reached when the constructing thread stalled for the timer's first 100 ms: stops it, flushes nothing. */
    void timerCallback() override;

    void stopFlushTimer();

    JUCE_DECLARE_NON_COPYABLE (ParameterState)
};
} // namespace QEL
