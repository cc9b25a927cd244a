#pragma once

#include "core/PlatformPaths.h"
#include "core/PluginProcessor.h"
#include "plugin/HeaviestSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace render_test
{
using Settings = std::vector<tessaro::test::Setting>;

/** Seeded white noise at -6 dBFS from `start` for `length` samples, with raised-cosine edges of `edge` samples, in
    a silent stereo buffer of `total` samples: an independent series per channel. */
inline juce::AudioBuffer<float> noiseBurst (int seed, int start, int length, int edge, int total)
{
    juce::AudioBuffer<float> buffer (2, total);
    buffer.clear();
    juce::Random random (seed);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const int fromEdge = std::min (i, length - 1 - i);
            const double gain =
                fromEdge >= edge ? 1.0 : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * fromEdge / edge);
            buffer.setSample (ch, start + i, (float) (0.5 * gain * (2.0 * random.nextDouble() - 1.0)));
        }
    return buffer;
}

/** Copies the shipped preset bank where a new instance finds its factory presets (call inside a Sandbox). */
inline void installFactoryBank()
{
    static const juce::File shippedPresets { TESSARO_SOURCE_DIR "/resources/presets" };
    const auto root = QEL::PlatformPaths::presetRoot ("Orvane", "Orvane Tessaro");
    EXPECT_TRUE (root.createDirectory());
    EXPECT_TRUE (shippedPresets.copyDirectoryTo (root));
}

/** Sets each parameter from its plain value, as a host restoring a project does. */
inline void applySettings (OrvaneTessaroAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, plain] : settings)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }
}

/** Runs the buffer through the processor in place, in blocks of `blockSize` (the last one shorter); `afterBlock`,
    when given, is called after each block with the sample it ended at. */
inline void processInBlocks (OrvaneTessaroAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize,
                             const std::function<void (int)>& afterBlock = {})
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int count = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, count);
        processor.processBlock (block, midi);
        if (afterBlock)
            afterBlock (start + count);
    }
}
} // namespace render_test
