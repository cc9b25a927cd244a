// Instances of the built bundle as a host holds them, loaded through JUCE's VST3 hosting, beside the Debian LV2
// peer Dragonfly Plate in the same run (dragonfly-reverb-lv2, tools/setup.sh; its rows are skipped without it).
//
// Idle/<plug-in>: 16 instances loaded and prepared (48 kHz, 512), no audio, no editor; the process's CPU time over a
// 3 s window, in percent of one core (core_percent). An idle instance should wake no thread.
// BundleMemory/<setting>[/<rate>]: the resident-set growth per instance over 16 instances prepared at 48 kHz (or the
// rate named) and run for a second (MiB_per_instance): the defaults (reverb Off); the factory start state ("Bright
// Room") switched Off among the first block's changes (FactoryStartThenOff), by a project state restored before or
// after the prepare, or half a second into playback; one reverb running at Amount 50 (Dark Room without the factory
// bank, Cathedral with it). An engine no longer heard is let go whichever way it was switched Off.
#include "BlockTiming.h"
#include "render/PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int instances = 16, blockSize = 512;

/** HOME and the XDG folders in a fresh temporary folder, with the factory bank installed there or not. */
struct BundleHome
{
    explicit BundleHome (bool factoryBank)
    {
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        if (factoryBank)
        {
            const auto root = folder.getChildFile (".local/share/Orvane/Orvane Tessaro/Presets");
            root.createDirectory();
            juce::File (TESSARO_RESOURCES_DIR "/presets").copyDirectoryTo (root);
        }
    }
    ~BundleHome() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("tessaro-bench-home", {}, false);
};

std::unique_ptr<juce::AudioPluginInstance> bundleInstance()
{
    static const auto description = []
    {
        juce::String error;
        // TESSARO_BENCH_BUNDLE names another build's bundle to compare with.
        const char* other = std::getenv ("TESSARO_BENCH_BUNDLE");
        return tessaro::render::PluginHost::describe (juce::File (other != nullptr ? other : TESSARO_VST3_BUNDLE_PATH),
                                                      error);
    }();
    if (! description.has_value())
        return nullptr;
    juce::String error;
    return tessaro::render::PluginHost::instantiate (*description, bench_timing::sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> plateInstance (juce::LV2PluginFormat& format)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, "urn:dragonfly:plate");
    juce::String error;
    return found.isEmpty()
               ? nullptr
               : format.createInstanceFromDescription (*found[0], bench_timing::sampleRate, blockSize, error);
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + 1.0e-6 * (double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_sec +
           1.0e-6 * (double) usage.ru_stime.tv_usec;
}

template <typename Make> void idleInstances (benchmark::State& state, Make make)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BundleHome home (true);
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> held;
    for (int i = 0; i < instances; ++i)
    {
        auto instance = make();
        if (instance == nullptr)
        {
            state.SkipWithError ("the plug-in could not be loaded");
            return;
        }
        instance->enableAllBuses();
        instance->prepareToPlay (bench_timing::sampleRate, blockSize);
        held.push_back (std::move (instance));
    }

    juce::Thread::sleep (1000); // what loading and preparing started has ended
    double percent = 0.0;
    for (auto _ : state)
    {
        const double start = processCpuSeconds();
        juce::Thread::sleep (3000);
        percent = 100.0 * (processCpuSeconds() - start) / 3.0;
    }
    state.counters["core_percent"] = percent;
    for (auto& instance : held)
        instance->releaseResources();
}

void BM_IdleTessaro (benchmark::State& state)
{
    idleInstances (state, [] { return bundleInstance(); });
}

void BM_IdleDragonflyPlate (benchmark::State& state)
{
    juce::LV2PluginFormat format;
    idleInstances (state, [&] { return plateInstance (format); });
}

/** A plain parameter value set as a host does. */
void set (juce::AudioPluginInstance& plugin, const char* name, float normalised)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            parameter->setValueNotifyingHost (normalised);
}

/** How the reverb's setting reaches a new instance. */
enum class Road
{
    firstBlock,            // as a host's value among the first block's changes
    restoredBeforePrepare, // a restored project state, before the prepare
    restoredAfterPrepare,  // a restored project state, after the prepare and before the first block
    whilePlaying           // automation half a second into playback
};

