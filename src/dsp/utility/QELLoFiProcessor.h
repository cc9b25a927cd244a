#pragma once

#include "dsp/base/QELProcessorBase.h"
#include "dsp/filters/SnappingIIRFilter.h"

#include <array>
#include <atomic>

namespace juce
{
/** A fixed band-limiting filter chain, run one sample at a time: a narrow telephone-like band
    (mode 0), the band with two presence peaks, a low cut and -6 dB (mode 1), or the band with a
    treble lift (mode 2). Any other mode passes the signal unchanged. Serves channels 0 and 1. */
class QELLoFiProcessor : public QELProcessorBase
{
public:
    /** The six filter stages, in the order the chains use them. */
    enum Stage
    {
        lowPassStage,
        highPassStage,
        lowPeakStage,
        highPeakStage,
        lowShelfStage,
        highShelfStage,
        numStages
    };

    /** Builds the chain designed for 44100 Hz. */
    QELLoFiProcessor();
    ~QELLoFiProcessor() override;

    /** Designs all twelve filters for the current sample rate; filter states are kept. */
    void updateFilters();

    /** The base's preparation, then updateFilters. */
    void prepareToPlay (double newSampleRate, int newSamplesPerBlock) override;
    /** Clears the dry path; filter states are kept. */
    void reset() override;
    /** Filters one sample of channel 0 or 1 in place. */
    void processImpl (float* sample, int channel) override;
    using QELProcessorBase::processImpl;

    /** Filters one sample of channel 0 or 1 in place. */
    void processImpl (float& sample, int channel) noexcept;

    /** Two filters per stage (channel 0, then channel 1), stage by stage. */
    using Filters = std::array<QEL::SnappingIIRFilter, 2 * numStages>;

    /** Filters one sample of each channel in place with a chain chosen beforehand (a value of mode, read once
        per block); inline, so a per-sample loop keeps no call. */
    [[gnu::always_inline]] void processPair (float& left, float& right, int chainMode) noexcept
    {
        processPair (filters, left, right, chainMode);
    }

    /** The same with a set of filters held elsewhere (a copy of filters that a block keeps in locals). */
    [[gnu::always_inline]] static void processPair (Filters& chain, float& left, float& right, int chainMode) noexcept
    {
        switch (chainMode)
        {
            case 0:
                left = runStage (chain, highPassStage, 0, runStage (chain, lowPassStage, 0, left));
                right = runStage (chain, highPassStage, 1, runStage (chain, lowPassStage, 1, right));
                break;
            case 1:
                left = runBandWithPeaks (chain, 0, left);
                right = runBandWithPeaks (chain, 1, right);
                break;
            case 2:
                left = runStage (chain, highShelfStage, 0,
                                 runStage (chain, highPassStage, 0, runStage (chain, lowPassStage, 0, left)));
                right = runStage (chain, highShelfStage, 1,
                                  runStage (chain, highPassStage, 1, runStage (chain, lowPassStage, 1, right)));
                break;
            default: break;
        }
    }

    /** The coefficients of a stage, as designed for the current rate. */
    static IIRCoefficients designStage (Stage stage, double rate) noexcept;

    /** Which chain runs: 0, 1 or 2; any other value passes the signal unchanged. */
    std::atomic<int> mode { 0 };

    /** Two filters per stage (channel 0, then channel 1), stage by stage; each filters as juce::IIRFilter does,
        inline. */
    Filters filters;

    /** Mode 1's final gain, 10^-0.3 in single precision (6 dB down). */
    static const float modeOneGain;

private:
    /** One stage of one channel. */
    static float runStage (Filters& chain, Stage stage, int channel, float x) noexcept
    {
        return chain[(size_t) (2 * stage + channel)].processSingleSampleRaw (x);
    }

    /** Mode 1's chain on one channel: the band, the two peaks, the low cut and the -6 dB. */
    static float runBandWithPeaks (Filters& chain, int channel, float x) noexcept
    {
        x = runStage (chain, highPassStage, channel, runStage (chain, lowPassStage, channel, x));
        x = runStage (chain, lowShelfStage, channel,
                      runStage (chain, highPeakStage, channel, runStage (chain, lowPeakStage, channel, x)));
        return x * modeOneGain;
    }
};
} // namespace juce
