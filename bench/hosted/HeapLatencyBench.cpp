// HeapLatency/<case>: how long another thread of the host waits on the heap while the plug-in frees reverb engines.
// One instance of the built bundle (TESSARO_BENCH_BUNDLE names another build's bundle to compare with), prepared at
// 48 kHz, runs blocks of 512 paced as in real time for 8 s. In `ReverbTypeChanges` its Reverb Type steps through the
// four types every 150 ms: each change has the builder thread build a new engine and free the one it replaced. In
// `ReverbOff` the reverb stays Off: the same run without engines, for the machine's own jitter. Meanwhile a second
// thread allocates 8 KiB, writes a byte and frees it again and again, as a host's threads do, and times each pair.
//
// Counters: blocked_pairs (pairs during which the thread was put to sleep: it waited for a lock, as on a heap arena
// another thread holds; a thread merely preempted on a busy machine is not counted), blocked_max_us and
// blocked_total_ms (how long those pairs took), alloc_p99_us, alloc_p999_us and alloc_max_us (percentiles and the
// slowest of all pairs, preemption included) and type_changes. Run it again with MALLOC_ARENA_MAX=1 for a host whose
// threads all share one heap arena.
#include "render/PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#ifndef TESSARO_VST3_BUNDLE_PATH
#error "TESSARO_VST3_BUNDLE_PATH must name the built bundle"
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Durations in steps of 100 ns up to 100 ms (the last bucket holds everything longer), and the longest. */
class LatencyHistogram
{
public:
    void add (std::chrono::nanoseconds duration) noexcept
    {
        const auto ns = duration.count();
        const auto bucket = (std::size_t) std::min<long long> (ns / stepNs, (long long) buckets.size() - 1);
        ++buckets[bucket];
        ++total;
        sumNs += ns;
        longestNs = std::max<long long> (longestNs, ns);
    }

    /** The duration in microseconds that a share `fraction` of the pairs stayed within. */
    double percentileUs (double fraction) const noexcept
    {
        const auto wanted = (unsigned long long) ((double) total * fraction);
        unsigned long long seen = 0;
        for (std::size_t i = 0; i < buckets.size(); ++i)
        {
            seen += buckets[i];
            if (seen >= wanted)
                return (double) (i + 1) * stepNs / 1000.0;
        }
        return longestUs();
    }

    double longestUs() const noexcept { return (double) longestNs / 1000.0; }

    /** How many durations were added. */
    unsigned long long count() const noexcept { return total; }
    /** All durations added, in microseconds. */
    double totalUs() const noexcept { return (double) sumNs / 1000.0; }

private:
    static constexpr long long stepNs = 100;
    std::vector<unsigned long long> buckets = std::vector<unsigned long long> (1000000, 0);
    unsigned long long total = 0;
    long long sumNs = 0, longestNs = 0;
};

/** How often the calling thread has been put to sleep (waiting for a lock or the system), not counting preemption. */
long voluntarySwitches() noexcept
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle (benchmark::State& state)
{
    juce::String error;
    const char* other = std::getenv ("TESSARO_BENCH_BUNDLE");
    const juce::File bundle (other != nullptr ? other : TESSARO_VST3_BUNDLE_PATH);
    const auto description = tessaro::render::PluginHost::describe (bundle, error);
    auto plugin = description.has_value()
                      ? tessaro::render::PluginHost::instantiate (*description, sampleRate, blockSize, error)
                      : nullptr;
    if (plugin == nullptr)
        state.SkipWithError (("loading the bundle failed: " + error).toRawUTF8());
    return plugin;
}

void setParameter (juce::AudioPluginInstance& plugin, const char* name, float normalised)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            parameter->setValueNotifyingHost (normalised);
}

void heapLatency (benchmark::State& state, bool changeTypes)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto plugin = loadBundle (state);
    if (plugin == nullptr)
        return;
    plugin->enableAllBuses();
    plugin->prepareToPlay (sampleRate, blockSize);
    setParameter (*plugin, "Space - Reverb - Amount", 0.5f);

    for (auto _ : state)
    {
        LatencyHistogram histogram, blocked;
        std::atomic<bool> stop { false };
        std::thread host (
            [&]
            {
                long sleeps = voluntarySwitches();
                while (! stop.load (std::memory_order_relaxed))
                {
                    const auto start = std::chrono::steady_clock::now();
                    auto* block = static_cast<volatile char*> (std::malloc (8192));
                    block[0] = 1;
                    std::free (const_cast<char*> (block));
                    const auto took = std::chrono::steady_clock::now() - start;
                    histogram.add (took);
                    if (const long now = voluntarySwitches(); now != sleeps)
                    {
                        sleeps = now;
                        blocked.add (took);
                    }
                }
            });

        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        const auto blockDuration = std::chrono::microseconds ((long long) (1.0e6 * blockSize / sampleRate));
        constexpr int blocksPerChange = 14, changes = 52;
        auto next = std::chrono::steady_clock::now();
        int typeChanges = 0;
        for (int change = 0; change < changes; ++change)
        {
            if (changeTypes)
            {
                setParameter (*plugin, "Space - Reverb - Type", (float) (1 + change % 4) / 4.0f);
                ++typeChanges;
            }
            for (int b = 0; b < blocksPerChange; ++b)
            {
                audio.clear();
                audio.setSample (0, 0, 0.5f);
                plugin->processBlock (audio, midi);
                next += blockDuration;
                std::this_thread::sleep_until (next);
            }
        }
        setParameter (*plugin, "Space - Reverb - Type", 0.0f);
        stop = true;
        host.join();

        state.counters["alloc_p99_us"] = histogram.percentileUs (0.99);
        state.counters["alloc_p999_us"] = histogram.percentileUs (0.999);
        state.counters["alloc_max_us"] = histogram.longestUs();
        state.counters["blocked_pairs"] = (double) blocked.count();
        state.counters["blocked_max_us"] = blocked.longestUs();
        state.counters["blocked_total_ms"] = blocked.totalUs() / 1000.0;
        state.counters["type_changes"] = typeChanges;
    }
    plugin->releaseResources();
}
} // namespace

BENCHMARK_CAPTURE (heapLatency, ReverbTypeChanges, true)
    ->Name ("HeapLatency/ReverbTypeChanges")
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (heapLatency, ReverbOff, false)
    ->Name ("HeapLatency/ReverbOff")
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
