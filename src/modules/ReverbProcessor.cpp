#include "modules/ReverbProcessor.h"

#include "modules/ReverbBuilderThread.h"

#include "dsp/reverb/SkyChoraleReverbProcessor.h"
#include "dsp/reverb/SkyCloudReverbProcessor.h"
#include "dsp/reverb/SkyPlateReverbProcessor.h"
#include "dsp/reverb/SkyRoomReverbProcessor.h"

#include <new>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tessaro::dsp
{
namespace
{
    constexpr float sharedModulation = 50.0f;
    constexpr float wetHighPassHz = 20.0f;
    constexpr float wetLowPassHz = 20000.0f;

    int& buildScopesOnThisThread() noexcept
    {
        thread_local int depth = 0;
        return depth;
    }

    /** True on a thread the system schedules in real time, as hosts run their audio threads where they may. */
    bool scheduledInRealTime() noexcept
    {
#if defined(__linux__)
        const int policy = sched_getscheduler (0);
        return policy == SCHED_FIFO || policy == SCHED_RR;
#else
        return false;
#endif
    }
} // namespace

//==============================================================================
struct ReverbProcessor::BuildSide : ReverbBuilderThread::Client
{
    BuildSide (EngineFactory engineFactory, std::function<void()> seam)
        : factory (std::move (engineFactory)), whileDeciding (std::move (seam))
    {
    }
    ~BuildSide() override { delete pending.exchange (nullptr); }

    void serve() override { buildChosenEngine (true); }

    /** Builds and parks the chosen engine if it is neither taken nor parked (nor parked with another reverb time,
        when sameTime is set); first frees the retired engines when asked (never on the audio thread). */
    void buildChosenEngine (bool freeRetired, bool sameTime = false);
    /** A new engine of a type, configured and prepared (caller holds buildLock). */
    std::unique_ptr<EngineRecord> build (int type, double rate);
    bool chosenEngineIsReady (int type, double rate, bool sameTime) const;
    bool parkedEngineServes (int type, double rate, bool sameTime) const noexcept;
    /** Frees a parked engine of another type or rate than chosen (caller holds buildLock). */
    void freeUnwantedParkedEngine (int type, double rate);
    void publish (std::unique_ptr<EngineRecord> record);
    void listAndFaultIn (EngineRecord& record) const;

    const EngineFactory factory;
    const std::function<void()> whileDeciding;
    std::atomic<float> decay { 50.0f };
    std::atomic<int> chosenType { 0 };
    /** Counts type choices and discarded tails, so the builder knows when to look again. */
    std::atomic<int> requestSerial { 0 };
    /** The type of the engine taken last (warming up or running), 0 for none: the builder need not build it. */
    std::atomic<int> runningType { 0 };
    /** 0 until the holder is prepared: nothing is built for a rate no block will run at. */
    std::atomic<double> preparedRate { 0.0 };
    std::atomic<int> preparedBlockSize { 1 };
    std::atomic<double> tempo { 120.0 };
    /** Set when the holder has gone: a build in progress is finished and freed with this side. */
    std::atomic<bool> abandoned { false };
    std::atomic<EngineRecord*> pending { nullptr };
    /** What the engine parked last was built for. Only holders of the build lock park engines, so while one of them
        sees the slot filled it holds that engine: it reads these instead of the engine, which the audio thread may
        take and a holder's destructor free at any moment. */
    std::atomic<int> parkedType { 0 };
    std::atomic<double> parkedRate { 0.0 };
    std::atomic<float> parkedDecay { 50.0f };
    /** Odd while the audio side moves engines out of the slot and has not yet published the type it took: the
        builder's decision reads the slot and the taken type only between two equal, even values. */
    std::atomic<unsigned> takeSerial { 0 };
    RetiredQueue retired;
    /** Held while an engine is built and published, and while prepare sorts the engines; the audio thread takes
        it only in offline processing or far ahead of the clock. */
    juce::CriticalSection buildLock;
    int failedSerial = -1;
};

//==============================================================================
ReverbProcessor::BuildOnThisThread::BuildOnThisThread() noexcept
{
    ++buildScopesOnThisThread();
}

ReverbProcessor::BuildOnThisThread::~BuildOnThisThread()
{
    --buildScopesOnThisThread();
}

bool ReverbProcessor::BuildOnThisThread::isActive() noexcept
{
    return buildScopesOnThisThread() > 0;
}

//==============================================================================
bool ReverbProcessor::RetiredQueue::push (std::unique_ptr<EngineRecord>& record) noexcept
{
    if (record == nullptr)
        return true;

    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 == 0)
        return false;

    slots[scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2] = record.release();
    return true;
}

