#pragma once

#include "Waiting.h"
#include "core/WakeSemaphore.h"
#include "modules/ReverbProcessor.h"

#include <atomic>
#include <functional>
#include <new>
#include <thread>

namespace reverb_test
{
/** A stand-in engine that ignores its input and outputs a constant marker (0.1 to 0.9, set by its serial number), so a
    listener can tell which engine is sounding, and records every setting it receives. */
class MarkerEngine : public QEL::SkyReverbProcessorBase
{
public:
    static inline std::atomic<int> live { 0 };
    static inline std::atomic<int> built { 0 };
    /** Engines freed inside a block: a test marks its thread as the audio thread while it runs one. */
    static inline std::atomic<int> freedOnAudioThread { 0 };
    static inline std::atomic<std::thread::id> audioThread {};

    explicit MarkerEngine (int engineType) : type (engineType), serial (++built) { ++live; }
    ~MarkerEngine() override
    {
        --live;
        if (std::this_thread::get_id() == audioThread.load())
            ++freedOnAudioThread;
    }

    float marker() const noexcept { return (float) (serial % 9 + 1) / 10.0f; }

    void processImpl (const float* const*, float* const* out, int numSamples, int, int numOutputChannels) override
    {
        for (int channel = 0; channel < numOutputChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                out[channel][i] = marker();
    }
    using QEL::SkyReverbProcessorBase::processImpl;

    void prepareToPlay (double rate, int blockSize) override
    {
        QEL::SkyReverbProcessorBase::prepareToPlay (rate, blockSize);
        ++prepareCount;
    }
    void reset() override
    {
        QEL::SkyReverbProcessorBase::reset();
        ++resetCount;
    }
    void setTempo (double bpm) override
    {
        QEL::SkyReverbProcessorBase::setTempo (bpm);
        lastTempo = bpm;
    }

    void setDecay (float v) override { decay = v; }
    void setPreDelay (float) override {}
    void setPreDelayNote (qel::TimeUtils::TempoSyncTimes) override {}
    void setMix (float v) override { mix = v; }
    void setUseAltMix (bool v) override { altMix = v; }
    void setTone (float) override {}
    void setMod (float v) override { modPercent = v; }
    void setModRateNote (qel::TimeUtils::TempoSyncTimes) override {}
    void setSaturation (float) override {}
    void setFollow (float) override {}
    void setDuck (float) override {}
    void setComp (float) override {}
    void setDisintegrate (float) override {}
    void setPitch (float) override {}
    void setFreeze (bool) override {}
    void setKill (bool) override {}
    void setSync (bool) override {}
    void setMassive (bool) override {}
    void setWidth (float) override {}
    void setWetHighPassFilterCutoff (float hz) override { highPass = hz; }
    void setWetLowPassFilterCutoff (float hz) override { lowPass = hz; }
    void setMonoLowEnd (bool v) override { monoLowEnd = v; }
    void setModEnabled (bool) override {}

    const int type;
    const int serial;
    float decay = -1.0f, mix = -1.0f, highPass = -1.0f, lowPass = -1.0f;
    bool altMix = false, monoLowEnd = true;
    double lastTempo = -1.0;
    int prepareCount = 0;
    int resetCount = 0;
};

/** Holds the first decision whether to build made after `arm`, between its look at the type the audio thread took
    and its look at the parked engine, until `release`: a test acts on the other side meanwhile. */
struct DecisionGate
{
    /** The next decision stops at the gate. */
    void arm() { armed.store (true); }
    /** Waits until a decision stands at the gate (false when the suite's deadline passed first). */
    bool waitForArrival() { return arrived.waitFor (test_support::waitDeadlineMs); }
    /** Lets the decision at the gate go on. */
    void release() { go.post(); }

    /** Called by the deciding thread. */
    void pass()
    {
        if (! armed.exchange (false))
            return;
        arrived.post();
        go.wait();
    }

private:
    std::atomic<bool> armed { false };
    QEL::WakeSemaphore arrived, go;
};

/** What a marker holder's engine factory reads; shared with the factory, which may outlive the holder on the
    builder thread. */
struct MarkerControls
{
    std::atomic<int> failingType { -1 };
    /** Runs while an engine is being built, after the request has read the holder's rate. */
    std::function<void()> duringBuild;
    DecisionGate decisionGate;
};

/** The holder with marker engines; the type set in failingType throws as if memory ran out. */
class MarkerHolder : public tessaro::dsp::ReverbProcessor
{
public:
    MarkerHolder() : MarkerHolder (std::make_shared<MarkerControls>()) {}

    std::atomic<int>& failingType;
    std::function<void()>& duringBuild;
    DecisionGate& decisionGate;
    /** Expires once the holder and whatever of it the builder thread still serves are gone. */
    std::weak_ptr<MarkerControls> controlsInUse() const { return controls; }

    MarkerEngine* running() const { return static_cast<MarkerEngine*> (getCurrentEngine()); }

private:
    explicit MarkerHolder (std::shared_ptr<MarkerControls> shared)
        : tessaro::dsp::ReverbProcessor (
              [shared] (int type) -> std::unique_ptr<Engine>
              {
                  if (type == shared->failingType.load())
                      throw std::bad_alloc();
                  if (shared->duringBuild)
                      shared->duringBuild();
                  return std::make_unique<MarkerEngine> (type);
              },
              [shared] { shared->decisionGate.pass(); }),
          failingType (shared->failingType), duringBuild (shared->duringBuild), decisionGate (shared->decisionGate),
          controls (std::move (shared))
    {
    }

    std::shared_ptr<MarkerControls> controls;
};
} // namespace reverb_test

namespace reverb_test
{
/** Keeps the process's one builder thread busy with a build of its own holder until destroyed: an engine asked of the
    builder meanwhile does not come, so a test sees exactly what was built without it. */
class StalledBuilder
{
public:
    StalledBuilder()
    {
        holder.prepare ({ 48000.0, 64, 2 });
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        holder.process (block.getArrayOfWritePointers(), block.getArrayOfWritePointers(), 64, 2, 2);
        holder.duringBuild = [this]
        {
            if (left.load())
                return;
            building.post();
            leave.wait();
            left.store (true);
        };
        holder.setReverbType (1); // from the thread that ran its block: left to the builder
        stalled = building.waitFor (test_support::waitDeadlineMs);
    }

    ~StalledBuilder()
    {
        leave.post();
        if (stalled)
            test_support::waitFor ([this] { return left.load(); });
        // The abandoned build ends on the builder thread, which frees it.
    }

    /** False when the builder did not start the build within the suite's deadline. */
    bool stalled = false;

private:
    QEL::WakeSemaphore building, leave;
    std::atomic<bool> left { false };
    MarkerHolder holder;
};
} // namespace reverb_test
