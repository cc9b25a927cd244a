#pragma once

// What the change-block rows share: the setting they run (the factory start state with the Bright Room reverb
// at 50 and the Tape echo at 40, stereo, 48 kHz), parameters set as host automation sets them on the audio
// thread, and blocks of the voice timed one by one.

#include "BlockTiming.h"

#include "core/PlatformPaths.h"
#include "core/PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace change_timing
{
/** Repetitions of a change in one run, and ordinary blocks timed before each change (twice as many are run). */
constexpr int repetitions = 41;
constexpr int ordinaryPerRepetition = 24;

/** The middle value (the upper one of an even count), 0 for none. */
inline double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/** Sets a parameter the way the VST3 wrapper does on the audio thread. */
inline void automate (OrvaneTessaroAudioProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.parameters.getParameter (id);
    const float normalised = parameter->convertTo0to1 (plain);
    parameter->setValue (normalised);
    parameter->sendValueChangedMessageToListeners (normalised);
}

/** Feeds the voice to a processor block by block. */
class Timed
{
public:
    Timed (OrvaneTessaroAudioProcessor& p, int blockSize) : processor (p), block (2, blockSize) {}

    /** Runs the next block of the voice (beforeBlock first, inside the timing); returns its wall time in seconds. */
    double process (const std::function<void()>& beforeBlock = {})
    {
        const auto& voice = bench_timing::voice();
        const int n = block.getNumSamples();
        if (position + n > voice.getNumSamples())
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, voice, ch, position, n);
        position += n;

        const double cpuStart = bench_timing::threadSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (beforeBlock)
            beforeBlock();
        processor.processBlock (block, midi);
        const auto end = std::chrono::steady_clock::now();
        lastCpuSeconds = bench_timing::threadSeconds() - cpuStart;
        return std::chrono::duration<double> (end - start).count();
    }

    /** The thread's CPU time of the last block, in seconds. */
    double lastCpuSeconds = 0.0;

private:
    OrvaneTessaroAudioProcessor& processor;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    int position = 0;
};

/** A plug-in in the change setting, its files in a temporary folder, prepared for blocks of blockSize, the reverb
    engine built and 200 blocks of the voice run. */
struct ChangeSetting
{
    explicit ChangeSetting (int blockSize) : blocks (processor, blockSize)
    {
        processor.prepareToPlay (bench_timing::sampleRate, blockSize);
        for (const auto& [id, plain] :
             { std::pair { "paramSpaceReverbType", 1.0f }, std::pair { "paramSpaceReverbAmount", 50.0f },
               std::pair { "paramSpaceDelayType", 2.0f }, std::pair { "paramSpaceDelayAmount", 40.0f } })
            automate (processor, id, plain);
        processor.tessaroProcessor.spaceProcessor.reverbStage.reverb.buildChosenEngine();
        for (int i = 0; i < 200; ++i)
            blocks.process();
    }

    ~ChangeSetting() { folder.deleteRecursively(); }

    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tessaro-bench", {}, false);
    QEL::PlatformPaths::ScopedBaseOverride paths { folder };
    OrvaneTessaroAudioProcessor processor;
    Timed blocks;
};
} // namespace change_timing