bool ReverbProcessor::RetiredQueue::freeAll()
{
    const auto scope = fifo.read (fifo.getNumReady());
    const bool any = scope.blockSize1 + scope.blockSize2 > 0;
    scope.forEach (
        [this] (int index)
        {
            delete slots[index];
            slots[index] = nullptr;
        });
    return any;
}

//==============================================================================
ReverbProcessor::ReverbProcessor (EngineFactory factory, std::function<void()> whileDeciding)
    : side (std::make_shared<BuildSide> (std::move (factory), std::move (whileDeciding)))
{
    ReverbBuilderThread::instance().add (side);
}

ReverbProcessor::~ReverbProcessor()
{
    side->abandoned.store (true);
    ReverbBuilderThread::instance().remove (*side);
}

//==============================================================================
// Each mode applies its own recipe (early and late levels, tone, diffusion, massive) when it is built.
std::unique_ptr<ReverbProcessor::Engine> ReverbProcessor::makeEngine (int type)
{
    switch (type)
    {
        case 1: return std::make_unique<QEL::SkyRoomReverbProcessor>();
        case 2: return std::make_unique<QEL::SkyPlateReverbProcessor>();
        case 3: return std::make_unique<QEL::SkyChoraleReverbProcessor>();
        case 4: return std::make_unique<QEL::SkyCloudReverbProcessor>();
        default: return nullptr;
    }
}

void ReverbProcessor::applySharedSettings (Engine& engine, float decayPercent)
{
    engine.setUseAltMix (true);
    engine.setWetHighPassFilterCutoff (wetHighPassHz);
    engine.setWetLowPassFilterCutoff (wetLowPassHz);
    engine.setMonoLowEnd (false);
    engine.setDecay (decayPercent);
    engine.setMix (engineMix);
}

float ReverbProcessor::getReverbTime() const noexcept
{
    return side->decay.load();
}

int ReverbProcessor::getChosenType() const noexcept
{
    return side->chosenType.load();
}

bool ReverbProcessor::hasPendingEngine() const noexcept
{
    return side->pending.load() != nullptr;
}

//==============================================================================
void ReverbProcessor::setReverbType (int type)
{
    setBypassSmooth (type != 0);
    side->chosenType.store (type);
    side->requestSerial.fetch_add (1);

    if (type != 0 && buildsOnCallingThread())
        side->buildChosenEngine (true);
    else if (type != 0 || hasPendingEngine())
        requestBuilder(); // Off wakes the builder only to free a parked engine that no block will take
}

void ReverbProcessor::setReverbTime (float percent)
{
    side->decay.store (percent);

    // An engine parked on this thread before the first block is built again with the new time, as if the time had
    // come first: the render does not depend on the order in which a host or a state sets the values.
    if (buildsOnCallingThread() && hasPendingEngine())
        side->buildChosenEngine (true, true);
}

bool ReverbProcessor::buildsOnCallingThread() const noexcept
{
    if (side->preparedRate.load() <= 0.0)
        return false; // prepare builds it, for the rate it will run at

    const bool settingUp = BuildOnThisThread::isActive() ||
                           (! blockRunSincePrepare.load() && std::this_thread::get_id() == setUpThread.load());
    // A host may prepare, restore or automate on the thread that runs its blocks: that thread never builds (offline,
    // its next block builds what it needs).
    return settingUp && ! isProcessingThread();
}

bool ReverbProcessor::isProcessingThread() const noexcept
{
    return std::this_thread::get_id() == processingThread.load() || scheduledInRealTime();
}

void ReverbProcessor::noteProcessingThread() noexcept
{
    if (const auto self = std::this_thread::get_id(); processingThread.load (std::memory_order_relaxed) != self)
        processingThread.store (self);
}

void ReverbProcessor::noteHostBlock() noexcept
{
    blockRunSincePrepare.store (true, std::memory_order_relaxed);
    noteProcessingThread();
}

void ReverbProcessor::requestBuilder() noexcept
{
    ReverbBuilderThread::instance().request (*side);
}

