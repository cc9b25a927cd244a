#include "dsp/modulation/ChorusModels.h"

#include <algorithm>
#include <cmath>

namespace QEL
{
namespace
{
    // std::fmod (x, 1) for an LFO phase plus a voice offset, both in [0, 1): below 2, x - 1 is exact, so the
    // library call is only needed outside that range.
    inline float wrapPhase (float x) noexcept
    {
        if (x >= 0.0f && x < 1.0f)
            return x;
        if (x >= 1.0f && x < 2.0f)
            return x - 1.0f;
        return std::fmod (x, 1.0f);
    }

    // std::fmod (x, length) for a read position one history length ahead: below twice the length, x - length
    // is exact, so the library call is only needed outside that range.
    inline double wrapPosition (double x, double length) noexcept
    {
        if (x >= 0.0 && x < length)
            return x;
        if (x >= length && x < 2.0 * length)
            return x - length;
        return std::fmod (x, length);
    }

    /** Where a voice's LFO stands when the chorus's LFO is at phi: from 0 (its shortest delay) to 1. */
    [[gnu::always_inline]] inline float voiceSweep (float phi, float offset) noexcept
    {
        return std::sin (juce::MathConstants<float>::twoPi * wrapPhase (phi + offset)) * 0.5f + 0.5f;
    }

    /** A voice's read at write position w with its LFO at sweep s: its delay is baseDelay + depth s. */
    [[gnu::always_inline]] inline float sweptRead (const ChorusVoices& voices, int historyChannel, int w, float s,
                                                   float baseDelay, float depth, double sampleRate, double length,
                                                   int unwritten) noexcept
    {
        const double d = (double) (baseDelay + depth * s) * sampleRate;
        double p = wrapPosition ((double) w - d + length, length);

        if (p < 0.0)
            p += length;

        return voices.read (historyChannel, p, unwritten);
    }

    /** One voice's read at write position w: its LFO is phi plus its phase offset, its delay sweeps from
        baseDelay to baseDelay + depth. */
    [[gnu::always_inline]] inline float voiceRead (const ChorusVoices& voices, int historyChannel, int w, float phi,
                                                   float offset, float baseDelay, float depth, double sampleRate,
                                                   double length, int unwritten) noexcept
    {
        return sweptRead (voices, historyChannel, w, voiceSweep (phi, offset), baseDelay, depth, sampleRate, length,
                          unwritten);
    }

    /** Voice k's share of a channel: 1 without spread, else its place from left (channel 0) to right. */
    inline float channelShare (int channel, int k, int numVoices, bool spread) noexcept
    {
        if (! spread)
            return 1.0f;
        const float place = (float) k / (float) (numVoices - 2);
        return channel == 0 ? place : 1.0f - place;
    }

    /** A voice a channel hears: its LFO phase offset and its gain (the voice gain times the channel's share). */
    struct Tap
    {
        float offset, gain;
        int voice;
    };

    /** The most taps a block looks up from a table; more voices are summed by ChorusVoices::tapSum. */
    constexpr int maxTableTaps = 16;

    /** The taps of a channel with a share above 0, in voice order, as tapSum takes them; -1 when there are
        more than maxTableTaps. */
    int channelTaps (int channel, int numVoices, bool stereoSpread, float voiceGain, Tap* taps) noexcept
    {
        if (numVoices < 2)
            return 0;
        if (numVoices - 1 > maxTableTaps)
            return -1;

        const bool spread = numVoices > 2 && stereoSpread;
        int count = 0;

        for (int k = 0; k <= numVoices - 2; ++k)
        {
            const float g = channelShare (channel, k, numVoices, spread);
            if (g == 0.0f)
                continue;

            taps[count++] = { (float) k / (float) (numVoices - 1), g * voiceGain, k };
        }

        return count;
    }

    /** The LFO phase count steps on from phi, stepped and wrapped as the voices' LFOs step. */
    inline float advanceLfo (float phi, float phaseStep, int count) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            phi += phaseStep;

