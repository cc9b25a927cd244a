/*
 * Cuts a signal's low and high ends with a high-pass and then a low-pass state-variable filter,
 * both run in place on the output buffer. The setters store cut-offs in atomics and raise a flag.
 * Each block first applies any pending cut-offs. It then runs either one fused loop over both
 * filters, when both are steadily on, or each filter's own block path. With a snap grid set,
 * blocks are cut into pieces ending at grid points, where the filter states snap to zero, so the
 * output does not depend on where host blocks end.
 */
#include "dsp/filters/SVCutFilterProcessor.h"

#include <algorithm>

namespace QEL
{
namespace
{
    /** Keeps a cut-off inside the band the filter can represent: above 0 Hz and at most 0.49 times the rate.
        Closer to the Nyquist frequency the prewarped gain grows without bound (tan (0.4999 pi) is about 3200),
        and in single precision the filter's rounding then keeps a silent input ringing for ever. */
    template <typename SampleType> SampleType representableCutoff (float hz, double rate) noexcept
    {
        // Example: at 48000 Hz a request of 30000 Hz becomes 23520 Hz, and 0 Hz becomes 0.001 Hz.
        return (SampleType) juce::jlimit (1.0e-3, 0.49 * rate, (double) hz);
    }
} // namespace

template <typename SampleType> SVCutFilterProcessor<SampleType>::SVCutFilterProcessor()
{
    using Type = juce::dsp::StateVariableTPTFilterType;
    highPass.filter.setType (Type::highpass);
    lowPass.filter.setType (Type::lowpass);
    // The cut-offs are applied with the wrappers' rates as they stand before prepare; prepare
    // applies them again with the real rate.
    applyCutoffs();
    highPass.setBypassSmooth (false);
    lowPass.setBypassSmooth (false);
}

template <typename SampleType> SVCutFilterProcessor<SampleType>::~SVCutFilterProcessor() = default;

template <typename SampleType> void SVCutFilterProcessor<SampleType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    juce::QELProcessorBase::prepare (spec);
    highPass.prepare (spec);
    lowPass.prepare (spec);
    // The flag is cleared and the cut-offs are applied here, so they use the new rate at once
    // rather than at the next block.
    cutoffsChanged.store (false);
    applyCutoffs();
}

template <typename SampleType> void SVCutFilterProcessor<SampleType>::reset()
{
    juce::QELProcessorBase::reset();
    highPass.reset();
    lowPass.reset();
    // The grid restarts with the filters, so its snap points count from this reset.
    snapGrid.reset();
}

template <typename SampleType> void SVCutFilterProcessor<SampleType>::snapOnGrid (int samples) noexcept
{
    snapGrid.every = samples;
    // Without a grid each filter snaps its states after every block; with one, only the grid
    // points snap them.
    highPass.snapsAfterBlock = lowPass.snapsAfterBlock = samples <= 0;
}

// The dry path does nothing; all filtering writes to out in processImpl.
template <typename SampleType>
void SVCutFilterProcessor<SampleType>::processDryImpl (const float* const*, float* const*, int, int, int)
{
}

template <typename SampleType>
void SVCutFilterProcessor<SampleType>::processImpl (const float* const* in, float* const* out, int numSamples,
                                                    int numInputChannels, int numOutputChannels)
{
    // exchange clears the flag as it reads it, so each change is applied once, here on the audio
    // thread.
    applyPendingCutoffs();
    // The filters read and write out, so out must already hold the signal.
    juce::ignoreUnused (in);

    if (snapGrid.every > 0)
    {
        processPieces (out, numSamples, numInputChannels, numOutputChannels);
        return;
    }

    if (bothSteadilyOn (numSamples, numInputChannels, numOutputChannels))
    {
        // What the two block entries below would do, in one loop.
        const int channels = std::min ({ numOutputChannels, 2, highPass.filter.getNumChannels() });
        highPass.filter.processBlockThen (lowPass.filter, out, channels, numSamples);
        // The fused loop leaves out the per-block snap the wrappers would do, so both filters snap
        // here.
        highPass.filter.snapToZero();
        lowPass.filter.snapToZero();
        return;
    }

    // The high-pass runs first, and the low-pass filters its output.
    highPass.process (out, out, numSamples, numInputChannels, numOutputChannels);
    lowPass.process (out, out, numSamples, numInputChannels, numOutputChannels);
}

