/*
 * Drives a qel::RiduziCompressor through a double-precision work buffer, with input, output and
 * make-up gain stages around it. setAmount stores a percentage and raises a flag from any thread.
 * At the start of the next block, applyPendingAmount turns it into a ratio on the audio thread.
 * processImpl copies in to out if they differ and applies input gain. It then compresses in pieces
 * no longer than the work buffer, publishes channel 0's reduction for meters, and ends with either
 * the make-up or the output gain. prepare must come first: it sizes the compressor, the CL1B
 * stages and the work buffer, and reapplies the mode and amount.
 */
#include "dsp/dynamics/KestraneCL1BProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// One row per mode: RMS window, whether the CL1B stage is attached, release, and the key high-pass
// switch and frequency.
struct ModeSettings
{
    double rmsWindowMs;
    bool cl1bStage;
    double releaseMs;
    bool keyHighPassOn;
    int keyHighPassHz;
};

// Indexed by mode clamped to 0..3. Modes 0 and 1 differ only in release, and mode 2 adds a 5 ms
// RMS window. Only mode 3 attaches the CL1B stages and a 100 Hz key high-pass.
constexpr ModeSettings modeTable[] = {
    { 0.0, false, 100.0, false, 20 },
    { 0.0, false, 250.0, false, 20 },
    { 5.0, false, 250.0, false, 20 },
    { 5.0, true, 250.0, true, 100 },
};
} // namespace

// Built for two channels at 44100 Hz; prepare sets the real channel count and rate.
KestraneCL1BProcessor::KestraneCL1BProcessor()
    : compressor (std::make_unique<qel::RiduziCompressor<float>> (2, 44100)), cl1bStages {
          qel::RiduziCompressorGainStageCL1B (44100), qel::RiduziCompressorGainStageCL1B (44100)
      }
{
}

KestraneCL1BProcessor::~KestraneCL1BProcessor() = default;

double KestraneCL1BProcessor::ratioForAmount (float percent) noexcept
{
    // Computed in float before widening. Amount 50 gives h = 0.5^1.5 ≈ 0.354 and a ratio of about
    // 4.18. Amount 0 gives 1 and amount 100 gives 10.
    const float h = std::pow (percent / 100.0f, 1.5f);
    return 9.0 * (double) h + 1.0;
}

void KestraneCL1BProcessor::setAmount (float percent)
{
    // The amount is stored before the flag, so the audio thread, on seeing the flag, reads this
    // amount or a later one.
    amount.store (percent);
    amountChanged.store (true);
}

void KestraneCL1BProcessor::applyPendingAmount() noexcept
{
    // exchange clears the flag as it reads it. A setAmount arriving after this raises the flag
    // again and is taken next block.
    if (amountChanged.exchange (false))
        compressor->setRatio (ratioForAmount (amount.load()));
}

void KestraneCL1BProcessor::settleGains() noexcept
{
    applyPendingAmount();
    // Each stage first finishes a pending switch, then stands at its target gain.
    for (auto* stage : { &inputGain, &outputGain, &makeupGain })
    {
        stage->meetPendingSwitch();
        stage->settleGain();
    }
}

double KestraneCL1BProcessor::getGainReductionDb() const noexcept
{
    return meterGainReductionDb.load (std::memory_order_relaxed);
}

void KestraneCL1BProcessor::initCompressor()
{
    auto& c = *compressor;
    // Out-of-range modes clamp: -1 takes row 0 and 7 takes row 3.
    const auto& settings = modeTable[std::clamp (mode, 0, 3)];

    for (size_t i = 0; i < c.sideChains.size(); ++i)
    {
        auto& sideChain = c.sideChains[i];
        // Every side chain gets the same attack, knee, reference and threshold. Only the RMS
        // window, the release and the stage come from the mode.
        sideChain.detectorType = 2;
        sideChain.rmsWindowMs = settings.rmsWindowMs;
        sideChain.releaseMs = settings.releaseMs;
        sideChain.attackMs = 20.0;
        sideChain.setKnee (20.0);
        sideChain.referenceDb = 0.0;
        sideChain.thresholdDb = -40.0;
        sideChain.updateCoefficients();
        sideChain.updateMakeup();

        // Side chain 0 gets its stage whenever the mode has one. Side chain 1 gets one only when
        // the compressor is stereo. Every other case gets nullptr, so switching away from mode 3
        // also detaches the stages.
        const bool hasStage = settings.cl1bStage && (i == 0 || (i == 1 && c.numChannels == 2));
        sideChain.externalStage = hasStage ? &cl1bStages[i] : nullptr;
    }

    c.setKeyHighPass (settings.keyHighPassOn, settings.keyHighPassHz);
    c.setKeyLowPass (false, 20000);
    c.stereoLink = 100;
    c.linkWeights[0] = c.linkWeights[1] = 0.5;
    c.inputOffsetDb = 0.0;
    c.keyFromGainReduction = false;
    c.keyFromInput = false;
}