            if (phi >= 1.0f)
                phi -= 1.0f;
        }
        return phi;
    }

    /** A voice's interpolated read positions over a run: the two history indices and the weight of the
        second, as ChorusVoices::read derives them. */
    struct TapPositions
    {
        /** The positions of count samples from write position w and LFO phase phi on. */
        void fill (float phi, float phaseStep, float offset, int w, int length, float baseDelay, float depth,
                   double sampleRate, int count) noexcept
        {
            // The sine calls of the run first, then the positions from them in a pass without calls.
            float sweep[juce::QELChorusModel1::sumRun];
            for (int j = 0; j < count; ++j)
            {
                sweep[j] = voiceSweep (phi, offset);
                phi += phaseStep;

                if (phi >= 1.0f)
                    phi -= 1.0f;
            }

            if (! fillWithinHistory (sweep, w, length, baseDelay, depth, sampleRate, count))
                fillAnywhere (sweep, w, length, baseDelay, depth, sampleRate, count);
        }

        /** The positions from the sweeps of a run whose read positions, one history length ahead, all lie
            below two history lengths (false, with nothing kept, otherwise): then one subtraction wraps each. */
        bool fillWithinHistory (const float* sweep, int w, int length, float baseDelay, float depth, double sampleRate,
                                int count) noexcept
        {
            if (length <= count)
                return false;

            const double historyLength = (double) length;
            int closest = length;
            bool within = true;
            for (int j = 0; j < count; ++j)
            {
                const int written = w + j < length ? w + j : w + j - length;
                const double d = (double) (baseDelay + depth * sweep[j]) * sampleRate;
                const double x = (double) written - d + historyLength;
                const bool inside = (x >= 0.0) & (x < 2.0 * historyLength);
                within &= inside;
                const double wrapped = x - historyLength;
                const double kept = x >= historyLength ? wrapped : x;
                const double p = inside ? kept : 0.0;

                const int i0 = (int) p;
                first[j] = i0;
                second[j] = i0 + 1 == length ? 0 : i0 + 1;
                weight[j] = (float) (p - (double) i0);

                const int behind = written - i0;
                closest = std::min (closest, behind < 0 ? behind + length : behind);
            }
            nearest = closest;
            return within;
        }

        /** The positions from the sweeps of any run. */
        void fillAnywhere (const float* sweep, int w, int length, float baseDelay, float depth, double sampleRate,
                           int count) noexcept
        {
            const double historyLength = (double) length;
            int closest = length;
            for (int j = 0; j < count; ++j)
            {
                const double d = (double) (baseDelay + depth * sweep[j]) * sampleRate;
                double p = wrapPosition ((double) w - d + historyLength, historyLength);

                if (p < 0.0)
                    p += historyLength;

                const int i0 = (int) p;
                first[j] = i0;
                second[j] = i0 + 1 == length ? 0 : i0 + 1;
                weight[j] = (float) (p - (double) i0);

                int behind = w - i0;
                if (behind < 0)
                    behind += length;
                closest = std::min (closest, behind);

                if (++w >= length)
                    w = 0;
            }
            nearest = closest;
        }

        /** Points the reads of places not written since the restart at the history's silent slot (at `length`):
            unwritten is the first such place at the run's start, and each sample's write fills one more. */
        void hideUnwritten (int unwritten, int length, int count) noexcept
        {
            for (int j = 0; j < count && unwritten + j < length; ++j)
            {
                const int limit = unwritten + j;
                first[j] = first[j] < limit ? first[j] : length;
                second[j] = second[j] < limit ? second[j] : length;
            }
        }

        /** The read of sample j of the run from a history channel. */
        [[gnu::always_inline]] float read (const float* history, int j) const noexcept
        {
            const float f = weight[j];
            return (1.0f - f) * history[first[j]] + f * history[second[j]];
        }

        /** Adds gain times the reads of count samples from a history channel to sums. */
        void addTo (const float* history, float gain, float* sums, int count) const noexcept
        {
            for (int j = 0; j < count; ++j)
                sums[j] += gain * read (history, j);
        }

        int first[juce::QELChorusModel1::sumRun], second[juce::QELChorusModel1::sumRun];
        float weight[juce::QELChorusModel1::sumRun];
        /** The fewest samples a read index of the run lies behind the write position of its sample. */
        int nearest = 0;
    };
} // namespace

