// TransportStopped/<setting>/<block>: what a block of silence costs with the host's transport stopped, against the
// same with it playing. The built bundle (TESSARO_BENCH_BUNDLE names another build's) is loaded through JUCE's VST3
// hosting at 48 kHz in a fresh temporary HOME, the setting applied: `Start` the start state, `Busy` Outer Space and
// the Pong echo at Amount 50 with the Multiply at 50. Blocks come one block's duration apart, as an audio device asks
// for them; four rounds of 1 s stopped then 1 s playing (from position 0 each time). Counters
//   stopped_us     the median stopped block, in microseconds of the audio thread's CPU time
//   playing_us     the median playing block, the same
//   stopped_ratio  stopped_us over playing_us
#include "BlockTiming.h"
#include "core/HostTransport.h"
#include "plugin/ScopedHome.h"
#include "render/PluginHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#ifndef TESSARO_VST3_BUNDLE_PATH
#error "TESSARO_VST3_BUNDLE_PATH must name the built bundle"
#endif

namespace
{
juce::File benchBundle()
{
    const char* other = std::getenv ("TESSARO_BENCH_BUNDLE");
    return juce::File (other != nullptr && *other != 0 ? juce::String (other)
                                                       : juce::String (TESSARO_VST3_BUNDLE_PATH));
}

double medianOf (std::vector<double> values)
{
    const auto middle = values.begin() + (long) values.size() / 2;
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

void transportStopped (benchmark::State& state, std::vector<std::pair<const char*, const char*>> settings)
{
    juce::ScopedJuceInitialiser_GUI juce;
    tessaro::test::ScopedHome home;
    constexpr double rate = bench_timing::sampleRate;
    const int blockSize = (int) state.range (0);
    juce::String error;
    auto plugin = tessaro::render::PluginHost::load (benchBundle(), rate, blockSize, error);
    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    plugin->prepareToPlay (rate, blockSize);
    for (const auto& [id, plain] : settings)
        if (const auto applied = tessaro::render::PluginHost::applySetting (*plugin, id, plain); applied.failed())
        {
            state.SkipWithError (applied.getErrorMessage().toRawUTF8());
            return;
        }

    render_test::HostTransport transport;
    plugin->setPlayHead (&transport);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const double overhead = bench_timing::clockOverheadSeconds();
    const auto blockDuration = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
        std::chrono::duration<double> (blockSize / rate));
    auto due = std::chrono::steady_clock::now();
    const auto paced = [&]
    {
        std::this_thread::sleep_until (due);
        due += blockDuration;
        block.clear();
        midi.clear();
        const double start = bench_timing::threadSeconds();
        plugin->processBlock (block, midi);
        return std::max (0.0, bench_timing::threadSeconds() - start - overhead) * 1.0e6;
    };

    const int blocksPerSecond = (int) (rate / blockSize);
    std::vector<double> stopped, playing;
    for (auto _ : state)
        for (int round = 0; round < 4; ++round)
        {
            transport.playing = false;
            for (int i = 0; i < blocksPerSecond; ++i)
                stopped.push_back (paced());
            transport.playing = true;
            transport.position = 0;
            for (int i = 0; i < blocksPerSecond; ++i)
            {
                playing.push_back (paced());
                transport.moveOn (blockSize);
            }
        }
    plugin->setPlayHead (nullptr);
    plugin->releaseResources();

    const double stoppedMedian = medianOf (stopped), playingMedian = medianOf (playing);
    state.counters["stopped_us"] = stoppedMedian;
    state.counters["playing_us"] = playingMedian;
    state.counters["stopped_ratio"] = playingMedian > 0.0 ? stoppedMedian / playingMedian : 0.0;
}
} // namespace

BENCHMARK_CAPTURE (transportStopped, Start, {})
    ->Name ("TransportStopped/Start")
    ->Arg (512)
    ->Arg (64)
    ->Iterations (1)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (transportStopped, Busy,
                   { { "paramSpaceReverbType", "Outer Space" },
                     { "paramSpaceReverbAmount", "50" },
                     { "paramSpaceDelayType", "Pong" },
                     { "paramSpaceDelayAmount", "50" },
                     { "paramMultiplyAmount", "50" } })
    ->Name ("TransportStopped/Busy")
    ->Arg (512)
    ->Arg (64)
    ->Iterations (1)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
