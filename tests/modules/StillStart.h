#pragma once

// A module that stood still for seconds meets a sound as a new one does, whether it was started again just before
// the sound or not: every glide, crossfade and detector stands where silence leaves it.
//
// Three renders of the same sound are compared bit for bit: a new module (its settings set before its first
// block), one that first ran seconds of exact silence, and one that ran the same silence and was started again
// (restart, or only its modulators) a moment before the sound.

#include "ChainTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace still_start
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
/** The silence a still module runs before the sound: whole blocks, a little over three seconds. */
constexpr int stillSamples = 300 * blockSize;

/** Seeded white noise peaking at `level` (-6 dBFS by default) for 0.3 s with 5 ms raised-cosine edges, after `gap`
    samples of silence and followed by 0.2 s of it. */
inline juce::AudioBuffer<float> soundAfter (int gap, float level = 0.5f)
{
    const int length = (int) (0.3 * rate), edge = (int) (0.005 * rate);
    juce::AudioBuffer<float> buffer (2, gap + length + (int) (0.2 * rate));
    buffer.clear();
    juce::Random random (11);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const int fromEdge = std::min (i, length - 1 - i);
            const double gain =
                fromEdge >= edge ? 1.0 : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * fromEdge / edge);
            buffer.setSample (ch, gap + i, (float) (level * gain * (2.0 * random.nextDouble() - 1.0)));
        }
    return buffer;
}

/** Runs a buffer through the block entry in place, in blocks of blockSize, with denormals flushed as a host's
    audio thread has them. */
template <typename Module> void run (Module& module, juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        float* channels[2] = { buffer.getWritePointer (0, start), buffer.getWritePointer (1, start) };
        module.process (channels, channels, n, 2, 2);
    }
}

using chain_test::bitIdentical;

/** What a module renders for the sound (peaking at `level`) `gap` samples on, after `still` samples of silence and
    then `start` (when given). `make` builds the module with its settings and prepares it at rate for blocks of
    blockSize. */
template <typename Module>
juce::AudioBuffer<float> render (const std::function<std::unique_ptr<Module>()>& make, int still,
                                 const std::function<void (Module&)>& start, int gap, float level = 0.5f)
{
    auto module = make();
    juce::AudioBuffer<float> silence (2, still);
    silence.clear();
    run (*module, silence);
    if (start)
        start (*module);
    auto sound = soundAfter (gap, level);
    run (*module, sound);
    return sound;
}

/** Expects the sound (peaking at `level`) 0 to 25 ms after a start of a still module, and (for a module without
    modulators, whose stillness alone moves nothing) after stillness alone, to come out as from a new module. */
template <typename Module>
void expectStillStartsAsNew (const std::function<std::unique_ptr<Module>()>& make,
                             const std::function<void (Module&)>& start, bool modulated = false, float level = 0.5f)
{
    for (const int gap : { 0, 1, 480, 1200 })
    {
        const auto fresh = render<Module> (make, 0, {}, gap, level);
        EXPECT_GT (fresh.getMagnitude (0, fresh.getNumSamples()), level / 50.0f);
        if (! modulated)
        {
            EXPECT_TRUE (bitIdentical (render<Module> (make, stillSamples, {}, gap, level), fresh))
                << "still, sound after " << gap << " samples";
        }
        EXPECT_TRUE (bitIdentical (render<Module> (make, stillSamples, start, gap, level), fresh))
            << "still, started, sound after " << gap << " samples";
    }
}

/** Expects a module whose settings moved while it stood still and ran no block, started again, to render the
    sound 0 to 25 ms on as a new module built with the new settings: no glide from the old ones is heard. */
template <typename Module>
void expectStartMeetsTheNewSettings (const std::function<std::unique_ptr<Module>()>& makeOld,
                                     const std::function<void (Module&)>& change,
                                     const std::function<std::unique_ptr<Module>()>& makeNew,
                                     const std::function<void (Module&)>& start)
{
    for (const int gap : { 0, 480, 1200 })
    {
        const auto fresh = render<Module> (makeNew, 0, {}, gap);
        const auto changedAndStarted = [&] (Module& module)
        {
            change (module);
            start (module);
        };
        EXPECT_TRUE (bitIdentical (render<Module> (makeOld, stillSamples, changedAndStarted, gap), fresh))
            << "sound after " << gap << " samples";
    }
}
} // namespace still_start