void ReverbProcessor::buildChosenEngine()
{
    side->buildChosenEngine (true);
}

//==============================================================================
std::unique_ptr<ReverbProcessor::EngineRecord> ReverbProcessor::BuildSide::build (int type, double rate)
{
    auto engine = factory (type);
    if (engine == nullptr)
        return nullptr;

    auto record = std::make_unique<EngineRecord>();
    record->decay = decay.load();
    engine->setMod (sharedModulation);
    applySharedSettings (*engine, record->decay);
    engine->prepareToPlay (rate, preparedBlockSize.load());
    engine->setTempo (tempo.load());

    record->engine = std::move (engine);
    record->type = type;
    record->sampleRate = rate;
    return record;
}

void ReverbProcessor::BuildSide::freeUnwantedParkedEngine (int type, double rate)
{
    // A holder switched off runs no block that would take it; only holders of the build lock park engines, so the
    // exchange returns the engine parked last or nothing (the audio thread took it).
    if (pending.load() != nullptr && (parkedType.load() != type || parkedRate.load() != rate))
        delete pending.exchange (nullptr, std::memory_order_acq_rel);
}

bool ReverbProcessor::BuildSide::parkedEngineServes (int type, double rate, bool sameTime) const noexcept
{
    return pending.load() != nullptr && parkedType.load() == type && parkedRate.load() == rate &&
           (! sameTime || parkedDecay.load() == decay.load());
}

// The audio thread empties the slot a moment before it publishes the type it took: a look between the two would
// find neither and build that engine again. Looks that a take overlapped are made again.
bool ReverbProcessor::BuildSide::chosenEngineIsReady (int type, double rate, bool sameTime) const
{
    if (type == 0)
        return true;

    for (;;)
    {
        const unsigned before = takeSerial.load();
        if ((before & 1u) != 0)
        {
            std::this_thread::yield();
            continue;
        }

        bool ready = runningType.load() == type;
        if (whileDeciding)
            whileDeciding();
        ready = ready || parkedEngineServes (type, rate, sameTime);

        if (takeSerial.load() == before)
            return ready;
    }
}

void ReverbProcessor::BuildSide::buildChosenEngine (bool freeRetired, bool sameTime)
{
    const juce::ScopedLock lock (buildLock);
    const int serial = requestSerial.load();
    const int type = chosenType.load();
    const double rate = preparedRate.load();
    if (freeRetired)
    {
        // An engine's stores are mappings of its own: freeing it gives their pages back to the system at once.
        retired.freeAll();
        freeUnwantedParkedEngine (type, rate);
    }
    if (abandoned.load() || rate <= 0.0 || serial == failedSerial || chosenEngineIsReady (type, rate, sameTime))
        return;

    try
    {
        if (auto record = build (type, rate))
        {
            listAndFaultIn (*record);
            publish (std::move (record));
            // A choice made during the build (Off, whose setter does not wake this thread when nothing is parked)
            // may no longer want it.
            if (freeRetired)
                freeUnwantedParkedEngine (chosenType.load(), rate);
        }
    }
    catch (const std::bad_alloc&)
    {
        // The running engine stays; a later choice tries again.
        failedSerial = serial;
    }
}

void ReverbProcessor::BuildSide::listAndFaultIn (EngineRecord& record) const
{
    // What the blocks of the crossfade read and write, then once more what its first block does: touched last, that
    // is still in the nearest cache when the crossfade starts, where every read and write stream of the engine
    // begins.
    const int block = juce::jmax (1, preparedBlockSize.load());
    const int fade = juce::jmax (1, juce::roundToInt (crossfadeSeconds * record.sampleRate));
    record.engine->listWorkingSet (record.workingSet, (fade + block - 1) / block * block, block);
    record.engine->listWorkingSet (record.workingSet, block, block);

    // Every page the take-over will use is mapped here, so the audio thread takes no page fault on it.
    record.workingSet.faultIn();
}

void ReverbProcessor::BuildSide::publish (std::unique_ptr<EngineRecord> record)
{
    parkedType.store (record->type);
    parkedRate.store (record->sampleRate);
    parkedDecay.store (record->decay);
    // An engine parked before and not taken is no longer wanted; this thread may free it.
    std::unique_ptr<EngineRecord> replaced { pending.exchange (record.release(), std::memory_order_acq_rel) };
}