void KestraneCL1BProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    juce::QELProcessorBase::prepare (spec);

    // The compressor and stages take an integer rate; a fractional rate is truncated, so 44100.5
    // becomes 44100.
    const int integerRate = (int) spec.sampleRate;
    compressor->prepare ((int) spec.numChannels, integerRate);
    for (auto& stage : cl1bStages)
        stage.setSampleRate (integerRate);

    // Runs after compressor->prepare, so the mode is reapplied to the re-initialised compressor.
    initCompressor();
    // The flag is cleared and the ratio set directly, so a pending amount is applied here once and
    // not again at the first block.
    amountChanged.store (false);
    compressor->setRatio (ratioForAmount (amount.load()));
    meterGainReductionDb.store (0.0);

    inputGain.prepare (spec);
    outputGain.prepare (spec);
    makeupGain.prepare (spec);

    // Each piece is at most this length. The length is at least one sample, so the piece loop
    // always advances. The last argument lets a later resize reuse the allocation.
    work.setSize ((int) spec.numChannels, std::max ((int) spec.maximumBlockSize, 1), false, false, true);
}

void KestraneCL1BProcessor::reset()
{
    juce::QELProcessorBase::reset();
    inputGain.reset();
    outputGain.reset();
    makeupGain.reset();
}

void KestraneCL1BProcessor::processImpl (const float* const* in, float* const* out, int numSamples,
                                         int numInputChannels, int numOutputChannels)
{
    // When in and out differ, the input is copied to out so everything below runs in place.
    // Channels whose pointers already match are skipped.
    if (static_cast<const void*> (in) != static_cast<const void*> (out))
        for (int channel = 0; channel < std::min (numInputChannels, numOutputChannels); ++channel)
            if (in[channel] != out[channel])
                juce::FloatVectorOperations::copy (out[channel], in[channel], numSamples);

    applyPendingAmount();
    inputGain.process (out, out, numSamples, numOutputChannels, numOutputChannels);

    // Output channels beyond those prepared skip compression but still pass both gain stages.
    const int channels = std::min (numOutputChannels, work.getNumChannels());
    const int pieceSize = work.getNumSamples();

    if (channels > 0 && numSamples > 0)
    {
        float* piece[64];
        // Blocks longer than maximumBlockSize run in consecutive pieces: 1000 samples with a
        // 512-sample buffer give 512 then 488. At most 64 channels are handed over.
        for (int start = 0; start < numSamples; start += pieceSize)
        {
            for (int channel = 0; channel < std::min (channels, 64); ++channel)
                piece[channel] = out[channel] + start;

            compressPiece (piece, std::min (pieceSize, numSamples - start), std::min (channels, 64));
        }
    }

    const auto& gains = compressor->gainReductionDb;
    // Channel 0 stands for the meter. A bypassed compressor, or one with no reduction values,
    // reads 0.
    meterGainReductionDb.store (compressor->bypassed || gains.empty() ? 0.0 : gains[0], std::memory_order_relaxed);

    // Only one of the two final stages runs per block, chosen by autoMakeup as read here.
    auto& lastStage = autoMakeup.load() ? makeupGain : outputGain;
    lastStage.process (out, out, numSamples, numOutputChannels, numOutputChannels);
}

void KestraneCL1BProcessor::compressPiece (float* const* out, int numSamples, int numChannels) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        // Each piece is widened to double in the work buffer, compressed there, then narrowed back
        // to float in place.
        double* samples = work.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = (double) out[channel][i];
    }

    compressor->process (work.getArrayOfWritePointers(), numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const double* samples = work.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
            out[channel][i] = (float) samples[i];
    }
}
