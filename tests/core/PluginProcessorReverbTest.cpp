// The reverb's engines as the processor hands a host's calls to them: offline processing, restored states and the
// thread that runs the blocks. The process's builder thread is kept busy (StalledBuilder) while it matters, so each
// test sees what was built without it, the same on any machine.
#include "core/Params.h"
#include "core/ProcessorFixture.h"
#include "modules/ReverbTestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A new processor with the reverb fully wet and `type` chosen, not prepared yet. */
std::unique_ptr<state_test::Processor> makeUnpreparedReverbProcessor (int type, bool offline = false)
{
    auto processor = state_test::makeProcessor();
    processor->setPlayConfigDetails (2, 2, rate, blockSize);
    processor->setNonRealtime (offline);
    state_test::setValue (*processor, Params::paramSpaceReverbAmount, 100.0f);
    state_test::setValue (*processor, Params::paramSpaceReverbType, (float) type);
    return processor;
}

/** The same, prepared as a host prepares it. */
std::unique_ptr<state_test::Processor> makeReverbProcessor (int type, bool offline = false)
{
    auto processor = makeUnpreparedReverbProcessor (type, offline);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = a.size() == b.size() ? 0.0f : INFINITY;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

/** Feeds `blocks` blocks of the same noise as every other call with the same `first` block number; appends the left
    output. */
void play (state_test::Processor& processor, int first, int blocks, std::vector<float>& out)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = first; b < first + blocks; ++b)
    {
        juce::Random noise (b + 1);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, 0.2f * (noise.nextFloat() - 0.5f));
        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
}

/** Runs `work` on a thread of its own, as a host's audio thread, and waits for it. */
void onAudioThread (const std::function<void()>& work)
{
    std::thread (work).join();
}

juce::MemoryBlock stateWithReverb (int type)
{
    auto source = makeReverbProcessor (type);
    juce::MemoryBlock state;
    source->getStateInformation (state);
    return state;
}
} // namespace

// Offline (the host says so through the processor), a reverb type chosen by automation is heard in the block it
// arrives in: the audio thread builds the engine itself, whatever the builder thread is doing.
TEST (PluginProcessorReverb, OfflineATypeChangeIsHeardInTheBlockItArrivesIn)
{
    test_support::Sandbox sandbox;
    reverb_test::StalledBuilder busy;
    ASSERT_TRUE (busy.stalled);

    auto changed = makeReverbProcessor (1, true), kept = makeReverbProcessor (1, true);
    std::vector<float> changedOut, keptOut;
    play (*changed, 0, 8, changedOut);
    play (*kept, 0, 8, keptOut);
    ASSERT_EQ (changedOut, keptOut);

    state_test::setValue (*changed, Params::paramSpaceReverbType, 4.0f); // automation, on the thread of the blocks
    changedOut.clear();
    keptOut.clear();
    play (*changed, 8, 1, changedOut);
    play (*kept, 8, 1, keptOut);
    EXPECT_NE (changedOut, keptOut) << "the Outer Space is not heard in the block of the change";
}

// A state restored on the host's thread while blocks run on the audio thread brings its reverb by itself: the restore
// builds the engine, so every render from there is the same, builder thread or not.
TEST (PluginProcessorReverb, ARestoredStateBringsItsReverbWithoutTheBuilderThread)
{
    test_support::Sandbox sandbox;
    const auto darkRoom = stateWithReverb (2), brightRoom = stateWithReverb (1);
    reverb_test::StalledBuilder busy;
    ASSERT_TRUE (busy.stalled);

    const auto render = [] (const juce::MemoryBlock& state)
    {
        auto processor = makeReverbProcessor (1);
        std::vector<float> out;
        onAudioThread ([&] { play (*processor, 0, 4, out); });
        processor->setStateInformation (state.getData(), (int) state.getSize());
        out.clear();
        onAudioThread ([&] { play (*processor, 4, 40, out); });
        return out;
    };
    const auto restored = render (darkRoom);
    EXPECT_EQ (render (darkRoom), restored) << "two renders after the same restore differ";
    EXPECT_NE (render (brightRoom), restored) << "the restored Dark Room is not heard";
}

// A host that prepares on its audio thread and runs blocks there with the reverb Off, then automates the reverb type
// there: that thread builds nothing (while the builder thread is busy, no engine is heard at all; the reverb's own
// switch only rounds the input's last bit).
TEST (PluginProcessorReverb, AnAudioThreadThatAlsoPreparedBuildsNoEngineAfterBlocksWithTheReverbOff)
{
    test_support::Sandbox sandbox;
    reverb_test::StalledBuilder busy;
    ASSERT_TRUE (busy.stalled);

    auto changed = makeUnpreparedReverbProcessor (0), kept = makeUnpreparedReverbProcessor (0);
    std::vector<float> changedOut, keptOut;
    onAudioThread (
        [&]
        {
            for (auto* processor : { changed.get(), kept.get() })
                processor->prepareToPlay (rate, blockSize);
            play (*changed, 0, 8, changedOut);
            play (*kept, 0, 8, keptOut);
            state_test::setValue (*changed, Params::paramSpaceReverbType, 2.0f);
            play (*changed, 8, 8, changedOut);
            play (*kept, 8, 8, keptOut);
        });
    EXPECT_LT (largestDifference (changedOut, keptOut), 1.0e-5f) << "an engine was built on the audio thread";
}

// The reverb set Off holds no engine, whichever way the setting reaches the processor: before a prepare, after the
// prepare and before the first block (a restored project, or a host sending its values), among the first block's
// changes on the thread that runs it, or while playing. A Bright Room runs first, as the factory start state has it.
TEST (PluginProcessorReverb, ReverbOffHoldsNoEngineWhicheverWayItIsSet)
{
    test_support::Sandbox sandbox;
    using Road = std::function<void (state_test::Processor&)>;
    const auto setOff = [] (state_test::Processor& p) { state_test::setValue (p, Params::paramSpaceReverbType, 0.0f); };
    const auto playOnAudioThread = [] (state_test::Processor& p, int blocks)
    {
        std::vector<float> out;
        onAudioThread ([&] { play (p, 0, blocks, out); });
    };
    const std::pair<const char*, Road> roads[] = {
        { "before a prepare",
          [&] (state_test::Processor& p)
          {
              playOnAudioThread (p, 2);
              setOff (p);
              p.prepareToPlay (rate, blockSize);
          } },
        { "after the prepare, before the first block", setOff },
        { "among the first block's changes",
          [&] (state_test::Processor& p)
          {
              std::vector<float> out;
              onAudioThread (
                  [&]
                  {
                      setOff (p);
                      play (p, 0, 1, out);
                  });
          } },
        { "while playing",
          [&] (state_test::Processor& p)
          {
              playOnAudioThread (p, 2);
              setOff (p);
          } },
    };
    for (const auto& [name, road] : roads)
    {
        SCOPED_TRACE (name);
        auto processor = makeReverbProcessor (1);
        auto& reverb = processor->tessaroProcessor.spaceProcessor.reverbStage.reverb;
        ASSERT_NE (reverb.getCurrentEngine(), nullptr);
        road (*processor);
        playOnAudioThread (*processor, 8);
        EXPECT_EQ (reverb.getCurrentEngine(), nullptr);
        EXPECT_FALSE (reverb.isCrossfading());
        EXPECT_FALSE (reverb.hasPendingEngine());
    }
}