//==============================================================================
void ReverbProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    // The builder reads what is written here, so it waits for a build in progress first.
    const juce::ScopedLock lock (side->buildLock);

    juce::QELProcessorBase::prepare (spec);
    const int channels = juce::jmax (2, (int) spec.numChannels);
    const int blockSize = juce::jmax (1, (int) spec.maximumBlockSize);
    for (auto* scratch : { &incomingScratch, &outgoingScratch })
    {
        scratch->setSize (channels, blockSize);
        // Written here, so the first crossfade's block takes no page fault on them.
        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::clear (scratch->getWritePointer (channel), blockSize);
    }

    side->preparedRate.store (spec.sampleRate);
    side->preparedBlockSize.store (blockSize);
    setUpThread.store (std::this_thread::get_id());
    side->retired.freeAll();

    // No block runs now: whatever was on its way is settled at once, without a crossfade.
    fadingOut.reset();
    fadeLength = fadePosition = 0;
    missingSamples = -1;

    const int type = side->chosenType.load();
    std::unique_ptr<EngineRecord> parked { side->pending.exchange (nullptr, std::memory_order_acq_rel) };
    // An engine still warming up was parked before the one in the slot: it serves when that one does not.
    if (incoming != nullptr && (parked == nullptr || parked->type != type))
        std::swap (parked, incoming);
    incoming.reset();
    if (running != nullptr && running->type != type)
        running.reset();
    if (running == nullptr && parked != nullptr && parked->type == type)
        running = std::move (parked);
    parked.reset();

    try
    {
        if (running == nullptr && type != 0)
            running = side->build (type, spec.sampleRate);
    }
    catch (const std::bad_alloc&)
    {
        running.reset();
    }

    // Engines do not depend on the block size: only a new rate prepares the running one again.
    if (running != nullptr && running->sampleRate != spec.sampleRate)
    {
        running->engine->prepareToPlay (spec.sampleRate, blockSize);
        running->sampleRate = spec.sampleRate;
    }

    publishTakenType();
    blockRunSincePrepare.store (false);
}

void ReverbProcessor::reset()
{
    juce::QELProcessorBase::reset();

    blockRunSincePrepare.store (false);
    fadeLength = fadePosition = 0;
    retire (fadingOut);

    if (getCurrentType() != side->chosenType.load())
        startAsANewHolder();
    else if (incoming != nullptr)
        retire (incoming); // of another type than the running, chosen one

    publishTakenType();
    if (running == nullptr)
        return;

    applyPendingDecay();
    running->engine->reset();
}

void ReverbProcessor::startAsANewHolder() noexcept
{
    // Room for the running, the warming and an unwanted parked engine (the builder starved for 29 hand-overs
    // keeps all).
    if (! side->retired.hasRoom (3))
        return;

    // A new holder would start with the chosen engine: take it if it is parked (or taken and warming up) and
    // ready, without a crossfade. The parked one is the newer.
    const TakeWindow window (*side);
    std::unique_ptr<EngineRecord> record { side->pending.exchange (nullptr, std::memory_order_acq_rel) };
    if (! isReadyToRun (record))
        retire (record);
    if (record == nullptr && isReadyToRun (incoming))
        record = std::move (incoming);
    retire (incoming);

    // A new holder never hears the old type either: when the chosen engine is not built yet, the running one goes
    // now and the chosen one fades in from the input once the builder delivers it, as a first engine does.
    retire (running);
    if (record != nullptr)
        running = std::move (record);

    publishTakenType();
}

void ReverbProcessor::restartModulators() noexcept
{
    // An engine warming up has not run since it was prepared: its modulations stand at their start.
    for (auto* record : { running.get(), fadingOut.get() })
        if (record != nullptr)
            record->engine->restartModulators();
}

ReverbProcessor::TakeWindow::TakeWindow (BuildSide& buildSide) noexcept : side (buildSide)
{
    side.takeSerial.fetch_add (1);
}

ReverbProcessor::TakeWindow::~TakeWindow()
{
    side.takeSerial.fetch_add (1);
}

void ReverbProcessor::publishTakenType() noexcept
{
    // An engine warming up is as good as running for the builder: it need not be built again.
    side->runningType.store (incoming != nullptr ? incoming->type : getCurrentType());
}

