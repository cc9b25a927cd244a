// The whole plug-in loaded from its built bundle through JUCE's VST3 hosting, as a host drives it, timed
// exactly as the peer chain beside it (BlockTiming.h), so the two compare within one run:
//   BundleChain/<setting>  stereo at 48 kHz, the defaults or the heaviest setting, in blocks of 512 and 64
// The in-process rows of the same settings are Chain/ in tessaro_bench (VocalChainBench.cpp). Every instance
// starts in a fresh temporary HOME, so no installed factory bank changes its start state.
#include "BlockTiming.h"

#include "plugin/HeaviestSettings.h"
#include "plugin/ScopedHome.h"
#include "render/PluginHost.h"

#include <benchmark/benchmark.h>

#include <vector>

#ifndef TESSARO_VST3_BUNDLE_PATH
#error "TESSARO_VST3_BUNDLE_PATH must name the built bundle"
#endif

namespace
{
void bundleChain (benchmark::State& state, const std::vector<tessaro::test::Setting>& settings)
{
    juce::ScopedJuceInitialiser_GUI juce;
    tessaro::test::ScopedHome home;
    const int blockSize = (int) state.range (0);
    juce::String error;
    auto plugin = tessaro::render::PluginHost::load (juce::File (TESSARO_VST3_BUNDLE_PATH), bench_timing::sampleRate,
                                                     blockSize, error);
    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    plugin->prepareToPlay (bench_timing::sampleRate, blockSize);
    for (const auto& [id, plain] : settings)
    {
        const auto applied = tessaro::render::PluginHost::applySetting (*plugin, id, juce::String (plain));
        if (applied.failed())
        {
            state.SkipWithError (applied.getErrorMessage().toRawUTF8());
            return;
        }
    }

    juce::MidiBuffer midi;
    bench_timing::timeBlocks (state, [&] (juce::AudioBuffer<float>& block) { plugin->processBlock (block, midi); });
    plugin->releaseResources();
}

void BM_BundleChainDefaults (benchmark::State& state)
{
    bundleChain (state, {});
}
void BM_BundleChainHeaviest (benchmark::State& state)
{
    bundleChain (state, tessaro::test::heaviestSettings());
}
} // namespace

BENCHMARK (BM_BundleChainDefaults)
    ->Name ("BundleChain/Defaults")
    ->Arg (512)
    ->Arg (64)
    ->MinTime (2.0)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_BundleChainHeaviest)
    ->Name ("BundleChain/Heaviest")
    ->Arg (512)
    ->Arg (64)
    ->MinTime (2.0)
    ->Unit (benchmark::kMicrosecond);
