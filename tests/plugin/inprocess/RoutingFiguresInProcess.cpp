// The figures program's own definitions of the routing figures that need the product's blocks: it runs them
// in this process, on the signal that reaches them in the chain (the Compress and Enhance modules at their
// defaults in front). The plug-in tests define the same figures by asking this program (RoutingFigures.cpp).
#include "plugin/RoutingFigures.h"
#include "plugin/RoutingSignals.h"

#include "modules/BreathProcessor.h"
#include "modules/CompressProcessor.h"
#include "modules/DeEssProcessor.h"
#include "modules/EnhanceProcessor.h"
#include "modules/ReverbProcessor.h"

#include <cmath>
#include <functional>

namespace tessaro::test
{
namespace
{
    constexpr int length = 44100; // the bundle's render of the voice
    constexpr int blockSize = 512;

    void runInBlocks (juce::QELProcessorBase& block, juce::AudioBuffer<float>& buffer)
    {
        block.prepare ({ RoutingSignals::rate, (juce::uint32) blockSize, 2 });
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
            float* channels[2] = { buffer.getWritePointer (0, start), buffer.getWritePointer (1, start) };
            block.process (channels, channels, n, 2, 2);
        }
    }

    juce::AudioBuffer<float> afterDefaultCompress()
    {
        auto buffer = RoutingSignals::voice (length);
        tessaro::dsp::CompressProcessor compress;
        runInBlocks (compress, buffer);
        return buffer;
    }

    juce::AudioBuffer<float> afterDefaultEnhance()
    {
        auto buffer = afterDefaultCompress();
        tessaro::dsp::EnhanceProcessor enhance;
        runInBlocks (enhance, buffer);
        return buffer;
    }

    /** The tone's level in an in-process render, over the samples the bundle's second half shows. */
    double toneDbAsRendered (const juce::AudioBuffer<float>& buffer, double hz, int latency)
    {
        return RoutingSignals::toneDb (buffer, hz, length / 2 - latency, length - latency);
    }

    double moves (double hz, int latency, const juce::AudioBuffer<float>& reference,
                  const juce::AudioBuffer<float>& changed)
    {
        return toneDbAsRendered (changed, hz, latency) - toneDbAsRendered (reference, hz, latency);
    }

    /** How far a block set one way moves the tone against the same block at rest, both behind the default
        Compress module. */
    double movesBehindCompress (double hz, int latency, juce::QELProcessorBase& resting,
                                juce::QELProcessorBase& changedBlock)
    {
        auto reference = afterDefaultCompress(), changed = reference;
        runInBlocks (resting, reference);
        runInBlocks (changedBlock, changed);
        return moves (hz, latency, reference, changed);
    }

    juce::AudioBuffer<float> shaped (juce::AudioBuffer<float> buffer, const std::function<double (double)>& curve)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, (float) curve (buffer.getSample (ch, i)));
        return buffer;
    }

    double tape (double x)
    {
        return std::atan (x);
    }

    double drivenTape (double x)
    {
        return 0.1 * std::atan (10.0 * x); // +20 dB in, -20 dB out
    }
} // namespace

double RoutingFigures::compressionMovesToneBy (double hz, int latency)
{
    auto reference = RoutingSignals::voice (length), changed = RoutingSignals::voice (length);
    tessaro::dsp::CompressProcessor atDefaults, atHalf;
    atHalf.setCompression (50.0f);
    runInBlocks (atDefaults, reference);
    runInBlocks (atHalf, changed);
    tessaro::dsp::EnhanceProcessor enhanceReference, enhanceChanged;
    runInBlocks (enhanceReference, reference);
    runInBlocks (enhanceChanged, changed);
    return moves (hz, latency, reference, changed);
}

double RoutingFigures::deEssMovesToneBy (double hz, int latency)
{
    tessaro::dsp::DeEssProcessor resting, full;
    full.setAmount (1.0f);
    return movesBehindCompress (hz, latency, resting, full);
}

double RoutingFigures::deNoiseMovesToneBy (double hz, int latency)
{
    const auto reference = afterDefaultEnhance();
    auto changed = afterDefaultCompress();
    tessaro::dsp::BreathProcessor gate;
    gate.setThreshold (-10.0f);
    runInBlocks (gate, changed);
    tessaro::dsp::DeEssProcessor resting;
    runInBlocks (resting, changed);
    return moves (hz, latency, reference, changed);
}

double RoutingFigures::airMovesToneBy (double hz, int latency)
{
    tessaro::dsp::EnhanceProcessor atDefaults, airy;
    airy.setAir (100.0f);
    return movesBehindCompress (hz, latency, atDefaults, airy);
}

double RoutingFigures::driveMovesToneBy (double hz, int latency)
{
    const auto input = afterDefaultEnhance();
    return moves (hz, latency, shaped (input, tape), shaped (input, drivenTape));
}

double RoutingFigures::quarterMixMovesToneBy (double hz, int latency)
{
    const auto input = afterDefaultEnhance();
    return moves (hz, latency, shaped (input, drivenTape),
                  shaped (input, [] (double x) { return 0.75 * x + 0.25 * drivenTape (x); }));
}

double RoutingFigures::roomDecaySeconds (double percent, int numSamples)
{
    auto buffer = RoutingSignals::click (numSamples);
    tessaro::dsp::ReverbProcessor room;
    room.setReverbType (1);
    room.setReverbTime ((float) percent);
    runInBlocks (room, buffer);
    return RoutingSignals::decaySeconds (buffer, 1000 + 64);
}
} // namespace tessaro::test
