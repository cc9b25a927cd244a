/*
 * Pitch-shifts audio block by block: processImpl copies each stretch of input into the scratch
 * buffer sized by prepareToPlay, runs one vocoder per channel over it in place, and copies the
 * result out. Until prepareToPlay sizes scratch, processImpl returns without writing. reset
 * restarts both vocoders.
 */
#include "dsp/pitch/PitchShifterProcessor_V2.h"

#include <algorithm>

namespace QEL
{
PitchShifterProcessor_V2::PitchShifterProcessor_V2 (PageArena* memory)
    : leftShifter (makeInArena<juce::SmbPitchShift> (memory)), rightShifter (makeInArena<juce::SmbPitchShift> (memory))
{
}

PitchShifterProcessor_V2::~PitchShifterProcessor_V2() = default;

void PitchShifterProcessor_V2::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    juce::QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);
    // At least one sample, so the chunk loop in processImpl always advances.
    scratch.setSize (2, std::max (newSamplesPerBlock, 1));
}

void PitchShifterProcessor_V2::reset()
{
    juce::QELProcessorBase::reset();
    leftShifter->restart();
    rightShifter->restart();
}

void PitchShifterProcessor_V2::processImpl (const float* const* in, float* const* out, int numSamples,
                                            int numInputChannels, int numOutputChannels)
{
    const int chunkSize = scratch.getNumSamples();
    // Scratch not yet sized: out is left untouched.
    if (chunkSize == 0)
        return;

    // Read once per call, so a change from another thread takes effect at the next block.
    const float factor = pitchFactor.load (std::memory_order_relaxed);
    const auto rate = (float) sampleRate;
    const bool stereo = numOutputChannels == 2;
    // With one input channel, the right vocoder shifts in[0] as well.
    const float* rightSource = stereo && numInputChannels >= 2 ? in[1] : in[0];
    auto* left = scratch.getWritePointer (0);
    auto* right = scratch.getWritePointer (1);

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        // For 1000 samples and a 512-sample scratch, the chunks are 512, then 488.
        const int n = std::min (chunkSize, numSamples - start);
        std::copy (in[0] + start, in[0] + start + n, left);
        std::copy (rightSource + start, rightSource + start + n, right);

        leftShifter->smbPitchShift (factor, n, juce::SmbPitchShift::frameSize, juce::SmbPitchShift::oversampling, rate,
                                    left, left);
        rightShifter->smbPitchShift (factor, n, juce::SmbPitchShift::frameSize, juce::SmbPitchShift::oversampling, rate,
                                     right, right);

        std::copy (left, left + n, out[0] + start);
        if (stereo)
            std::copy (right, right + n, out[1] + start);
    }
}
} // namespace QEL
