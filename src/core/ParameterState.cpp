#include "core/ParameterState.h"

namespace QEL
{
ParameterState::ParameterState (juce::AudioProcessor& processor, juce::UndoManager* undoManager)
    : juce::AudioProcessorValueTreeState (processor, undoManager)
{
    stopFlushTimer();
}

void ParameterState::timerCallback()
{
    stopFlushTimer();
}

// The timer is a private base of JUCE's class; the explicit conversion reaches it all the same.
void ParameterState::stopFlushTimer()
{
    ((juce::Timer&) *this).stopTimer();
}
} // namespace QEL
