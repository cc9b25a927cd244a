// One playback start as a host meets it, in a process of its own: the built bundle loaded through JUCE's VST3
// hosting (TESSARO_BENCH_BUNDLE names another build's bundle), the start state of a fresh HOME with Outer Space (the
// reverb with the largest stores) and the Pong echo at Amount 50 and the Multiply's Amount as asked, prepared at the
// rate and block size, 0.7 s of silence with the transport stopped, then 1 s (at least 32 blocks) with it playing
// from position 0, the blocks paced in real time. The bench (PlaybackStartColdBench.cpp) runs it once per measurement,
// so the chain and its stores are as cold as in a host that meets one start.
//
//   tessaro_start_probe <rate> <block> <multiply amount>
//
// Prints one line per playing block: the audio thread's CPU time of the processBlock in microseconds and the minor
// page faults it took, the start block first. Exit code 0, or 1 with a message on the standard error.
#include "BlockTiming.h"
#include "core/HostTransport.h"
#include "plugin/ScopedHome.h"
#include "render/PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
/** Minor page faults this thread has taken so far. */
long threadMinorFaults() noexcept
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

juce::File bundle()
{
    const char* other = std::getenv ("TESSARO_BENCH_BUNDLE");
    return juce::File (other != nullptr && *other != 0 ? juce::String (other)
                                                       : juce::String (TESSARO_VST3_BUNDLE_PATH));
}

int fail (const juce::String& message)
{
    std::fprintf (stderr, "%s\n", message.toRawUTF8());
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 4)
        return fail ("usage: tessaro_start_probe <rate> <block> <multiply amount>");
    const double rate = std::atof (argv[1]);
    const int blockSize = std::atoi (argv[2]);
    const juce::String multiply (argv[3]);
    if (rate <= 0.0 || blockSize <= 0)
        return fail ("the rate and the block size must be positive");

    juce::ScopedJuceInitialiser_GUI juce;
    tessaro::test::ScopedHome home;
    juce::String error;
    auto plugin = tessaro::render::PluginHost::load (bundle(), rate, blockSize, error);
    if (plugin == nullptr)
        return fail ("the bundle could not be loaded: " + error);
    plugin->prepareToPlay (rate, blockSize);
    for (const auto& [id, plain] :
         { std::pair { "paramSpaceReverbType", juce::String ("Outer Space") },
           std::pair { "paramSpaceReverbAmount", juce::String ("50") },
           std::pair { "paramSpaceDelayType", juce::String ("Pong") },
           std::pair { "paramSpaceDelayAmount", juce::String ("50") }, std::pair { "paramMultiplyAmount", multiply } })
    {
        const auto applied = tessaro::render::PluginHost::applySetting (*plugin, id, plain);
        if (applied.failed())
            return fail (applied.getErrorMessage());
    }

    render_test::HostTransport transport;
    plugin->setPlayHead (&transport);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const double overhead = bench_timing::clockOverheadSeconds();
    struct Measured
    {
        double microseconds = 0.0;
        long faults = 0;
    };
    const auto run = [&]
    {
        block.clear();
        midi.clear();
        const long faultsBefore = threadMinorFaults();
        const double start = bench_timing::threadSeconds();
        plugin->processBlock (block, midi);
        const double seconds = std::max (0.0, bench_timing::threadSeconds() - start - overhead);
        return Measured { seconds * 1.0e6, threadMinorFaults() - faultsBefore };
    };

    // Blocks come as a host's audio device asks for them, one block's duration apart: the reverb engine is built on
    // its own thread during the pre-roll, and the caches hold what the rest of the machine left in them.
    const auto blockDuration = std::chrono::duration<double> (blockSize / rate);
    auto due = std::chrono::steady_clock::now();
    const auto paced = [&]
    {
        std::this_thread::sleep_until (due);
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
        return run();
    };

    const int stoppedBlocks = (int) std::ceil (0.7 * rate / blockSize);
    for (int i = 0; i < stoppedBlocks; ++i)
        paced();

    transport.playing = true;
    const int playingBlocks = std::max (32, (int) std::ceil (rate / blockSize));
    std::vector<Measured> playing;
    playing.reserve ((size_t) playingBlocks);
    for (int i = 0; i < playingBlocks; ++i)
    {
        playing.push_back (paced());
        transport.moveOn (blockSize);
    }
    plugin->setPlayHead (nullptr);
    plugin->releaseResources();

    for (const auto& measured : playing)
        std::printf ("%.3f %ld\n", measured.microseconds, measured.faults);
    return 0;
}
