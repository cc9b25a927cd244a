#include "dsp/eq/QELRevazezaderParallelEqualizerProcessor.h"

namespace juce
{
namespace
{
    constexpr int maxChannels = 2;
    constexpr float mixWeight = 0.33f;

    /** JUCE's legacy high shelf, with the gain bounded below by 1e-15. */
    juce::IIRCoefficients highShelf (double sampleRate, double hz, double q, float gain)
    {
        return juce::IIRCoefficients::makeHighShelf (sampleRate, hz, q, std::max (gain, 1.0e-15f));
    }

    void design (QEL::StereoBiquad& pair, const juce::IIRCoefficients& coefficients)
    {
        pair.setCoefficients (coefficients.coefficients);
    }

    /** Both channels through the shelf in one loop, its state snapped at the end of the block as
        juce::IIRFilter snaps it (when the owner asks for it). */
    void runPair (QEL::StereoBiquad& pair, float* const* out, int numSamples, int numOutputChannels, bool snap)
    {
        pair.process (out, std::min (numOutputChannels, maxChannels), numSamples);
        if (snap)
            pair.snapToZero (numOutputChannels);
    }

    using Lanes = float __attribute__ ((vector_size (16)));

    /** Coefficient k of the focus section in the two lanes of the channels, then the clarity section's. */
    Lanes pairLanes (const QEL::StereoBiquad& focus, const QEL::StereoBiquad& clarity, int k) noexcept
    {
        return Lanes { focus.c[k], focus.c[k], clarity.c[k], clarity.c[k] };
    }

    /** The whole stereo enhancer in one loop: the focus shelf of each channel and the clarity shelf of each
        channel side by side in the four lanes of one vector, each lane with StereoBiquad's float arithmetic in
        its order, then the mix of processImpl. Without a clarity shelf its copy is the input, and the lanes
        that would hold it run on unused. */
    template <bool withClarity>
    void runEnhancerPair (QEL::StereoBiquad& focus, QEL::StereoBiquad& clarity, const float* inLeft,
                          const float* inRight, float* outLeft, float* outRight, int numSamples, bool snap) noexcept
    {
        const Lanes b0 = pairLanes (focus, clarity, 0), b1 = pairLanes (focus, clarity, 1);
        const Lanes b2 = pairLanes (focus, clarity, 2), a1 = pairLanes (focus, clarity, 3);
        const Lanes a2 = pairLanes (focus, clarity, 4);
        Lanes v1 = { focus.v1[0], focus.v1[1], clarity.v1[0], clarity.v1[1] };
        Lanes v2 = { focus.v2[0], focus.v2[1], clarity.v2[0], clarity.v2[1] };

        for (int i = 0; i < numSamples; ++i)
        {
            const float xl = inLeft[i], xr = inRight[i];
            const Lanes x = { xl, xr, xl, xr };
            const Lanes y = (b0 * x) + v1;
            v1 = (b1 * x) - (a1 * y) + v2;
            v2 = (b2 * x) - (a2 * y);

            const float clarityLeft = withClarity ? y[2] : xl, clarityRight = withClarity ? y[3] : xr;
            outLeft[i] = mixWeight * clarityLeft + (mixWeight * y[0] + mixWeight * xl);
            outRight[i] = mixWeight * clarityRight + (mixWeight * y[1] + mixWeight * xr);
        }

        focus.v1[0] = v1[0], focus.v1[1] = v1[1], focus.v2[0] = v2[0], focus.v2[1] = v2[1];
        if (snap)
            focus.snapToZero();
        if (withClarity)
        {
            clarity.v1[0] = v1[2], clarity.v1[1] = v1[3], clarity.v2[0] = v2[2], clarity.v2[1] = v2[3];
            if (snap)
                clarity.snapToZero();
        }
    }

    /** True when an engine's switch is on and still, so its block entry would only run its processImpl.
        The engines are never given a dry path latency. */
    bool runsPlain (const QELProcessorBase& engine) noexcept
    {
        return engine.active.load (std::memory_order_relaxed) && ! engine.isRamping() && engine.getWetGain() == 1.0f &&
               ! engine.keepDryPathRunning.load (std::memory_order_relaxed);
    }
} // namespace

//==============================================================================
void QELRevazezaderParallelEQFocusEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    QELProcessorBase::prepare (spec);
    design (filters, highShelf (spec.sampleRate, 600.0, 0.5, gain));
}

void QELRevazezaderParallelEQFocusEngine::processImpl (const float* const*, float* const* out, int numSamples, int,
                                                       int numOutputChannels)
{
    runPair (filters, out, numSamples, numOutputChannels, snapAfterBlock);
}

//==============================================================================
void QELRevazezaderParallelEQClarityEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    QELProcessorBase::prepare (spec);
    updateFilters();
}

