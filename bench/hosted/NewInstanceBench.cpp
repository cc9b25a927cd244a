// A new instance as a host builds one when a track gets the plug-in: the bundle's component created through JUCE's
// VST3 hosting, its processor constructed and its start state applied (the factory preset, installed in a temporary
// HOME), beside a bare JUCE 7 plug-in of the same host-facing shape (47 value-tree parameters, stereo, a latency).
// While an instance is being built, a host that runs a project already holds the others: the longer it takes, the
// longer the project stays in between.
//
// NewInstance/Tessaro: the built bundle (TESSARO_BENCH_BUNDLE names another build's bundle instead).
// NewInstance/ControlGain: the bare plug-in's bundle named by TESSARO_CONTROL_BUNDLE; skipped when unset. Build it
// with `cmake -S ../shared/hosts/control-plugin -B <folder> && cmake --build <folder> --target ControlGain_VST3`;
// the bundle is <folder>/ControlGain_artefacts/Release/VST3/Control Gain.vst3.
// Each row's time is the wall-clock time of one construction; deleting the instance is not counted.
#include "BlockTiming.h"
#include "render/PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace
{
constexpr int blockSize = 512;

/** HOME and the XDG folders in a fresh temporary folder holding the factory bank. */
struct FactoryBankHome
{
    FactoryBankHome()
    {
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        const auto root = folder.getChildFile (".local/share/Orvane/Orvane Tessaro/Presets");
        root.createDirectory();
        juce::File (TESSARO_RESOURCES_DIR "/presets").copyDirectoryTo (root);
    }
    ~FactoryBankHome() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("tessaro-bench-home", {}, false);
};

juce::File tessaroBundle()
{
    const char* other = std::getenv ("TESSARO_BENCH_BUNDLE");
    return juce::File (other != nullptr && *other != 0 ? juce::String (other)
                                                       : juce::String (TESSARO_VST3_BUNDLE_PATH));
}

void newInstances (benchmark::State& state, const juce::File& bundle)
{
    juce::ScopedJuceInitialiser_GUI juce;
    FactoryBankHome home;
    juce::String error;
    const auto description = tessaro::render::PluginHost::describe (bundle, error);
    if (! description.has_value())
    {
        state.SkipWithError (("the bundle could not be loaded: " + error).toRawUTF8());
        return;
    }

    // The project's other instances: one stays alive, so the module stays loaded as in a host, and what every
    // instance shares is running already.
    const auto held =
        tessaro::render::PluginHost::instantiate (*description, bench_timing::sampleRate, blockSize, error);
    if (held == nullptr)
    {
        state.SkipWithError ("an instance could not be created");
        return;
    }

    for (auto _ : state)
    {
        auto instance =
            tessaro::render::PluginHost::instantiate (*description, bench_timing::sampleRate, blockSize, error);
        state.PauseTiming();
        if (instance == nullptr)
        {
            state.SkipWithError ("an instance could not be created");
            break;
        }
        instance.reset();
        state.ResumeTiming();
    }
}

void BM_NewInstanceTessaro (benchmark::State& state)
{
    newInstances (state, tessaroBundle());
}

void BM_NewInstanceControlGain (benchmark::State& state)
{
    const char* control = std::getenv ("TESSARO_CONTROL_BUNDLE");
    if (control == nullptr || *control == 0)
    {
        state.SkipWithError ("TESSARO_CONTROL_BUNDLE names no bundle");
        return;
    }
    newInstances (state, juce::File (control));
}
} // namespace

BENCHMARK (BM_NewInstanceTessaro)->Name ("NewInstance/Tessaro")->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_NewInstanceControlGain)->Name ("NewInstance/ControlGain")->UseRealTime()->Unit (benchmark::kMillisecond);