void ChorusLowPass::design (double cutoffHz, double sampleRate) noexcept
{
    // A cut-off at or above the Nyquist frequency (20 kHz at 32 kHz) would give an unstable filter.
    const double cutoff = std::min (cutoffHz, 0.49 * sampleRate);
    const double k = 1.0 / std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
    const double sqrt2 = juce::MathConstants<double>::sqrt2;
    const double n0 = 1.0 / (1.0 + sqrt2 * k + k * k);

    const juce::SpinLock::ScopedLockType scope (lock);
    b0 = (float) n0;
    b1 = (float) (2.0 * n0);
    b2 = (float) n0;
    a1 = (float) (2.0 * n0 * (1.0 - k * k));
    a2 = (float) (n0 * (1.0 - sqrt2 * k + k * k));
    ready = true;
}

namespace
{
    // Zero for an output within +-1e-8 (and for NaN), as a select: the sign of an audio signal is random,
    // so a branch here would be mispredicted on about every other sample.
    [[gnu::always_inline]] inline float flushTiny (float y) noexcept
    {
        return std::abs (y) > 1.0e-8f ? y : 0.0f;
    }
} // namespace

float ChorusLowPass::process (float v) noexcept
{
    const float y = flushTiny (b0 * v + s1);
    s1 = b1 * v - a1 * y + s2;
    s2 = b2 * v - a2 * y;
    return y;
}

namespace
{
    /** The filter's coefficients and states in locals: a loop over them has the recursion as its only chain. */
    struct LowPassState
    {
        explicit LowPassState (const ChorusLowPass& f) noexcept
            : c0 (f.b0), c1 (f.b1), c2 (f.b2), d1 (f.a1), d2 (f.a2), z1 (f.s1), z2 (f.s2)
        {
        }

        [[gnu::always_inline]] float step (float v) noexcept
        {
            const float y = flushTiny (c0 * v + z1);
            z1 = c1 * v - d1 * y + z2;
            z2 = c2 * v - d2 * y;
            return y;
        }

        void storeTo (ChorusLowPass& f) const noexcept
        {
            f.s1 = z1;
            f.s2 = z2;
        }

        const float c0, c1, c2, d1, d2;
        float z1, z2;
    };
} // namespace

void ChorusLowPass::addFiltered (const float* in, float* inOut, int n, float wet) noexcept
{
    LowPassState f (*this);
    for (int j = 0; j < n; ++j)
        inOut[j] = f.step (in[j]) * wet + inOut[j];
    f.storeTo (*this);
}

void ChorusLowPass::addFilteredPair (ChorusLowPass& first, const float* in0, float* inOut0, ChorusLowPass& second,
                                     const float* in1, float* inOut1, int n, float wet) noexcept
{
    // Two independent recursions in one loop: their latencies overlap.
    LowPassState f (first), g (second);
    for (int j = 0; j < n; ++j)
    {
        inOut0[j] = f.step (in0[j]) * wet + inOut0[j];
        inOut1[j] = g.step (in1[j]) * wet + inOut1[j];
    }
    f.storeTo (first);
    g.storeTo (second);
}

