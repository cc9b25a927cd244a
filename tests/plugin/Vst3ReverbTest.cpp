// The reverb as a host meets it: renders that never depend on a background thread's timing, and the memory of an
// engine no longer heard given back.
#include "plugin/HostedSettings.h"
#include "plugin/ReverbBuilderWatch.h"
#include "plugin/Vst3TestSupport.h"

#include "Waiting.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>

#include <unistd.h>

namespace tessaro::test
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    /** An impulse of `amplitude` at sample 0, then silence, `seconds` long. */
    juce::AudioBuffer<float> impulse (float amplitude, double seconds)
    {
        juce::AudioBuffer<float> input (2, (int) (seconds * sampleRate));
        input.clear();
        input.setSample (0, 0, amplitude);
        input.setSample (1, 0, amplitude);
        return input;
    }

    /** Seconds until the energy still to come (Schroeder's backward integral) of a channel has fallen 30 dB below
        the whole signal's energy: for a reverb's impulse response, how long it rings. */
    double secondsTo30DbDown (const juce::AudioBuffer<float>& out, int channel)
    {
        const auto* x = out.getReadPointer (channel);
        double total = 0.0;
        for (int i = 0; i < out.getNumSamples(); ++i)
            total += (double) x[i] * x[i];

        double remaining = total;
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            if (remaining < total * 1.0e-3)
                return i / sampleRate;
            remaining -= (double) x[i] * x[i];
        }
        return out.getNumSamples() / sampleRate;
    }

    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch),
                             sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    }

    /** The process's resident set in bytes, as the system counts it: this host never trims its heap, so memory the
        plug-in freed into the C library's heap would still count. */
    double residentBytes()
    {
        std::ifstream statm ("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return (double) resident * (double) sysconf (_SC_PAGESIZE);
    }

    /** Runs a few blocks of silence with a click in each, lets the reverb builder do what they asked of it, and
        goes on so until the condition holds (with the suite's deadline). */
    template <typename Condition> bool playUntil (juce::AudioPluginInstance& plugin, Condition condition)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (test_support::waitDeadlineMs);
        do
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            for (int i = 0; i < 8; ++i)
            {
                block.clear();
                block.setSample (0, 0, 0.1f);
                plugin.processBlock (block, midi);
            }
            if (! waitForReverbBuilder())
                return false;
        } while (! condition());
        return true;
    }
} // namespace

// Ten renders of a new instance (from the factory start state, whose reverb is Bright Room) set to Dark Room after
// prepareToPlay, in real time and offline, are the same to the bit, and the room rings from the impulse at the first
// sample on (not a Bright Room cut off by the take-over).
TEST (Vst3Reverb, RendersOfANewInstanceSetToDarkRoomAreIdenticalAndRingFromTheFirstSample)
{
    ScopedHome home;
    ASSERT_TRUE (home.presetRoot().createDirectory());
    ASSERT_TRUE (juce::File (TESSARO_RESOURCES_DIR "/presets").copyDirectoryTo (home.presetRoot()));
    const auto input = impulse (0.05f, 3.0);
    juce::AudioBuffer<float> first;
    for (const bool offline : { false, true })
        for (int render = 0; render < 10; ++render)
        {
            SCOPED_TRACE ((offline ? "offline render " : "real-time render ") + std::to_string (render));
            auto plugin = Vst3Bundle::create (sampleRate, blockSize);
            plugin->setNonRealtime (offline);
            plugin->prepareToPlay (sampleRate, blockSize);
            apply (*plugin, { { "paramSpaceReverbType", 2.0f },
                              { "paramSpaceReverbTime", 100.0f },
                              { "paramSpaceReverbAmount", 100.0f } });
            const auto out = Audio::stream (*plugin, input, blockSize);
            ASSERT_TRUE (Audio::allFinite (out));
            if (first.getNumSamples() == 0)
            {
                first.makeCopyOf (out);
                EXPECT_GT (secondsTo30DbDown (out, 0), 1.0) << "Dark Room at Time 100 rings for seconds";
                EXPECT_GT (secondsTo30DbDown (out, 1), 1.0);
            }
            EXPECT_TRUE (identical (out, first));
        }
}

// An engine no longer heard gives its memory back once the reverb's fade out has ended; choosing a reverb again
// builds a new one. The bounds are generous: they tell a held engine (several MiB) from one given back.
TEST (Vst3Reverb, TurningTheReverbOffGivesTheEnginesMemoryBack)
{
#if ! JUCE_LINUX
    GTEST_SKIP() << "reads the resident set from /proc";
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory and quarantine hide what the allocator gives back";
#endif
    ScopedHome home;
    auto plugin = Vst3Bundle::create (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    apply (*plugin, { { "paramSpaceReverbAmount", 50.0f } });
    ASSERT_TRUE (playUntil (*plugin, [] { return true; }));
    const double off = residentBytes();

    constexpr double engineBytes = 4.0 * 1024 * 1024;
    for (const float type : { 4.0f, 2.0f })
    {
        SCOPED_TRACE (type);
        apply (*plugin, { { "paramSpaceReverbType", type } });
        EXPECT_TRUE (playUntil (*plugin, [&] { return residentBytes() > off + engineBytes; }))
            << "a running engine holds its memory";

        apply (*plugin, { { "paramSpaceReverbType", 0.0f } });
        EXPECT_TRUE (playUntil (*plugin, [&] { return residentBytes() < off + engineBytes / 2; }))
            << "off: the engine is freed; resident " << (residentBytes() - off) / 1048576.0 << " MiB above off";
    }
}
} // namespace tessaro::test