/** The state of an instance of the bundle with the reverb type set (at Amount 50). */
juce::MemoryBlock stateWithReverb (float reverbType, double rate)
{
    auto plugin = bundleInstance();
    plugin->prepareToPlay (rate, blockSize);
    set (*plugin, "Space - Reverb - Type", reverbType / 4.0f);
    set (*plugin, "Space - Reverb - Amount", 0.5f);
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (block, midi);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return state;
}

void bundleMemory (benchmark::State& state, bool factoryBank, float reverbType, Road road, double rate)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BundleHome home (factoryBank);
    if (bundleInstance() == nullptr)
    {
        state.SkipWithError ("the bundle could not be loaded");
        return;
    }
    const auto restored = stateWithReverb (reverbType, rate);
    const auto make = [&]
    {
        auto plugin = bundleInstance();
        if (road == Road::restoredBeforePrepare)
            plugin->setStateInformation (restored.getData(), (int) restored.getSize());
        plugin->prepareToPlay (rate, blockSize);
        if (road == Road::restoredAfterPrepare)
            plugin->setStateInformation (restored.getData(), (int) restored.getSize());
        if (road == Road::firstBlock)
        {
            set (*plugin, "Space - Reverb - Type", reverbType / 4.0f);
            set (*plugin, "Space - Reverb - Amount", 0.5f);
        }
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const int second = (int) rate / blockSize;
        for (int i = 0; i < second; ++i)
        {
            if (road == Road::whilePlaying && i == second / 2)
                set (*plugin, "Space - Reverb - Type", reverbType / 4.0f);
            block.clear();
            block.setSample (0, 0, 0.5f);
            plugin->processBlock (block, midi);
        }
        return plugin;
    };
    make().reset();

    double perInstance = 0.0;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> held;
        const double before = bench_timing::residentBytes();
        for (int i = 0; i < instances; ++i)
            held.push_back (make());
        juce::Thread::sleep (500); // the builder thread frees what the reverbs let go
        perInstance = (bench_timing::residentBytes() - before) / instances;
    }
    state.counters["MiB_per_instance"] = perInstance / (1024.0 * 1024.0);
}
} // namespace

BENCHMARK (BM_IdleTessaro)->Name ("Idle/Tessaro")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_IdleDragonflyPlate)->Name ("Idle/DragonflyPlate")->Iterations (1)->Unit (benchmark::kMillisecond);

namespace
{
/** One BundleMemory row: the factory bank installed or not, the reverb type set, the road it takes, the rate. */
struct MemoryRow
{
    const char* name;
    bool factoryBank;
    float reverbType;
    Road road;
    double rate;
};

const bool memoryRowsRegistered = []
{
    const MemoryRow rows[] = {
        { "ReverbOff", false, 0.0f, Road::firstBlock, 48000.0 },
        { "FactoryStartThenOff", true, 0.0f, Road::firstBlock, 48000.0 },
        { "FactoryStartOffRestoredBeforePrepare", true, 0.0f, Road::restoredBeforePrepare, 48000.0 },
        { "FactoryStartOffRestoredAfterPrepare", true, 0.0f, Road::restoredAfterPrepare, 48000.0 },
        { "FactoryStartOffWhilePlaying", true, 0.0f, Road::whilePlaying, 48000.0 },
        { "FactoryStartThenOff/96000", true, 0.0f, Road::firstBlock, 96000.0 },
        { "DarkRoom", false, 2.0f, Road::firstBlock, 48000.0 },
        { "Cathedral", true, 3.0f, Road::firstBlock, 48000.0 },
        { "Cathedral/96000", true, 3.0f, Road::firstBlock, 96000.0 },
    };
    for (const auto& row : rows)
        benchmark::RegisterBenchmark ((std::string ("BundleMemory/") + row.name).c_str(),
                                      [row] (benchmark::State& state)
                                      { bundleMemory (state, row.factoryBank, row.reverbType, row.road, row.rate); })
            ->Iterations (1)
            ->Unit (benchmark::kMillisecond);
    return true;
}();
} // namespace
