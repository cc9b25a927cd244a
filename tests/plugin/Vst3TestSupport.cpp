/*
 * Implements the shared helpers for tests that load the built VST3 bundle through JUCE's hosting.
 * ScopedHome redirects HOME into a temporary folder for the test's lifetime. Vst3Bundle scans the
 * bundle once and makes new instances from that description. HostedState moves the plug-in's own
 * component state in and out of the hosted XML wrapper, and StateBlob splits that component state
 * into its header, text and trailing bytes. Audio builds test signals, streams them through an
 * instance block by block and measures the result; HostedPluginTest combines a fresh home with a
 * fresh instance for each test.
 */
#include "plugin/Vst3TestSupport.h"

#include "TestSandbox.h"
#include "render/PluginHost.h"

#include <cmath>
#include <cstdlib>

#ifndef TESSARO_VST3_BUNDLE_PATH
#error "TESSARO_VST3_BUNDLE_PATH must name the built bundle"
#endif

namespace tessaro::test
{
namespace
{
    // Used as two nested folder names below both the data root and the config root that the paths
    // below build.
    const juce::String brand = "Orvane", product = "Orvane Tessaro";
} // namespace

//==============================================================================
ScopedHome::ScopedHome()
    : home (test_support::createUniqueTempFolder ("tessaro-vst3-home")),
      pointed (std::make_unique<test_support::ScopedHomeFolder> (home))
{
}

ScopedHome::~ScopedHome()
{
    // Drops the redirect first, so the previous HOME is back in place before the folder it pointed
    // to is deleted.
    pointed.reset();
    home.deleteRecursively();
}

juce::File ScopedHome::presetRoot() const
{
    // Built as data-root/.local/share/<brand>/<product>/Presets, while userFolder sits under
    // .config with the same two names.
    return home.getChildFile (".local/share").getChildFile (brand).getChildFile (product).getChildFile ("Presets");
}

juce::File ScopedHome::userFolder() const
{
    return home.getChildFile (".config").getChildFile (brand).getChildFile (product);
}

//==============================================================================
juce::File Vst3Bundle::file()
{
    // The build supplies this path; the #error above stops compilation when it is not defined.
    return juce::File (TESSARO_VST3_BUNDLE_PATH);
}

const juce::PluginDescription& Vst3Bundle::description()
{
    // A function-local static, so the bundle is scanned only on the first call and every later
    // call returns the same description.
    static const auto scanned = []
    {
        juce::String error;
        const auto found = render::PluginHost::describe (file(), error);
        if (! found.has_value())
            ADD_FAILURE() << error;
        // On a failed scan the test is marked failed and an empty description is kept, so each
        // later create call fails with its own message instead of crashing.
        return found.value_or (juce::PluginDescription());
    }();

    return scanned;
}

std::unique_ptr<juce::AudioPluginInstance> Vst3Bundle::create (double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = render::PluginHost::instantiate (description(), sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "Loading " << file().getFullPathName() << " failed: " << error;
    return instance;
}

//==============================================================================
juce::MemoryBlock HostedState::componentOf (const juce::MemoryBlock& hostedState)
{
    juce::MemoryBlock component;
    // Returns an empty block when the data is not JUCE's binary XML or has no IComponent child;
    // wrap builds exactly this shape, so componentOf (wrap (c)) gives back c.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostedState.getData(), (int) hostedState.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

juce::MemoryBlock HostedState::componentOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostedState;
    plugin.getStateInformation (hostedState);
    return componentOf (hostedState);
}

juce::MemoryBlock HostedState::wrap (const juce::MemoryBlock& component)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock hostedState;
    juce::AudioProcessor::copyXmlToBinary (state, hostedState);
    return hostedState;
}

//==============================================================================
StateBlob StateBlob::parse (const juce::MemoryBlock& component)
{
    // Four magic bytes plus a four-byte little-endian length.
    constexpr size_t headerSize = 8;
    StateBlob blob;
    if (component.getSize() < headerSize)
        return blob;

    const auto* bytes = static_cast<const juce::uint8*> (component.getData());
    blob.hasMagic = std::memcmp (bytes, "VC2!", 4) == 0;
    blob.count = juce::ByteOrder::littleEndianInt (bytes + 4);

    // The text must be followed by at least one byte for the zero. For example, with size 20 and
    // count 11, textEnd is 19: the text is bytes 8..18, the zero is byte 19, and trailing is
    // empty. With count 12, textEnd is 20 and only hasMagic and count are filled in.
    const size_t textEnd = headerSize + blob.count;
    if (textEnd >= component.getSize())
        return blob;

    blob.text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + headerSize), (int) blob.count);
    blob.zeroAfterText = bytes[textEnd] == 0;
    blob.trailing = juce::MemoryBlock (bytes + textEnd + 1, component.getSize() - textEnd - 1);
    return blob;
}

