/*
 * Produces a held random drift. generateSample counts the hold down and, once the count is spent,
 * draws a new target that the glide moves to. skip advances the same state without output, and
 * restart replays the seeded draws from 0.
 */
#include "dsp/multiplier/SampleAndHoldProcessor.h"

#include <algorithm>
#include <cmath>

namespace QEL
{
SampleAndHoldProcessor::SampleAndHoldProcessor (juce::int64 initialSeed) : random (initialSeed), seed (initialSeed) {}

void SampleAndHoldProcessor::setSeed (juce::int64 newSeed)
{
    seed = newSeed;
    random.setSeed (newSeed);
}

void SampleAndHoldProcessor::restart() noexcept
{
    random.setSeed (seed);
    samplesUntilNext = holdSamples;
    lastValue = 0.0f;
    glide.setCurrentAndTargetValue (0.0f);
}

void SampleAndHoldProcessor::setHoldTime (float milliseconds)
{
    if (milliseconds == holdTimeMs)
        return;

    holdTimeMs = milliseconds;
    // Changing the hold also restarts the count: 500 ms at 48000 Hz gives 24000 samples.
    holdSamples = samplesUntilNext = (float) (milliseconds * sampleRate / 1000.0);
}

void SampleAndHoldProcessor::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    holdSamples = samplesUntilNext = (float) (holdTimeMs * newSampleRate / 1000.0);
    // The glide takes floor(rate * 0.0005) samples, which is 22 at 44100 Hz.
    glide.reset ((int) std::floor (newSampleRate * 0.0005));
}

void SampleAndHoldProcessor::drawNext()
{
    const double u = random.nextFloat();
    // Maps u in [0, 1) to [-0.125, 0.125), so u = 0.5 draws 0.
    glide.setTargetValue ((float) (u * 0.25 - 0.125));
    samplesUntilNext = holdSamples;
}

float SampleAndHoldProcessor::generateSample()
{
    if (samplesUntilNext > 0.0f)
        samplesUntilNext -= 1.0f;
    else
        drawNext();

    lastValue = glide.getNextValue();
    return lastValue;
}

// The count goes down by whole samples, so subtracting a run of them at once lands on the same float;
// the glide moves sample by sample only while it runs.
void SampleAndHoldProcessor::skipThroughChanges (int numSamples)
{
    while (numSamples > 0)
    {
        int steps = 1;
        if (samplesUntilNext > 0.0f)
        {
            // ceil lands the count where that many single decrements would: 2.5 takes 3 steps to
            // reach -0.5, and the next step draws.
            steps = (int) std::min ((double) numSamples, std::ceil ((double) samplesUntilNext));
            samplesUntilNext -= (float) steps;
        }
        else
        {
            drawNext();
        }

        for (int i = 0; i < steps && glide.isSmoothing(); ++i)
            glide.getNextValue();
        lastValue = glide.isSmoothing() ? glide.getCurrentValue() : glide.getTargetValue();
        numSamples -= steps;
    }
}
} // namespace QEL