void QELRevazezaderParallelEQClarityEngine::updateFilters()
{
    design (presence600, highShelf (sampleRate, 600.0, 0.3, gain));
    design (presence1200, highShelf (sampleRate, 1200.0, 0.3, gain));
    design (air18k, highShelf (sampleRate, 18000.0, 0.3, gain));
}

void QELRevazezaderParallelEQClarityEngine::processImpl (const float* const*, float* const* out, int numSamples, int,
                                                         int numOutputChannels)
{
    if (auto* shelf = chosenShelf())
        runPair (*shelf, out, numSamples, numOutputChannels, snapAfterBlock);
}

QEL::StereoBiquad* QELRevazezaderParallelEQClarityEngine::chosenShelf() noexcept
{
    if (mode == 0)
        return presenceChoice == 0 ? &presence1200 : &presence600;
    if (mode == 2 && airChoice == 1)
        return &air18k;
    return nullptr;
}

//==============================================================================
void QELRevazezaderParallelEqualizerProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    QELProcessorBase::prepare (spec);
    focus.prepare (spec);
    clarity.prepare (spec);
    focusCopy.setSize (maxChannels, (int) spec.maximumBlockSize);
    clarityCopy.setSize (maxChannels, (int) spec.maximumBlockSize);
}

void QELRevazezaderParallelEqualizerProcessor::reset()
{
    QELProcessorBase::reset();
    for (auto* filters : { &focus.filters, &clarity.presence1200, &clarity.presence600, &clarity.air18k })
        filters->reset();
    snapGrid.reset();
}

void QELRevazezaderParallelEqualizerProcessor::processImpl (const float* const* in, float* const* out, int numSamples,
                                                            int numInputChannels, int numOutputChannels)
{
    const int channels = std::min (numOutputChannels, maxChannels);
    const int chunkSize = focusCopy.getNumSamples();
    if (chunkSize <= 0 || numInputChannels <= 0)
        return;

    if (channels == 2 && numInputChannels >= 2 && out[0] != out[1] && runsPlain (focus) && runsPlain (clarity))
    {
        processPlainPair (in, out, numSamples);
        return;
    }

    // A mono input feeds both output channels.
    const auto source = [&] (int channel) { return in[std::min (channel, numInputChannels - 1)]; };

    for (int start = 0; start < numSamples;)
    {
        const int count = snapGrid.piece (std::min (chunkSize, numSamples - start));
        focus.snapAfterBlock = clarity.snapAfterBlock = snapGrid.passed (count);
        float* focusChunk[maxChannels] = {};
        float* clarityChunk[maxChannels] = {};

        for (int channel = 0; channel < channels; ++channel)
        {
            focusChunk[channel] = focusCopy.getWritePointer (channel);
            clarityChunk[channel] = clarityCopy.getWritePointer (channel);
            juce::FloatVectorOperations::copy (focusChunk[channel], source (channel) + start, count);
            juce::FloatVectorOperations::copy (clarityChunk[channel], source (channel) + start, count);
        }

        focus.process (focusChunk, focusChunk, count, std::min (numInputChannels, maxChannels), channels);
        clarity.process (clarityChunk, clarityChunk, count, std::min (numInputChannels, maxChannels), channels);

        for (int channel = 0; channel < channels; ++channel)
        {
            const float* x = source (channel) + start;
            float* y = out[channel] + start;
            for (int i = 0; i < count; ++i)
                y[i] = mixWeight * clarityChunk[channel][i] + (mixWeight * focusChunk[channel][i] + mixWeight * x[i]);
        }
        start += count;
    }
}

void QELRevazezaderParallelEqualizerProcessor::processPlainPair (const float* const* in, float* const* out,
                                                                 int numSamples) noexcept
{
    // The same pieces as the copies take, so the shelves' states are snapped where they were.
    const int chunkSize = focusCopy.getNumSamples();
    auto* shelf = clarity.chosenShelf();

    for (int start = 0; start < numSamples;)
    {
        const int count = snapGrid.piece (std::min (chunkSize, numSamples - start));
        const bool snap = snapGrid.passed (count);
        const float* inLeft = in[0] + start;
        const float* inRight = in[1] + start;

        if (shelf != nullptr)
            runEnhancerPair<true> (focus.filters, *shelf, inLeft, inRight, out[0] + start, out[1] + start, count, snap);
        else
            runEnhancerPair<false> (focus.filters, focus.filters, inLeft, inRight, out[0] + start, out[1] + start,
                                    count, snap);
        start += count;
    }
}

void QELRevazezaderParallelEqualizerProcessor::processImpl (juce::dsp::ProcessContextReplacing<float>) {}
} // namespace juce