bool ReverbProcessor::isReadyToRun (const std::unique_ptr<EngineRecord>& record) const noexcept
{
    return record != nullptr && record->type == side->chosenType.load() && record->sampleRate == sampleRate;
}

void ReverbProcessor::setTempo (double bpm)
{
    juce::QELProcessorBase::setTempo (bpm);
    side->tempo.store (tempo.load());
    for (auto* record : { running.get(), fadingOut.get(), incoming.get() })
        if (record != nullptr)
            record->engine->setTempo (bpm);
}

//==============================================================================
void ReverbProcessor::applyPendingDecay()
{
    const float latest = side->decay.load();
    if (running == nullptr || latest == running->decay)
        return;

    running->decay = latest;
    running->engine->setDecay (latest);
}

void ReverbProcessor::retire (std::unique_ptr<EngineRecord>& record) noexcept
{
    // A full queue (the builder starved for 32 hand-overs) keeps the record with its owner until there is room.
    if (record != nullptr && side->retired.push (record))
        requestBuilder();
}

void ReverbProcessor::takeChosenEngineNow (bool firstBlock)
{
    // Offline (or far ahead of the clock) there is no deadline: the audio thread builds the chosen engine itself
    // unless the builder has parked it, and crossfades to it in this block, so a render never depends on when another
    // thread finished.
    const int type = side->chosenType.load();
    const int taken = incoming != nullptr ? incoming->type : getCurrentType();
    if (type != 0 && type != taken && fadeLength == 0 && fadingOut == nullptr)
        side->buildChosenEngine (false); // what it lets go is still freed by the builder thread

    takeParkedEngine (firstBlock);
    if (incoming != nullptr)
        incoming->workingSet.clear();
}

bool ReverbProcessor::chosenEngineIsOverdue (int numSamples) noexcept
{
    const int chosen = side->chosenType.load (std::memory_order_relaxed);
    const int taken = incoming != nullptr ? incoming->type : getCurrentType();
    if (chosen == 0 || chosen == taken)
    {
        missingSamples = -1;
        return false;
    }

    // The clock is read when the wait starts and then only once the wait is long in audio.
    if (missingSamples < 0)
    {
        missingSamples = 0;
        missingSince = SteadyClock::now();
    }
    missingSamples += numSamples;
    const double audioSeconds = (double) missingSamples / sampleRate;
    if (audioSeconds < overdueSeconds)
        return false;

    // A host rendering faster than real time without saying so would otherwise hear the old type for as long as the
    // builder takes on a busy machine, many seconds of its audio. A stream in real time never gets this far ahead.
    const std::chrono::duration<double> clockSeconds = SteadyClock::now() - missingSince;
    return clockSeconds.count() * aheadOfClockRatio <= audioSeconds;
}

void ReverbProcessor::takeParkedEngine (bool firstBlock) noexcept
{
    if (fadeLength > 0 || fadingOut != nullptr || incoming != nullptr ||
        side->pending.load (std::memory_order_acquire) == nullptr || ! side->retired.hasRoom (2))
        return;

    // The type taken is published before the builder can look again.
    const TakeWindow window (*side);
    std::unique_ptr<EngineRecord> record { side->pending.exchange (nullptr, std::memory_order_acq_rel) };
    if (record == nullptr)
        return;

    // Built for an older choice or rate, or of the type already running: not wanted, never prepared here.
    if (record->type != side->chosenType.load() || record->sampleRate != sampleRate || record->type == getCurrentType())
    {
        retire (record);
        return;
    }

    // Before the first block after prepare or reset nothing of the running engine was heard: the chosen one replaces
    // it (or the input, when none ran) outright, as if it had been chosen before the prepare, and hears the input
    // from its first sample.
    if (firstBlock)
    {
        retire (running);
        running = std::move (record);
        running->engine->setTempo (tempo.load());
    }
    else
    {
        incoming = std::move (record);
    }
    publishTakenType();
}

void ReverbProcessor::warmUpIncoming (int numSamples) noexcept
{
    if (incoming == nullptr)
        return;

    // A choice made since the engine was taken wants another engine, or the running one: this one is never heard.
    if (incoming->type != side->chosenType.load())
    {
        if (side->retired.hasRoom())
        {
            retire (incoming);
            publishTakenType();
        }
        return;
    }

    // A block either warms or crossfades, so no block pays for both.
    if (incoming->workingSet.isDone())
        startCrossfade();
    else
        incoming->workingSet.touch (warmUpBytesPerSample * (std::size_t) juce::jmax (1, numSamples));
}

