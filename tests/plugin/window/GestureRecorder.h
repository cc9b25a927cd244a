#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <vector>

namespace tessaro::test
{
/** What a host hears of one parameter: "begin", "value" and "end", in order, from any thread. */
struct GestureRecorder : private juce::AudioProcessorParameter::Listener
{
    explicit GestureRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureRecorder() override { parameter.removeListener (this); }

    /** Everything heard so far. */
    std::vector<juce::String> events()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return recorded;
    }

private:
    void add (const char* event)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        recorded.push_back (event);
    }
    void parameterValueChanged (int, float) override { add ("value"); }
    void parameterGestureChanged (int, bool starting) override { add (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    std::mutex mutex;
    std::vector<juce::String> recorded;
};
} // namespace tessaro::test
