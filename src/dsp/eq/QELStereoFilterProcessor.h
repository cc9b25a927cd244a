#pragma once

#include "dsp/base/QELProcessorBase.h"
#include "dsp/base/SnapGrid.h"
#include "dsp/filters/StereoBiquad.h"

namespace juce
{
/** Two JUCE IIR filters (left, right) whose coefficient objects the owner installs; passes the signal
    unchanged until then. One or two channels. A second-order design, the usual case, runs as a StereoBiquad
    (both channels in one loop, the same samples); any other order runs through the JUCE filters. */
class QELStereoFilterProcessor : public QELProcessorBase
{
public:
    QELStereoFilterProcessor() = default;
    /** Nothing beyond the base. */
    ~QELStereoFilterProcessor() override = default;

    /** Prepares the base only; the filters keep their state. */
    void prepareToPlay (double newSampleRate, int newSamplesPerBlock) override;
    /** Clears the dry path and both filters' state. */
    void reset() override;
    /** One sample of a channel (0 or 1) through that channel's filter. */
    void processImpl (float* sample, int channel) override;
    /** Each output channel in place through its filter. */
    void processImpl (const float* const* in, float* const* out, int numSamples, int numInputChannels,
                      int numOutputChannels) override;
    using QELProcessorBase::processImpl;

    /** Installs one coefficient object in both filters (call while no block is processed). A design of
        another order than the last clears the state, as the JUCE filter does. */
    void setCoefficients (juce::dsp::IIR::Coefficients<float>::Ptr coefficients);

    /** The filters for designs of an order other than 2. */
    juce::dsp::IIR::Filter<float> filters[2];
    /** The filter pair for second-order designs. */
    QEL::StereoBiquad biquad;
    /** When the states snap to zero (by default after every block). */
    QEL::SnapGrid snapGrid;

private:
    void clearState();
    void processPiece (float* const* out, int numSamples, int numOutputChannels, bool snap);

    bool secondOrder = false;
    size_t order = 1;
};
} // namespace juce
