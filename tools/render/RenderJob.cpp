/*
 * Renders an audio file through a plug-in offline and keeps a summary of what it found. run reads
 * the input, resamples it to the processing rate, loads the plug-in at that rate, picks a bus
 * layout and applies the settings. It then hands all of this to process, which prepares the
 * plug-in, idles it in silence, feeds the input in blocks and releases it. A step that fails
 * returns its Result at once, and nothing is written. summary is reset by run, filled in step by
 * step, and read afterwards by report and getSummary.
 */
#include "render/RenderJob.h"

#include "render/PluginHost.h"
#include "render/Resampler.h"
#include "render/TempoPlayHead.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

namespace tessaro::render
{
namespace
{
    // An input longer than this is refused; at 48000 Hz the limit is 172,800,000 samples per
    // channel.
    constexpr double maxInputSeconds = 60.0 * 60.0;
    // Used both by the WAV writer and by the report line that describes the written file.
    constexpr int outputBitDepth = 24;

    // Counts the channels of all buses together, so one stereo input with six outputs reads
    // "stereo -> 6 channels".
    juce::String describeLayout (const juce::AudioProcessor& processor)
    {
        const auto name = [] (int channels)
        {
            return channels == 1   ? juce::String ("mono")
                   : channels == 2 ? juce::String ("stereo")
                                   : juce::String (channels) + " channels";
        };
        return name (processor.getTotalNumInputChannels()) + " -> " + name (processor.getTotalNumOutputChannels());
    }

    // One input bus and one output bus, the only shape chooseLayout offers the plug-in.
    juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    }

    /** The latency the plug-in reports for the rate it was last prepared at. A VST3 plug-in is asked directly:
        JUCE's host learns a new rate's latency only through a message the plug-in posts, which arrives when it
        will. Any other plug-in: what the host holds. */
    int reportedLatency (juce::AudioPluginInstance& plugin)
    {
        // samples stays -1 unless the plug-in is VST3 and hands over its audio processor
        // interface; that -1 sends the caller to the host's own figure.
        struct Vst3Latency : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override
            {
                auto* component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
                Steinberg::Vst::IAudioProcessor* processor = nullptr;
                if (component == nullptr ||
                    component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor) !=
                        Steinberg::kResultOk ||
                    processor == nullptr)
                    return;
                samples = (int) processor->getLatencySamples();
                // queryInterface added a reference to the processor interface; release gives it
                // back once the latency has been read.
                processor->release();
            }

            int samples = -1;
        } vst3;

        plugin.getExtensions (vst3);
        return vst3.samples >= 0 ? vst3.samples : plugin.getLatencySamples();
    }
} // namespace

RenderJob::RenderJob (RenderOptions renderOptions) : options (std::move (renderOptions)) {}

//==============================================================================
juce::String RenderJob::chooseLayout (juce::AudioPluginInstance& plugin, int inputChannels)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // The || short-circuits: mono in is tried only for one-channel input, and stereo to stereo is
    // tried when that is refused or the input has two channels. Mono input under the stereo layout
    // still works, because fillBlock copies its one channel into both.
    const bool accepted = (inputChannels == 1 && plugin.setBusesLayout (layoutOf (mono, stereo))) ||
                          plugin.setBusesLayout (layoutOf (stereo, stereo));

    // An empty string tells run that neither layout was accepted.
    return accepted ? describeLayout (plugin) : juce::String();
}

void RenderJob::fillBlock (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& input, int inputChannels,
                           juce::int64 start)
{
    const int n = block.getNumSamples();
    // The input samples left from start, clamped to 0..n. With a 1000-sample input and 512-sample
    // blocks, the block at 512 gets 488 and the rest stays silent. Blocks past the end, which
    // carry the latency tail, get 0.
    const auto available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, input.getNumSamples() - start);

    // Cleared first, so any samples or channels the input does not cover enter the plug-in as
    // silence rather than as the last block's output.
    block.clear();
    for (int ch = 0; ch < inputChannels && available > 0; ++ch)
        block.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), (int) start, available);
}

void RenderJob::collectBlock (const juce::AudioBuffer<float>& block, int outputChannels,
                              juce::AudioBuffer<float>& rendered, juce::int64 start)
{
    // rendered has two channels. A plug-in with one output channel has it copied into both, since
    // outputChannels is at least 1 here.
    for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
        rendered.copyFrom (ch, (int) start, block, juce::jmin (ch, outputChannels - 1), 0, block.getNumSamples());
}