std::unique_ptr<juce::XmlElement> StateBlob::xml() const
{
    return juce::parseXML (text);
}

//==============================================================================
juce::AudioBuffer<float> Audio::sines (const std::vector<double>& frequencies, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> buffer ((int) frequencies.size(), numSamples);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        // Channel 0 gets amplitude 0.5 and channel 1 gets 0.4, so swapped channels show up in the
        // output.
        const double amplitude = 0.5 - 0.1 * ch;
        // Radians per sample; for example, 1000 Hz at 48000 Hz gives 2π/48.
        const double step = juce::MathConstants<double>::twoPi * frequencies[(size_t) ch] / sampleRate;
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, (float) (amplitude * std::sin (step * i)));
    }
    return buffer;
}

juce::AudioBuffer<float> Audio::stream (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                        int blockSize)
{
    const int ins = plugin.getTotalNumInputChannels();
    const int outs = plugin.getTotalNumOutputChannels();
    const int total = input.getNumSamples();

    juce::AudioBuffer<float> output (outs, total);
    // Sized for the larger bus count, so a plug-in that has more outputs than inputs can write
    // every output channel in place.
    juce::AudioBuffer<float> block (juce::jmax (ins, outs), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        // The final block may be shorter; avoidReallocating keeps the original allocation while
        // the sample count shrinks.
        block.setSize (block.getNumChannels(), n, false, false, true);
        // Clearing stops the previous block's output from being fed back, and leaves channels
        // beyond the inputs silent.
        block.clear();
        for (int ch = 0; ch < juce::jmin (ins, input.getNumChannels()); ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);

        plugin.processBlock (block, midi);

        for (int ch = 0; ch < outs; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    return output;
}

float Audio::maxDelayedDifference (const juce::AudioBuffer<float>& out, int outChannel,
                                   const juce::AudioBuffer<float>& in, int inChannel, int delay)
{
    float worst = 0.0f;
    // Stops where either index would run out. For example, with 100 samples each and delay 10, n
    // runs from 10 to 99 and the input index from 0 to 89.
    for (int n = delay; n < juce::jmin (out.getNumSamples(), in.getNumSamples() + delay); ++n)
        worst = juce::jmax (worst, std::abs (out.getSample (outChannel, n) - in.getSample (inChannel, n - delay)));
    return worst;
}

float Audio::peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    float largest = 0.0f;
    for (int n = start; n < end; ++n)
        largest = juce::jmax (largest, std::abs (buffer.getSample (channel, n)));
    return largest;
}

double Audio::compressAtDefaults (double x)
{
    // -30 + 27 gives -3 dB, so toClip ≈ 0.708; autoGain ≈ 1.259.
    const double toClip = std::pow (10.0, (-30.0 + 27.0) / 20.0), autoGain = std::pow (10.0, 2.0 / 20.0);
    const double t = x * toClip;
    // For small x the result is about 0.891 x, which is -1 dB. For x = 1: t ≈ 0.708, the divisor
    // is ≈ 1.125, and the output is ≈ 0.629 × 1.259 ≈ 0.792.
    return t / (t * t * 0.25 + 1.0) * autoGain;
}

double Audio::toneAmplitude (const juce::AudioBuffer<float>& buffer, int channel, double hz, double sampleRate,
                             int start, int end)
{
    double sine = 0.0, cosine = 0.0;
    for (int n = start; n < end; ++n)
    {
        // The phase counts from sample 0, not from start; this shifts only the split between sine
        // and cosine, not the magnitude.
        const double phase = juce::MathConstants<double>::twoPi * hz * n / sampleRate;
        sine += buffer.getSample (channel, n) * std::sin (phase);
        cosine += buffer.getSample (channel, n) * std::cos (phase);
    }
    // For a tone of amplitude A over whole periods, the correlation magnitude is A·N/2, so scaling
    // by 2/N returns A.
    return 2.0 * std::sqrt (sine * sine + cosine * cosine) / (end - start);
}

bool Audio::allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (! std::isfinite (buffer.getSample (ch, n)))
                return false;
    return true;
}

juce::AudioProcessor::BusesLayout Audio::layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

//==============================================================================
void HostedPluginTest::setParameter (int index, float normalised)
{
    auto* parameter = parameters()[index];
    // Wraps the change in a gesture, the same way a host sends an automation edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}
} // namespace tessaro::test