// Pieces that end where the states snap, or where the block ends.
template <typename SampleType>
void SVCutFilterProcessor<SampleType>::processPieces (float* const* out, int numSamples, int numInputChannels,
                                                      int numOutputChannels)
{
    const int channels = std::min (numOutputChannels, 2);

    for (int start = 0; start < numSamples;)
    {
        const int length = snapGrid.piece (numSamples - start);
        // A mono block leaves the second pointer null; channels tells the filters how many to use.
        float* piece[2] = { out[0] + start, channels > 1 ? out[1] + start : nullptr };

        if (bothSteadilyOn (length, numInputChannels, numOutputChannels))
        {
            highPass.filter.processBlockThen (lowPass.filter, piece,
                                              std::min (channels, highPass.filter.getNumChannels()), length);
        }
        else
        {
            // A switch's crossfade is laid over each block it runs in: one sample at a time, it is the same
            // wherever the blocks end.
            for (int t = 0; t < length; ++t)
            {
                float* sample[2] = { piece[0] + t, channels > 1 ? piece[1] + t : nullptr };
                // One-sample calls let a bypass crossfade run identically however the pieces are
                // cut.
                highPass.process (sample, sample, 1, numInputChannels, channels);
                lowPass.process (sample, sample, 1, numInputChannels, channels);
            }
        }

        // The states snap only when a piece ends on a grid point, never merely where a host block
        // ends.
        if (snapGrid.passed (length))
        {
            highPass.filter.snapToZero();
            lowPass.filter.snapToZero();
        }
        start += length;
    }
}

template <typename SampleType>
bool SVCutFilterProcessor<SampleType>::bothSteadilyOn (int numSamples, int numInputChannels,
                                                       int numOutputChannels) const noexcept
{
    // The fused loop needs both filters steadily on and prepared for the same number of channels.
    return highPass.isSteadyOnFor (numSamples, numInputChannels, numOutputChannels) &&
           lowPass.isSteadyOnFor (numSamples, numInputChannels, numOutputChannels) &&
           highPass.filter.getNumChannels() == lowPass.filter.getNumChannels();
}

template <typename SampleType> void SVCutFilterProcessor<SampleType>::setHighPassCutoff (float hz)
{
    highPassCutoff.store (hz);
    cutoffsChanged.store (true);
    // The high-pass is passed true only above minCutoff, and the low-pass below only under
    // maxCutoff.
    highPass.setBypassSmooth (hz > minCutoff);
}

template <typename SampleType> void SVCutFilterProcessor<SampleType>::setLowPassCutoff (float hz)
{
    lowPassCutoff.store (hz);
    cutoffsChanged.store (true);
    lowPass.setBypassSmooth (hz < maxCutoff);
}

template <typename SampleType> void SVCutFilterProcessor<SampleType>::applyPendingCutoffs()
{
    if (cutoffsChanged.exchange (false))
        applyCutoffs();
}

template <typename SampleType> void SVCutFilterProcessor<SampleType>::applyCutoffs()
{
    // Each cut-off is clamped to the band its filter's rate can represent before it reaches the
    // filter.
    highPass.filter.setCutoffFrequency (representableCutoff<SampleType> (highPassCutoff.load(), highPass.sampleRate));
    lowPass.filter.setCutoffFrequency (representableCutoff<SampleType> (lowPassCutoff.load(), lowPass.sampleRate));
}

// The members are defined in this file, so only these two sample types can be used.
template class SVCutFilterProcessor<float>;
template class SVCutFilterProcessor<double>;
} // namespace QEL