//==============================================================================
void ChorusVoices::prepare (float maxDelay, float maxDepth, double sampleRate)
{
    const int length = (int) ((double) (maxDelay + maxDepth) * sampleRate) + 3;

    for (auto& channel : delayBuffer)
    {
        if ((int) channel.size() != length + 1)
            channel.assign ((size_t) length + 1, 0.0f);
        else
            std::fill (channel.begin(), channel.end(), 0.0f);
    }

    bufferLength = length;
    written = length; // every place holds its silence
    // The write position carries over; a shorter history wraps it.
    writeIndex %= bufferLength;
    lfoPhase = 0.0f;
    inverseRate = 1.0 / sampleRate;
}

void ChorusVoices::restart() noexcept
{
    // The writes start again at place 0; places not written since read the silent slot instead of being cleared.
    writeIndex = 0;
    written = 0;
    lfoPhase = 0.0f;
}

void ChorusVoices::noteWritten (int numSamples, int channelsWritten) noexcept
{
    const int end = unwrittenFrom (std::min (numSamples, bufferLength));
    for (int channel = std::max (0, channelsWritten); channel < 2; ++channel)
        std::fill (delayBuffer[channel].begin() + written, delayBuffer[channel].begin() + end, 0.0f);
    written = end;
}

float ChorusVoices::read (int historyChannel, double position, int unwritten) const noexcept
{
    const auto& q = delayBuffer[(size_t) historyChannel];
    const int i0 = (int) position;
    const int i1 = i0 + 1 == bufferLength ? 0 : i0 + 1;
    const float f = (float) (position - (double) i0);
    return (1.0f - f) * q[(size_t) readable (i0, unwritten)] + f * q[(size_t) readable (i1, unwritten)];
}

float ChorusVoices::tapSum (int channel, int w, float phi, int numVoices, bool stereoSpread, float baseDelay,
                            float depth, float voiceGain, double sampleRate, int unwritten) const noexcept
{
    if (numVoices < 2)
        return 0.0f;

    const int historyChannel = std::min (channel, 1);
    const bool spread = numVoices > 2 && stereoSpread;
    const double length = (double) bufferLength;
    float sum = 0.0f;

    for (int k = 0; k <= numVoices - 2; ++k)
    {
        const float g = channelShare (channel, k, numVoices, spread);
        if (g == 0.0f)
            continue;

        const float offset = (float) k / (float) (numVoices - 1);
        sum += g * voiceGain *
               voiceRead (*this, historyChannel, w, phi, offset, baseDelay, depth, sampleRate, length, unwritten);
    }

    return sum;
}
} // namespace QEL

//==============================================================================
namespace juce
{
QELChorusModel1::QELChorusModel1()
{
    lowPassL.design (lowPassCutoff, sampleRate);
    lowPassR.design (lowPassCutoff, sampleRate);
}

QELChorusModel1::~QELChorusModel1() = default;

void QELChorusModel1::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);
    voices.prepare (maxDelay, maxDepth, newSampleRate);
    lowPassL.design (lowPassCutoff, newSampleRate);
    lowPassR.design (lowPassCutoff, newSampleRate);
}

void QELChorusModel1::reset()
{
    QELProcessorBase::reset();
    voices.restart();
    lowPassL.clear();
    lowPassR.clear();
}

void QELChorusModel1::processImpl (float* const* channels, int numSamples, int, int numOutputChannels)
{
    BlockSettings block;
    block.voiceCount = numVoices.load();
    block.spread = stereoSpread.load();
    block.base = baseDelay.load();
    block.sweep = depth.load();
    block.gain = voiceGain.load();
    block.wet = wetGain.load();
    block.phaseStep = (float) (rateHz.load() * voices.inverseRate);

    // Left and right have histories of their own and go through the block side by side, run by run, sharing
    // the voices' LFOs; a further channel shares the right history and so follows the right's whole block.
    const int startW = voices.writeIndex;
    const float startPhi = voices.lfoPhase;
    const int historiesWritten = std::min (numOutputChannels, 2);
    processChannels (channels, 0, historiesWritten, numSamples, block);
    const int endW = voices.writeIndex;
    const float endPhi = voices.lfoPhase;

    for (int c = 2; c < numOutputChannels; ++c)
    {
        voices.writeIndex = startW;
        voices.lfoPhase = startPhi;
        processChannels (channels, c, c + 1, numSamples, block);
    }

    voices.writeIndex = endW;
    voices.lfoPhase = endPhi;
    if (historiesWritten > 0)
        voices.noteWritten (numSamples, historiesWritten);
}