void ReverbProcessor::startCrossfade() noexcept
{
    fadingOut = std::move (running);
    running = std::move (incoming);
    running->engine->setTempo (tempo.load());
    fadeLength = juce::jmax (1, juce::roundToInt (crossfadeSeconds * sampleRate));
    fadePosition = 0;
}

void ReverbProcessor::discardTail() noexcept
{
    fadeLength = fadePosition = 0;
    retire (fadingOut);
    retire (incoming);
    retire (running);
    publishTakenType();
    side->requestSerial.fetch_add (1);
    requestBuilder();
}

void ReverbProcessor::clearBuffers()
{
    discardTail();
}

void ReverbProcessor::processImpl (const float* const*, float* const* out, int numSamples, int numInputChannels,
                                   int numOutputChannels)
{
    const bool firstBlock = ! blockRunSincePrepare.load (std::memory_order_relaxed);
    noteHostBlock();
    if (fadeLength == 0 && fadingOut != nullptr)
        retire (fadingOut);

    if (offline.load (std::memory_order_relaxed) || chosenEngineIsOverdue (numSamples))
        takeChosenEngineNow (firstBlock);
    else
        takeParkedEngine (firstBlock);
    warmUpIncoming (numSamples);
    applyPendingDecay();

    if (fadeLength > 0)
        processCrossfade (out, numSamples, numInputChannels, numOutputChannels);
    else if (running != nullptr)
        running->engine->process (out, out, numSamples, numInputChannels, numOutputChannels);
}

float ReverbProcessor::fadeWeight (int offset) const noexcept
{
    return juce::jmin (1.0f, (float) (fadePosition + offset) / (float) fadeLength);
}

void ReverbProcessor::fadeInInput (float* const* input, int channels, int numSamples) const noexcept
{
    // A fresh engine that met the running signal with a step would replay that edge from every early tap
    // long after the crossfade; its input rises with the crossfade instead.
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            input[channel][i] *= fadeWeight (i);
}

void ReverbProcessor::processCrossfade (float* const* out, int numSamples, int numInputChannels, int numOutputChannels)
{
    const int channels =
        juce::jmin (juce::jmax (numInputChannels, numOutputChannels), incomingScratch.getNumChannels());
    const int pieceSize = incomingScratch.getNumSamples();

    for (int start = 0; start < numSamples; start += pieceSize)
    {
        const int n = juce::jmin (pieceSize, numSamples - start);
        float* piece[2] = { out[0] + start, out[numOutputChannels > 1 ? 1 : 0] + start };
        auto* incoming = incomingScratch.getArrayOfWritePointers();
        auto* outgoing = outgoingScratch.getArrayOfWritePointers();

        for (int channel = 0; channel < channels; ++channel)
        {
            juce::FloatVectorOperations::copy (incoming[channel], piece[juce::jmin (channel, 1)], n);
            juce::FloatVectorOperations::copy (outgoing[channel], piece[juce::jmin (channel, 1)], n);
        }
        fadeInInput (incoming, channels, n);

        running->engine->process (incoming, incoming, n, numInputChannels, numOutputChannels);
        if (fadingOut != nullptr)
            fadingOut->engine->process (outgoing, outgoing, n, numInputChannels, numOutputChannels);

        // The old engine's (or the input's) weight starts at exactly 1 and the new one's at 0.
        for (int channel = 0; channel < juce::jmin (numOutputChannels, channels); ++channel)
            for (int i = 0; i < n; ++i)
            {
                const float w = fadeWeight (i);
                out[channel][start + i] = outgoing[channel][i] * (1.0f - w) + incoming[channel][i] * w;
            }

        fadePosition += n;
        if (fadePosition >= fadeLength)
        {
            // The rest of the block is the new engine alone. The next block lets the old engine go: waking the
            // builder to free it is no work for the block that ran both engines.
            fadeLength = fadePosition = 0;
            if (start + n < numSamples)
            {
                float* rest[2] = { out[0] + start + n, out[numOutputChannels > 1 ? 1 : 0] + start + n };
                running->engine->process (rest, rest, numSamples - start - n, numInputChannels, numOutputChannels);
            }
            return;
        }
    }
}
} // namespace tessaro::dsp