// A host runs a plug-in through silence, its transport stopped, for however long before it plays or exports.
void RenderJob::idle (juce::AudioPluginInstance& plugin, TempoPlayHead& playHead, juce::int64 numSamples, int blockSize)
{
    // processBlock works in place on one buffer, so the buffer needs as many channels as the wider
    // of the two sides.
    juce::AudioBuffer<float> block (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                    blockSize);
    juce::MidiBuffer midi;
    playHead.setPlaying (false);
    // The last block is shorter when numSamples is not a multiple of blockSize: 1000 samples in
    // 512-sample blocks run as 512 and 488. Zero runs no block at all.
    for (juce::int64 done = 0; done < numSamples; done += blockSize)
    {
        const auto n = (int) juce::jmin ((juce::int64) blockSize, numSamples - done);
        // avoidReallocating keeps the buffer's memory when only the length shrinks; the contents
        // are cleared on the next line anyway.
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();
        plugin.processBlock (block, midi);
        // The plug-in may leave events in the buffer; clearing it means every call starts with no
        // MIDI.
        midi.clear();
    }
    // The play head was never advanced, so the render that follows still starts at sample 0.
    playHead.setPlaying (true);
}

RenderJob::Rendered RenderJob::process (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                        double sampleRate, int blockSize, double bpm, bool compensateLatency,
                                        double idleSeconds)
{
    TempoPlayHead playHead (bpm, sampleRate);
    // The play head, non-realtime mode and prepare are all in place before the first block. Idling
    // comes only after prepareToPlay, because processBlock needs a prepared plug-in.
    plugin.setPlayHead (&playHead);
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, blockSize);
    idle (plugin, playHead, (juce::int64) std::llround (idleSeconds * sampleRate), blockSize);

    Rendered result;
    // Read after prepare and the idle run, so it is the figure for this rate; a negative report
    // counts as 0.
    result.latencySamples = juce::jmax (0, reportedLatency (plugin));

    const int ins = plugin.getTotalNumInputChannels();
    const int outs = juce::jmax (1, plugin.getTotalNumOutputChannels());
    // When compensating, the input is followed by that much silence: a 48000-sample input with 256
    // samples of latency runs for 48256 samples.
    const juce::int64 total = input.getNumSamples() + (compensateLatency ? result.latencySamples : 0);

    juce::AudioBuffer<float> rendered (2, (int) total);
    juce::AudioBuffer<float> block (juce::jmax (ins, outs), blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < total; start += blockSize)
    {
        const auto n = (int) juce::jmin ((juce::int64) blockSize, total - start);
        block.setSize (block.getNumChannels(), n, false, false, true);
        fillBlock (block, input, ins, start);
        plugin.processBlock (block, midi);
        midi.clear();
        collectBlock (block, outs, rendered, start);
        // Moved on after the block, so the next getPosition reports the start of the block about
        // to be processed.
        playHead.advance (n);
    }

    plugin.releaseResources();
    // The play head is a local of this function, so the plug-in is detached from it before it goes
    // out of scope.
    plugin.setPlayHead (nullptr);

    // Dropping the first latency samples lines the output up with the input. With 256 samples of
    // latency, output sample 0 is read from rendered sample 256, and the copy ends at 48256, the
    // end of the rendered buffer.
    const int skip = compensateLatency ? result.latencySamples : 0;
    result.audio.setSize (2, input.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        result.audio.copyFrom (ch, 0, rendered, ch, skip, input.getNumSamples());

    return result;
}

//==============================================================================
juce::Result RenderJob::readInput (juce::AudioBuffer<float>& audio, double& fileRate) const
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    if (! options.input.existsAsFile())
        return juce::Result::fail ("No input file " + options.input.getFullPathName());

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
    if (reader == nullptr)
        return juce::Result::fail ("Cannot read " + options.input.getFullPathName() + " as audio");

    fileRate = reader->sampleRate;
    if (reader->numChannels < 1 || reader->lengthInSamples < 1 || fileRate <= 0.0)
        return juce::Result::fail (options.input.getFullPathName() + " holds no audio");
    if ((double) reader->lengthInSamples > maxInputSeconds * fileRate)
        return juce::Result::fail (options.input.getFullPathName() + " is longer than an hour");

    // Files with more than two channels are read as their first two.
    const int channels = (int) juce::jmin (2u, reader->numChannels);
    audio.setSize (channels, (int) reader->lengthInSamples);
    // The last two arguments always read the reader's left channel, and read its right channel
    // only when the buffer has a second channel for it.
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, channels > 1))
        return juce::Result::fail ("Reading " + options.input.getFullPathName() + " failed");

    return juce::Result::ok();
}

juce::Result RenderJob::writeOutput (const juce::AudioBuffer<float>& audio) const
{
    const auto folder = options.output.getParentDirectory();
    // A missing output folder is created before anything is written.
    if (! folder.isDirectory() && ! folder.createDirectory())
        return juce::Result::fail ("Cannot create the folder " + folder.getFullPathName());

    // Written next to the target and moved over it at the end, so a failed write leaves no half file.
    juce::TemporaryFile temporary (options.output);
    {
        // On any early return below, the TemporaryFile is destroyed and removes the partial file,
        // so the target stays as it was.
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            return juce::Result::fail ("Cannot write " + options.output.getFullPathName());

        // The writer takes summary.sampleRate, one channel per buffer channel, 24 bits and no
        // metadata. If creation fails, the stream is still owned by its unique_ptr and freed here.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.get(), summary.sampleRate, (unsigned int) audio.getNumChannels(), outputBitDepth, {}, 0));
        if (writer == nullptr)
            return juce::Result::fail ("Cannot write a WAV at " + juce::String (summary.sampleRate) + " Hz");

        stream.release(); // owned by the writer from here on
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return juce::Result::fail ("Writing " + options.output.getFullPathName() + " failed");
    }

    // The writer was destroyed at the end of the block above, closing the file, so only a finished
    // WAV is moved over the target.
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Cannot replace " + options.output.getFullPathName());

    return juce::Result::ok();
}