void QELChorusModel1::processChannels (float* const* channels, int first, int end, int numSamples,
                                       const BlockSettings& block) noexcept
{
    if (first >= end)
        return;

    const int length = voices.bufferLength;
    const float phaseStep = block.phaseStep;

    // Each channel's taps are the same for the whole block: looked up once, summed as tapSum sums them.
    QEL::Tap taps[2][QEL::maxTableTaps];
    int tapCounts[2] = { 0, 0 };
    bool voiceUsed[QEL::maxTableTaps] = {};
    float voiceOffset[QEL::maxTableTaps] = {};
    for (int c = first; c < end; ++c)
    {
        auto* channelTaps = taps[c - first];
        tapCounts[c - first] = QEL::channelTaps (c, block.voiceCount, block.spread, block.gain, channelTaps);
        for (int t = 0; t < tapCounts[c - first]; ++t)
        {
            voiceUsed[channelTaps[t].voice] = true;
            voiceOffset[channelTaps[t].voice] = channelTaps[t].offset;
        }
    }

    // A run sample by sample, each sample's reads before its write: for reads that reach the run's writes.
    const auto sumTapsInOrder = [this, length, &block] (int c, const QEL::Tap* channelTaps, int tapCount,
                                                        const QEL::TapPositions* positions, const float* samples,
                                                        float* sums, int w, float phi, int count, int runStart) noexcept
    {
        const float* history = voices.delayBuffer[(size_t) std::min (c, 1)].data();

        for (int j = 0; j < count; ++j)
        {
            float sum = 0.0f;

            if (tapCount < 0)
                sum = voices.tapSum (c, w, phi, block.voiceCount, block.spread, block.base, block.sweep, block.gain,
                                     sampleRate, voices.unwrittenFrom (runStart + j));

            for (int t = 0; t < tapCount; ++t)
                sum += channelTaps[t].gain * positions[channelTaps[t].voice].read (history, j);

            sums[j] = sum;
            voices.write (c, w, samples[j]);

            if (++w >= length)
                w = 0;

            phi += block.phaseStep;

            if (phi >= 1.0f)
                phi -= 1.0f;
        }
    };

    int w = voices.writeIndex;
    float phi = voices.lfoPhase;
    float sums[2][sumRun];
    QEL::TapPositions positions[QEL::maxTableTaps];

    for (int start = 0; start < numSamples; start += sumRun)
    {
        const int count = std::min (sumRun, numSamples - start);

        // The voices' read positions first, once for every channel that hears them: they depend on the LFO and
        // the write position only, and without the reads behind them the sine calls of neighbouring samples
        // overlap.
        for (int k = 0; k < QEL::maxTableTaps; ++k)
            if (voiceUsed[k])
                positions[k].fill (phi, phaseStep, voiceOffset[k], w, length, block.base, block.sweep, sampleRate,
                                   count);

        // Until the history has been written through once since the restart, the rest of it reads as silence.
        const int unwritten = voices.unwrittenFrom (start);
        if (unwritten < length)
            for (int k = 0; k < QEL::maxTableTaps; ++k)
                if (voiceUsed[k])
                    positions[k].hideUnwritten (unwritten, length, count);

        // A run whose reads all lie more than its length behind the write position reads nothing it writes:
        // its taps are then summed a whole tap at a time, before its writes.
        bool readsOnlyOlder = length > count + 1;
        for (int k = 0; k < QEL::maxTableTaps; ++k)
            if (voiceUsed[k])
                readsOnlyOlder = readsOnlyOlder && positions[k].nearest > count;

        // Then per channel the tap sums and the history writes, and the low-pass recursion over the sums;
        // every channel starts the run at the same write position and LFO phase.
        for (int c = first; c < end; ++c)
        {
            const auto* channelTaps = taps[c - first];
            const int tapCount = tapCounts[c - first];
            float* history = voices.delayBuffer[(size_t) std::min (c, 1)].data();
            const float* samples = channels[c] + start;
            float* sum = sums[c - first];

            if (tapCount >= 0 && readsOnlyOlder)
            {
                std::fill (sum, sum + count, 0.0f);
                for (int t = 0; t < tapCount; ++t)
                    positions[channelTaps[t].voice].addTo (history, channelTaps[t].gain, sum, count);

                // The run's input in at most two pieces: up to the end of the history, then from its start.
                const int toEnd = std::min (count, length - w);
                std::copy (samples, samples + toEnd, history + w);
                std::copy (samples + toEnd, samples + count, history);
            }
            else
            {
                sumTapsInOrder (c, channelTaps, tapCount, positions, samples, sum, w, phi, count, start);
            }
        }

        if (end - first == 2)
            QEL::ChorusLowPass::addFilteredPair (lowPassL, sums[0], channels[0] + start, lowPassR, sums[1],
                                                 channels[1] + start, count, block.wet);
        else
            (first == 0 ? lowPassL : lowPassR).addFiltered (sums[0], channels[first] + start, count, block.wet);

        w = (w + count) % length;
        phi = QEL::advanceLfo (phi, phaseStep, count);
    }

    voices.writeIndex = w;
    voices.lfoPhase = phi;
}
} // namespace juce

