#pragma once

#include "dsp/eq/StereoFilterProcessor_V3.h"

#include <atomic>

namespace tessaro::dsp
{
/** The EQ module's parametric mid band: a peak filter with frequency, gain factor and Q. */
class FilterProcessor : public juce::QELProcessorBase
{
public:
    FilterProcessor();

    /** Base preparation, then the band. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Clears the dry path and the band's state. */
    void reset() override;
    /** Runs the band in place. */
    void processImpl (const float* const* in, float* const* out, int numSamples, int numInputChannels,
                      int numChannels) override;

    /** Sets the centre frequency in Hz. */
    void setFrequency (float hz);
    /** Sets the linear gain factor (0 = full notch depth). */
    void setGainFactor (float factor);
    /** Sets the Q. */
    void setQ (float q);

    /** For an owner that does not play the band's output: runs the band in place as process() does until it
        stands flat (isFlat), and on until it holds nothing; from there it passes the samples over. So an
        unheard band holds, from the same sample wherever the host's blocks end, what a band that played on
        holds (audio thread). */
    void processUntilFlat (float* const* channels, int numSamples, int numChannels);

    /** True when the band's gain stands at a factor of 1, not ramping and not about to (audio thread): the
        peak's output is then its input and its ringing, until that has fallen to zero. */
    bool isFlat() const noexcept
    {
        return gainFactor.load() == 1.0f && band.smoothGain.getCurrentValue() == 1.0f &&
               ! band.smoothGain.isSmoothing();
    }

    /** True when the band is flat, nothing else ramps, and it holds nothing: it then passes the signal as it
        is, and goes on doing so until a setting changes (audio thread). */
    bool passesAsItIs() const noexcept { return isFlat() && band.holdsNothing(); }

    /** A block the owner does not run through the band, which passes it as it is (passesAsItIs): its last two
        samples are kept in the band's history, as a still block leaves them (audio thread). */
    void passOver (const float* const* channels, int numSamples, int numChannels) noexcept
    {
        band.passOver (channels, numSamples, numChannels);
    }

    float getFrequency() const noexcept { return frequency.load(); }
    float getGainFactor() const noexcept { return gainFactor.load(); }
    float getQ() const noexcept { return quality.load(); }

    QEL::StereoFilterProcessor_V3 band;

private:
    void applyRecord();

    std::atomic<double> preparedRate { 44100.0 };
    std::atomic<float> frequency { 20.0f };
    std::atomic<float> gainFactor { 1.0f };
    std::atomic<float> quality { 0.707f };
};
} // namespace tessaro::dsp
