#pragma once

#include "dsp/base/QELProcessorBase.h"
#include "dsp/base/SteadyClock.h"
#include "dsp/reverb/SkyReverbProcessorBase.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace tessaro::dsp
{
/** Holds the Space module's reverb engine and swaps engines without stopping the sound.

    A type change stores the chosen type, whichever thread it comes from (under host automation it is the audio
    thread), and asks the process's builder thread (ReverbBuilderThread) to build, configure and prepare the
    engine, fault in its memory, list what its first blocks will use, and park it in one atomic slot; the audio
    thread takes it with one exchange when no take-over is running. The taken engine first warms up: each block
    brings a slice of that memory into the audio thread's cache (warmUpBytesPerSample per sample of the block)
    while the running engine plays on alone, so the blocks that then run both engines do not wait for memory the
    builder wrote. Then the holder crossfades from the running engine (or from the input) to the new one over
    `crossfadeSeconds`, whatever the block size; the new engine's input rises over the same time, so it never
    starts on a step. Engines the audio thread lets go (replaced, faded out, unwanted, or discarded with their
    tail) go into a fixed queue that the builder thread empties and frees.

    Where waiting would make a render depend on the clock, nothing waits: `prepare` builds the chosen engine at
    once, a type chosen on the set-up thread before the first block after `prepare` (or on any thread inside a
    BuildOnThisThread scope) is built on that thread and is in place for the first block (replacing outright an engine
    that no block has played yet, or the input when none ran: heard from the first sample, as if chosen before
    `prepare`), and in offline processing
    the audio thread builds a chosen engine itself and crossfades to it in the block the choice arrives in. Blocks that
    run far ahead of the clock without the host saying it renders offline (an export) have no deadline either: a
    chosen engine the builder has not delivered after `overdueSeconds` of such audio is built by the block as offline,
    so a busy builder never leaves the old type playing through the rest of a render.
    The thread that processes the blocks (the one that has run them, or one the system schedules in real time) never
    builds, locks or frees in real time, whatever it is asked to set up: its choices go to the builder thread.
    The reverb time is handed over as an atomic and applied at the start of a block. */
class ReverbProcessor : public juce::QELProcessorBase
{
public:
    using Engine = QEL::SkyReverbProcessorBase;
    /** Builds the engine of a type (1..4) with its own recipe, or nullptr; called on whichever thread builds. */
    using EngineFactory = std::function<std::unique_ptr<Engine> (int type)>;

    /** Switched on, no engine, reverb time 50; engines come from the factory (the product's by default).
        `whileDeciding` (tests) runs on a thread that decides whether to build, between its look at the type the
        audio thread took and its look at the parked engine. */
    explicit ReverbProcessor (EngineFactory factory = makeEngine, std::function<void()> whileDeciding = {});
    /** Frees every engine it holds; a build in progress is abandoned to the builder thread, never waited for. */
    ~ReverbProcessor() override;

    /** 0 fades the reverb out (its engine is freed once the fade has ended); 1 Bright Room, 2 Dark Room,
        3 Cathedral, 4 Outer Space have that engine built. Any thread; never blocks the audio thread. */
    void setReverbType (int type);
    /** Reverb time in percent, given to the running engine at the next block and to every later one.
        Any thread. */
    void setReverbTime (float percent);
    /** True while the host renders offline: a type change then takes effect in the block it arrives in. */
    void setNonRealtime (bool isNonRealtime) noexcept { offline.store (isNonRealtime); }
    /** The host has run a block, also one in which this holder was off and did not process (audio thread): the
        calling thread is the one that processes. */
    void noteHostBlock() noexcept;

    /** While one is alive on a thread, a type chosen on that thread is built there and parked for the next block
        (a restored state, a preset load). */
    class BuildOnThisThread
    {
    public:
        BuildOnThisThread() noexcept;
        ~BuildOnThisThread();
        BuildOnThisThread (const BuildOnThisThread&) = delete;
        BuildOnThisThread& operator= (const BuildOnThisThread&) = delete;

        /** True inside a scope on the calling thread. */
        static bool isActive() noexcept;
    };

    /** The base's preparation; then the chosen engine runs prepared for the new rate, without a crossfade,
        and nothing waits in the slot. Keeps the running engine and its tail when the rate is unchanged. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Starts again as a new holder prepared at this rate does, in place: a running crossfade ends (the outgoing
        engine is let go), the chosen engine takes over if it waits ready, and the running engine's state goes
        back to that of a new engine. An engine of another type than the chosen one is let go even when the
        chosen one is not built yet (it then fades in from the input when it is). Allocates, frees and waits
        for nothing. */
    void reset() override;
    /** Puts the modulations of the engines that are heard back at their start, in place, for a holder whose
        engines have taken nothing but silence since they last started; a crossfade and everything else stays.
        Audio thread. */
    void restartModulators() noexcept;
    /** Stores a non-zero tempo; the running engines receive every value, 0 included. Audio thread. */
    void setTempo (double bpm) override;
    /** Takes over a parked engine, runs the crossfade or the current engine, in place. */
    void processImpl (const float* const* in, float* const* out, int numSamples, int numInputChannels,
                      int numOutputChannels) override;
    using juce::QELProcessorBase::processImpl;
    /** The off fade has ended: the engines and their tails are let go, and freed by the builder thread. */
    void clearBuffers() override;

    /** Lets the running engines go, so nothing from before is heard again; the builder makes a fresh engine
        of the chosen type. Audio thread, or while no block is processed. */
    void discardTail() noexcept;
    /** Builds the chosen engine now on the calling thread, if it is neither running nor parked, and parks it;
        frees the engines let go. Never on the audio thread of a real-time stream; the builder thread does the
        same when asked. */
    void buildChosenEngine();

    /** Builds the product's engine for a type (1..4) with its per-type settings; nullptr for any other type. */
    static std::unique_ptr<Engine> makeEngine (int type);

    /** The stored reverb time in percent. */
    float getReverbTime() const noexcept;
    /** The type last chosen. */
    int getChosenType() const noexcept;
    /** The type of the running engine, 0 while none runs (audio thread). */
    int getCurrentType() const noexcept { return running != nullptr ? running->type : 0; }
    /** The running engine, or nullptr (audio thread). */
    Engine* getCurrentEngine() const noexcept { return running != nullptr ? running->engine.get() : nullptr; }
    /** True while an engine waits in the slot. */
    bool hasPendingEngine() const noexcept;
    /** True while the audio thread takes a new engine over: warms it up, then crossfades to it (audio thread). */
    bool isCrossfading() const noexcept { return fadeLength > 0 || incoming != nullptr; }
    /** True while a taken engine warms up, before the crossfade to it starts (audio thread). */
    bool isWarmingUp() const noexcept { return incoming != nullptr; }

    /** The wet/dry value every engine receives; the module's blend does the real mix. */
    static constexpr float engineMix = 100.0f;
    /** Length of the crossfade from one engine (or the input) to the next. */
    static constexpr double crossfadeSeconds = 0.02;
    /** Bytes of a taken engine's memory brought into the cache per sample of a block while it warms up. */
    static constexpr std::size_t warmUpBytesPerSample = 1024;
    /** Audio after which blocks running ahead of the clock build a chosen engine the builder has not delivered. */
    static constexpr double overdueSeconds = 10.0;
    /** How many times faster than the clock that audio must have run: a stream that far ahead of a device has the
        time to build. */
    static constexpr double aheadOfClockRatio = 2.0;

private:
    /** An engine with what it was built for. */
    struct EngineRecord
    {
        std::unique_ptr<Engine> engine;
        int type = 0;
        double sampleRate = 0.0;
        /** The reverb time the engine runs at: the stored time when built, then each one a block applied. */
        float decay = 50.0f;
        /** What the engine's first blocks, through the end of the crossfade, will read and write. */
        QEL::WorkingSet workingSet;
    };

    /** A fixed single-producer (audio thread), single-consumer (builder) queue of records to free. */
    class RetiredQueue
    {
    public:
        ~RetiredQueue() { freeAll(); }
        /** Room for `count` more records. */
        bool hasRoom (int count = 1) const noexcept { return fifo.getFreeSpace() >= count; }
        /** Hands over a record; false (and the record kept by the caller) when full. */
        bool push (std::unique_ptr<EngineRecord>& record) noexcept;
        /** Frees every queued record (consumer side); true when there was one. */
        bool freeAll();

    private:
        static constexpr int capacity = 32;
        juce::AbstractFifo fifo { capacity };
        EngineRecord* slots[capacity] {};
    };

    /** What the builder thread shares with the holder; it outlives the holder while a build runs. */
    struct BuildSide;

    /** While alive, the audio side moves engines out of the slot and publishes the type it took, as one step for
        a thread that decides whether to build. */
    class TakeWindow
    {
    public:
        explicit TakeWindow (BuildSide& buildSide) noexcept;
        ~TakeWindow();
        TakeWindow (const TakeWindow&) = delete;
        TakeWindow& operator= (const TakeWindow&) = delete;

    private:
        BuildSide& side;
    };

    static void applySharedSettings (Engine& engine, float decayPercent);
    bool buildsOnCallingThread() const noexcept;
    bool isProcessingThread() const noexcept;
    void noteProcessingThread() noexcept;
    void requestBuilder() noexcept;

    bool chosenEngineIsOverdue (int numSamples) noexcept;
    void applyPendingDecay();
    void takeChosenEngineNow (bool firstBlock);
    void takeParkedEngine (bool firstBlock) noexcept;
    void warmUpIncoming (int numSamples) noexcept;
    void startCrossfade() noexcept;
    bool isReadyToRun (const std::unique_ptr<EngineRecord>& record) const noexcept;
    void publishTakenType() noexcept;
    void startAsANewHolder() noexcept;
    void retire (std::unique_ptr<EngineRecord>& record) noexcept;
    float fadeWeight (int offset) const noexcept;
    void fadeInInput (float* const* input, int channels, int numSamples) const noexcept;
    void processCrossfade (float* const* out, int numSamples, int numInputChannels, int numOutputChannels);

    std::shared_ptr<BuildSide> side;

    /** running: heard; fadingOut: faded out by the crossfade; incoming: taken from the slot, warming up. */
    std::unique_ptr<EngineRecord> running, fadingOut, incoming;
    int fadeLength = 0, fadePosition = 0;
    /** False from prepare or reset until a block has run, whether this holder processed it or was off: the set-up
        thread builds a choice in place meanwhile, and the first block starts the chosen engine without a fade. */
    std::atomic<bool> blockRunSincePrepare { false };
    std::atomic<std::thread::id> setUpThread {};
    /** The thread that ran the last block (or host block); never one to build on in real time. */
    std::atomic<std::thread::id> processingThread {};
    std::atomic<bool> offline { false };
    /** Samples the blocks have run since the chosen engine was neither taken nor warming up (-1: it is), and when
        the first of them ran. */
    juce::int64 missingSamples = -1;
    SteadyClock::time_point missingSince {};
    juce::AudioBuffer<float> incomingScratch, outgoingScratch;

    JUCE_DECLARE_NON_COPYABLE (ReverbProcessor)
};
} // namespace tessaro::dsp