//==============================================================================
namespace QEL
{
Chorus_V2::Chorus_V2()
{
    lowPassL.design (lowPassCutoff, sampleRate);
    lowPassR.design (lowPassCutoff, sampleRate);
}

Chorus_V2::~Chorus_V2() = default;

void Chorus_V2::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    juce::QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);
    voices.prepare (maxDelay, maxDepth, newSampleRate);
    applyPendingTargets();

    const int rampSteps = (int) std::floor (newSampleRate * (double) 0.05f);
    rate.reset (rampSteps);
    voiceGain.reset (rampSteps);
    depth.reset (rampSteps);

    lowPassL.design (lowPassCutoff, newSampleRate);
    lowPassR.design (lowPassCutoff, newSampleRate);
}

void Chorus_V2::applyPendingTargets() noexcept
{
    rate.setTargetValue (pendingRate.load());
    voiceGain.setTargetValue (pendingVoiceGain.load());
    depth.setTargetValue (pendingDepth.load());
}

void Chorus_V2::processImpl (float* const* channels, int numSamples, int, int numOutputChannels)
{
    applyPendingTargets();

    const int voiceCount = numVoices.load();
    const bool spread = stereoSpread.load();
    const float base = baseDelay.load(), wet = wetGain.load();
    const int length = voices.bufferLength;
    int w = voices.writeIndex;
    float phi = voices.lfoPhase;

    for (int j = 0; j < numSamples; ++j)
    {
        const float sweep = depth.getNextValue();
        const float gain = voiceGain.getNextValue();
        const float hz = rate.getNextValue();

        for (int c = 0; c < numOutputChannels; ++c)
        {
            auto& lowPass = c == 0 ? lowPassL : lowPassR;
            const float x = channels[c][j];
            const float y = lowPass.process (
                voices.tapSum (c, w, phi, voiceCount, spread, base, sweep, gain, sampleRate, voices.unwrittenFrom (j)));
            channels[c][j] = y * wet + x;
            voices.write (c, w, x);
        }

        if (++w >= length)
            w = 0;

        phi += (float) (hz * voices.inverseRate);

        if (phi >= 1.0f)
            phi -= 1.0f;
    }

    voices.writeIndex = w;
    voices.lfoPhase = phi;
    voices.noteWritten (numSamples, std::min (numOutputChannels, 2));
}
} // namespace QEL