juce::Result RenderJob::applySettings (juce::AudioPluginInstance& plugin)
{
    // Settings apply in command-line order and the first failure stops the rest; a repeated id is
    // applied again after the earlier one.
    for (const auto& setting : options.settings)
    {
        const auto result = PluginHost::applySetting (plugin, setting.id, setting.value);
        if (result.failed())
            return result;

        const auto* parameter = PluginHost::findParameter (plugin, setting.id);
        // One line per setting: the id and value, then in brackets the parameter's name, displayed
        // text and label. trim drops the trailing space when the label is empty.
        summary.settings.add (
            setting.id + " = " + setting.value + "  (" + parameter->getName (PluginHost::maxTextLength) + ": " +
            (parameter->getText (parameter->getValue(), PluginHost::maxTextLength) + " " + parameter->getLabel())
                .trim() +
            ")");
    }

    return juce::Result::ok();
}

//==============================================================================
juce::Result RenderJob::run()
{
    // Reset first, so a failed run leaves nothing from an earlier run in the summary.
    summary = Summary();

    juce::AudioBuffer<float> input;
    double fileRate = 0.0;
    if (const auto read = readInput (input, fileRate); read.failed())
        return read;

    summary.inputChannels = input.getNumChannels();
    // A rate of 0 in the options keeps the file's own rate.
    summary.sampleRate = options.sampleRate > 0.0 ? options.sampleRate : fileRate;
    // Resampled before the plug-in is loaded, so the plug-in, the input and the written file all
    // use summary.sampleRate; the input levels are measured after it.
    input = Resampler::resample (input, fileRate, summary.sampleRate);
    summary.input = SignalLevels::measure (input);

    juce::String error;
    auto plugin = PluginHost::load (options.plugin, summary.sampleRate, options.blockSize, error);
    if (plugin == nullptr)
        return juce::Result::fail (error);

    summary.pluginName = plugin->getName();
    // Chosen from the channel count of the input as read, one or two, before any setting is
    // applied.
    summary.layout = chooseLayout (*plugin, input.getNumChannels());
    if (summary.layout.isEmpty())
        return juce::Result::fail (summary.pluginName + " accepts neither mono -> stereo nor stereo -> stereo");

    if (const auto applied = applySettings (*plugin); applied.failed())
        return applied;

    auto rendered = process (*plugin, input, summary.sampleRate, options.blockSize, options.bpm,
                             options.compensateLatency, options.idleSeconds);

    summary.latencySamples = rendered.latencySamples;
    summary.output = SignalLevels::measure (rendered.audio);
    summary.outputSamples = rendered.audio.getNumSamples();

    // Non-finite samples stop the run before writeOutput, so no file is written.
    if (summary.output.nonFiniteSamples > 0)
        return juce::Result::fail ("The output holds " + juce::String (summary.output.nonFiniteSamples) +
                                   " NaN or infinite samples; nothing was written");

    return writeOutput (rendered.audio);
}

juce::String RenderJob::report() const
{
    // For example, 256 samples at 48000 Hz give 5.33 ms, shown with two decimals.
    const auto milliseconds = 1000.0 * summary.latencySamples / summary.sampleRate;
    const auto levels = [] (const SignalLevels& l)
    { return "peak " + SignalLevels::format (l.peakDb) + ", RMS " + SignalLevels::format (l.rmsDb); };

    juce::StringArray lines;
    lines.add ("Plug-in:  " + summary.pluginName);
    lines.add ("Latency:  " + juce::String (summary.latencySamples) + " samples (" + juce::String (milliseconds, 2) +
               " ms), " + (options.compensateLatency ? "removed from the output" : "kept in the output"));
    lines.add ("Audio:    " + juce::String (summary.sampleRate, 0) + " Hz, " + juce::String (options.blockSize) +
               "-sample blocks, " + juce::String (options.bpm) + " BPM, " + summary.layout);
    for (const auto& setting : summary.settings)
        lines.add ("Set:      " + setting);
    lines.add ("Input:    " + levels (summary.input));
    lines.add ("Output:   " + levels (summary.output));
    lines.add ("Written:  " + options.output.getFullPathName() + " (" + juce::String (summary.outputSamples) +
               " samples, stereo, " + juce::String (outputBitDepth) + "-bit)");
    return lines.joinIntoString ("\n");
}
} // namespace tessaro::render
