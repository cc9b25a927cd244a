/*
 * Tests for the offline render tool: command-line parsing into RenderOptions, level metering,
 * resampling, a tempo play head, parameter lookup and value conversion in the plug-in host, and
 * whole render jobs. The parsing tests feed token lists built by words(), which splits a string
 * much as a shell does. The host tests use the HostedPluginTest fixture, which has a loaded
 * plug-in and its parameter list. RenderJobTest writes input WAVs into a folder under a ScopedHome
 * and builds options through the same parser, with the built bundle as the default plug-in. It
 * then runs the job and reads out.wav back to compare levels, sample differences or exact bits.
 */
#include "plugin/Vst3ParameterTable.h"
#include "plugin/Vst3TestSupport.h"

#include "render/PluginHost.h"
#include "render/RenderJob.h"
#include "render/RenderOptions.h"
#include "render/Resampler.h"
#include "render/SignalLevels.h"
#include "render/TempoPlayHead.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <vector>

namespace tessaro::test
{
namespace
{
    using render::PluginHost;
    using render::RenderJob;
    using render::RenderOptions;
    using render::Resampler;
    using render::SignalLevels;
    using render::TempoPlayHead;

    // Splits on spaces but keeps double-quoted runs whole, so "\"EQ - High - Freq = 3905.55\""
    // stays one argument.
    juce::StringArray words (const juce::String& commandLine)
    {
        juce::StringArray args;
        // The quote characters stay inside the token here and are stripped below.
        args.addTokens (commandLine, " ", "\"");
        // Runs of spaces leave empty tokens, which would otherwise reach the parser as blank
        // arguments.
        args.removeEmptyStrings();
        args.trim();
        // For example "\"/a/b c.wav\"" becomes /a/b c.wav.
        for (auto& arg : args)
            arg = arg.unquoted();
        return args;
    }

    //==============================================================================
    TEST (RenderOptions, ReadsAFullCommandLine)
    {
        RenderOptions options;
        // The quoted --set shows that spaces around '=' are trimmed from both the ID and the
        // value. An empty default plug-in is enough here because --plugin is given.
        const auto result = RenderOptions::parse (
            words ("--plugin /x/A.vst3 --in /a/in.wav --out /a/out.wav --set paramMix=50 --set "
                   "\"EQ - High - Freq = 3905.55\" --block 64 --rate 48000 --bpm 90.5 --idle 2.5 --raw"),
            {}, options);

        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (options.plugin.getFullPathName(), "/x/A.vst3");
        EXPECT_EQ (options.input.getFullPathName(), "/a/in.wav");
        EXPECT_EQ (options.output.getFullPathName(), "/a/out.wav");
        ASSERT_EQ (options.settings.size(), 2u);
        EXPECT_EQ (options.settings[0].id, "paramMix");
        EXPECT_EQ (options.settings[0].value, "50");
        EXPECT_EQ (options.settings[1].id, "EQ - High - Freq");
        EXPECT_EQ (options.settings[1].value, "3905.55");
        EXPECT_EQ (options.blockSize, 64);
        EXPECT_EQ (options.sampleRate, 48000.0);
        EXPECT_EQ (options.bpm, 90.5);
        EXPECT_EQ (options.idleSeconds, 2.5);
        // --raw turns latency compensation off; the next test shows that it is on otherwise.
        EXPECT_FALSE (options.compensateLatency);
    }

    TEST (RenderOptions, DefaultsAndTheBuiltPlugin)
    {
        RenderOptions options;
        // With no --plugin, the second argument (the built bundle) becomes the plug-in.
        ASSERT_TRUE (RenderOptions::parse (words ("--in /a/in.wav --out /a/out.wav"), juce::File ("/b/T.vst3"), options)
                         .wasOk());
        EXPECT_EQ (options.plugin.getFullPathName(), "/b/T.vst3");
        EXPECT_EQ (options.blockSize, 512);
        // Without --rate the rate stays 0; the renders below that omit it write at their input's
        // rate.
        EXPECT_EQ (options.sampleRate, 0.0);
        EXPECT_EQ (options.bpm, 120.0);
        EXPECT_TRUE (options.compensateLatency);
        EXPECT_TRUE (options.settings.empty());
    }

    TEST (RenderOptions, RefusesIncompleteOrIllegalArguments)
    {
        // Each line must fail with a message: a missing --in or --out, one file for both, bad or
        // out-of-range --block, --rate, --bpm or --idle values, a --set without '=', name or
        // value, an unknown flag, a flag left without its value, a stray word, and --editor-png
        // with audio files or without a path.
        const char* const refused[] = {
            "--out /a/out.wav",
            "--in /a/in.wav",
            "--in /a/x.wav --out /a/x.wav",
            "--in /a/in.wav --out /a/out.wav --block 0",
            "--in /a/in.wav --out /a/out.wav --block 70000",
            "--in /a/in.wav --out /a/out.wav --block 12x",
            "--in /a/in.wav --out /a/out.wav --rate 100",
            "--in /a/in.wav --out /a/out.wav --rate -44100",
            "--in /a/in.wav --out /a/out.wav --bpm 0",
            "--in /a/in.wav --out /a/out.wav --bpm 1.2.3",
            "--in /a/in.wav --out /a/out.wav --idle -1",
            "--in /a/in.wav --out /a/out.wav --idle 4000",
            "--in /a/in.wav --out /a/out.wav --idle soon",
            "--in /a/in.wav --out /a/out.wav --set paramMix",
            "--in /a/in.wav --out /a/out.wav --set =5",
            "--in /a/in.wav --out /a/out.wav --set paramMix=",
            "--in /a/in.wav --out /a/out.wav --volume 3",
            "--in /a/in.wav --out",
            "--in --out /a/out.wav",
            "--in /a/in.wav --out /a/out.wav stray",
            "--editor-png /a/e.png --in /a/in.wav",
            "--editor-png",
        };

        for (const auto* commandLine : refused)
        {
            // Names the command line in any failure message.
            SCOPED_TRACE (commandLine);
            RenderOptions options;
            // A default plug-in is given, so a failure can only come from the arguments
            // themselves.
            const auto result = RenderOptions::parse (words (commandLine), juce::File ("/b/T.vst3"), options);
            EXPECT_TRUE (result.failed());
            EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        }
    }

    TEST (RenderOptions, EditorPictureAloneNeedsNoAudioFiles)
    {
        RenderOptions options;
        // A picture of the editor alone is accepted, and the input stays an empty File.
        ASSERT_TRUE (RenderOptions::parse (words ("--editor-png /a/e.png"), juce::File ("/b/T.vst3"), options).wasOk());
        EXPECT_EQ (options.editorImage.getFullPathName(), "/a/e.png");
        EXPECT_EQ (options.input, juce::File());
        // With neither --plugin nor a default there is no plug-in to picture, so parsing fails.
        EXPECT_TRUE (RenderOptions::parse (words ("--editor-png /a/e.png"), {}, options).failed());
    }

    TEST (RenderOptions, HelpNeedsNothingElse)
    {
        RenderOptions options;
        // --help succeeds without files or a plug-in.
        ASSERT_TRUE (RenderOptions::parse (words ("--help"), {}, options).wasOk());
        EXPECT_TRUE (options.showHelp);
        EXPECT_TRUE (RenderOptions::usage().contains ("--set"));
    }

    //==============================================================================
    // A full-scale sine of amplitude 0.5 reads -6.02 dBFS peak and -9.03 dBFS RMS on a meter.
    TEST (RenderSignalLevels, SineSilenceAndBrokenSamples)
    {
        // One second of 1 kHz at 44.1 kHz: peak 20 log10 0.5 = -6.02 dB, RMS 20 log10 (0.5 / sqrt
        // 2) = -9.03 dB.
        const auto sine = Audio::sines ({ 1000.0 }, 44100, 44100.0);
        const auto levels = SignalLevels::measure (sine);
        EXPECT_NEAR (levels.peakDb, -6.02, 0.01);
        EXPECT_NEAR (levels.rmsDb, -9.03, 0.01);
        EXPECT_EQ (levels.nonFiniteSamples, 0);

        juce::AudioBuffer<float> silence (2, 100);
        silence.clear();
        // Silence has a level of log 0, which is minus infinity, and format writes it as "-inf
        // dBFS".
        EXPECT_TRUE (std::isinf (SignalLevels::measure (silence).peakDb));
        EXPECT_EQ (SignalLevels::format (SignalLevels::measure (silence).rmsDb), "-inf dBFS");
        // format rounds to two decimals.
        EXPECT_EQ (SignalLevels::format (-6.0206f), "-6.02 dBFS");

        // The NaN and the infinity are counted in nonFiniteSamples and left out of the peak, so
        // only the 0.25 counts: 20 log10 0.25 = -12.04.
        silence.setSample (1, 10, std::numeric_limits<float>::quiet_NaN());
        silence.setSample (0, 3, std::numeric_limits<float>::infinity());
        silence.setSample (0, 4, 0.25f);
        const auto broken = SignalLevels::measure (silence);
        EXPECT_EQ (broken.nonFiniteSamples, 2);
        EXPECT_NEAR (broken.peakDb, -12.04, 0.01);
    }

    //==============================================================================
    // Doubling the rate keeps pitch and timing: an impulse at input sample 1000 peaks at 2000,
    // and a 1 kHz sine matches the ideal 1 kHz sine at the new rate.
    TEST (RenderResampler, UpsamplingKeepsPitchAndTiming)
    {
        juce::AudioBuffer<float> impulse (1, 4000);
        impulse.clear();
        impulse.setSample (0, 1000, 1.0f);
        // Doubling the rate doubles the length: 4000 samples become 8000.
        const auto movedImpulse = Resampler::resample (impulse, 22050.0, 44100.0);
        ASSERT_EQ (movedImpulse.getNumSamples(), 8000);
        const auto* data = movedImpulse.getReadPointer (0);
        // The largest sample sits at 2 x 1000, so resampling adds no delay.
        EXPECT_EQ (std::max_element (data, data + 8000) - data, 2000);

        const auto sine = Audio::sines ({ 1000.0 }, 22050, 22050.0);
        const auto ideal = Audio::sines ({ 1000.0 }, 44100, 44100.0);
        const auto resampled = Resampler::resample (sine, 22050.0, 44100.0);
        ASSERT_EQ (resampled.getNumSamples(), 44100);

        float worst = 0.0f; // away from both ends, where the kernel sees silence
        // Samples 1000 to 43000 are compared, which leaves about 1000 at each end.
        for (int n = 1000; n < 43000; ++n)
            worst = juce::jmax (worst, std::abs (resampled.getSample (0, n) - ideal.getSample (0, n)));
        EXPECT_LT (worst, 1.0e-5f);
    }

    TEST (RenderResampler, DownsamplingKeepsTheBandAndRemovesWhatWouldFoldBack)
    {
        const auto sine = Audio::sines ({ 1000.0 }, 48000, 48000.0);
        // One second either way: 48000 samples at 48 kHz become 44100 at 44.1 kHz.
        const auto resampled = Resampler::resample (sine, 48000.0, 44100.0);
        ASSERT_EQ (resampled.getNumSamples(), 44100);

        juce::AudioBuffer<float> middle (1, 40000);
        // The middle 40000 samples, starting at 2000, are compared with the whole input. A 1 kHz
        // tone in the pass band should keep its RMS within 0.1 dB.
        middle.copyFrom (0, 0, resampled, 0, 2000, 40000);
        EXPECT_NEAR (SignalLevels::measure (middle).rmsDb, SignalLevels::measure (sine).rmsDb, 0.1);

        // 20 kHz has no place below the new Nyquist frequency of 11025 Hz: it must not fold back.
        const auto high = Resampler::resample (Audio::sines ({ 20000.0 }, 48000, 48000.0), 48000.0, 22050.0);
        ASSERT_EQ (high.getNumSamples(), 22050);
        juce::AudioBuffer<float> highMiddle (1, 20000); // away from the switch-on and switch-off clicks
        highMiddle.copyFrom (0, 0, high, 0, 1000, 20000);
        // Anything of the 20 kHz tone left in the middle must stay below -80 dBFS peak.
        EXPECT_LT (SignalLevels::measure (highMiddle).peakDb, -80.0f);

        // Equal rates give the input back exactly, with a difference of 0 at delay 0.
        const auto same = Resampler::resample (sine, 48000.0, 48000.0);
        EXPECT_EQ (Audio::maxDelayedDifference (same, 0, sine, 0, 0), 0.0f);
    }

    //==============================================================================
    // At 90 BPM in 4/4 a quarter note lasts 2/3 s: 2 s are 3 quarter notes, 4 s are 6, one bar in.
    TEST (RenderTempoPlayHead, ReportsTheTempoAndMovesOnWithEachBlock)
    {
        // 90 BPM at 48 kHz: 96000 samples are 2 s.
        TempoPlayHead head (90.0, 48000.0);

        const struct
        {
            int advance;
            double seconds, quarterNotes, lastBarStart;
            juce::int64 bars;
        } steps[] = { { 0, 0.0, 0.0, 0.0, 0 }, { 96000, 2.0, 3.0, 0.0, 0 }, { 96000, 4.0, 6.0, 4.0, 1 } };

        for (const auto& step : steps)
        {
            // The position moves before it is read, so the first step with 0 reads the start.
            head.advance (step.advance);
            const auto position = head.getPosition();
            ASSERT_TRUE (position.hasValue());
            EXPECT_EQ (*position->getBpm(), 90.0);
            EXPECT_TRUE (position->getIsPlaying());
            EXPECT_EQ (position->getTimeSignature()->numerator, 4);
            EXPECT_DOUBLE_EQ (*position->getTimeInSeconds(), step.seconds);
            EXPECT_NEAR (*position->getPpqPosition(), step.quarterNotes, 1.0e-12);
            EXPECT_DOUBLE_EQ (*position->getPpqPositionOfLastBarStart(), step.lastBarStart);
            EXPECT_EQ (*position->getBarCount(), step.bars);
        }

        // rewind brings the position back to sample 0.
        head.rewind();
        EXPECT_EQ (*head.getPosition()->getTimeInSamples(), 0);
    }

    //==============================================================================
    using RenderPluginHost = HostedPluginTest;

    // findParameter matches a parameter ID, the numeric VST3 ID from vst3IdFor, or the display
    // name, after trimming spaces. An unknown or empty key finds nothing, which indexOf reports as
    // -1.
    TEST_F (RenderPluginHost, FindsParametersByIdNumericIdAndName)
    {
        const struct
        {
            juce::String key;
            int index;
        } cases[] = {
            { "paramMix", 0 },
            { "paramGainLimit", 46 },
            { "paramEQHighQ", 16 },
            { PluginHost::vst3IdFor ("paramSpaceDelayNote"), 37 },
            { "Gain - Pre Fx", 45 },
            { "Bypass", 1 },
            { "  paramMix ", 0 },
            { "paramNothing", -1 },
            { "", -1 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.key);
            // The index is taken in the fixture's parameter list, so a match is checked by
            // position, not by name.
            EXPECT_EQ (parameters().indexOf (PluginHost::findParameter (*plugin, c.key)), c.index);
        }
    }

    // toNormalised reads text in the parameter's own units and returns a 0..1 value, or nothing
    // plus a reason in error.
    TEST_F (RenderPluginHost, ConvertsPlainValuesOrSaysWhyNot)
    {
        const struct
        {
            const char* id;
            const char* text;
            std::optional<double> normalised;
        } cases[] = {
            { "paramMix", "25", 0.25 },
            { "paramMix", "+100", 1.0 },
            { "paramMix", "0", 0.0 },
            { "paramMix", "100.04", 1.0 },
            { "paramMix", "150", std::nullopt },
            { "paramMix", "-1", std::nullopt },
            { "paramMix", "abc", std::nullopt },
            { "paramMix", "nan", std::nullopt },
            { "paramCompressInput", "-20", 0.0 },
            { "paramCompressInput", "-3.5", 0.4125 },
            { "paramEQHighFreq", "5000", 0.5521800 },
            { "paramEQHighFreq", "1e3", 0.2881903 },
            { "paramEQHighFreq", "10", std::nullopt },
            { "paramSpaceDelayNote", "1/4", 13.0 / 18.0 },
            { "paramSpaceDelayNote", "1 bar", 1.0 },
            { "paramSpaceDelayNote", "3", 3.0 / 18.0 },
            { "paramSpaceDelayNote", "19", std::nullopt },
            { "paramSpaceDelayNote", "2.5", std::nullopt },
            { "paramSpaceDelayNote", "1/7", std::nullopt },
            { "paramSpaceReverbType", "Cathedral", 0.75 },
            { "paramGainLimit", "on", 1.0 },
            { "paramGainLimit", "Off", 0.0 },
            { "paramGainLimit", "1", 1.0 },
            { "paramGainLimit", "true", 1.0 },
            { "paramGainLimit", "2", std::nullopt },
            { "paramGainLimit", "maybe", std::nullopt },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.id) + " = " + c.text);
            juce::String error;
            const auto normalised = PluginHost::toNormalised (*parameters()[parameterIndex (c.id)], c.text, error);
            // The presence of a value is checked first, and the error is printed when a value was
            // refused unexpectedly.
            ASSERT_EQ (normalised.has_value(), c.normalised.has_value()) << error;
            // The tolerance 2e-6 covers the seven-digit expectations for the frequency parameter.
            if (c.normalised.has_value())
                EXPECT_NEAR (*normalised, *c.normalised, 2.0e-6);
            else
                EXPECT_TRUE (error.isNotEmpty());
        }
    }

    // A setting by ID reaches the plug-in itself: its own saved state carries the new value.
    TEST_F (RenderPluginHost, SettingsReachThePlugIn)
    {
        // applySetting combines the lookup and the conversion; an unknown ID or a value out of
        // range fails.
        ASSERT_TRUE (PluginHost::applySetting (*plugin, "paramMix", "40").wasOk());
        ASSERT_TRUE (PluginHost::applySetting (*plugin, "paramSpaceDelayNote", "1/4").wasOk());
        EXPECT_TRUE (PluginHost::applySetting (*plugin, "paramNothing", "1").failed());
        EXPECT_TRUE (PluginHost::applySetting (*plugin, "paramMix", "101").failed());

        // The plug-in's own saved state holds plain values, not normalised ones. Mix reads 40, and
        // the delay note reads its index 13, the "1/4" choice.
        const auto xml = StateBlob::parse (HostedState::componentOf (*plugin)).xml();
        ASSERT_NE (xml, nullptr);
        EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "paramMix")->getDoubleAttribute ("value"), 40.0);
        EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "paramSpaceDelayNote")->getDoubleAttribute ("value"), 13.0);
    }

    //==============================================================================
    class RenderJobTest : public ::testing::Test
    {
    protected:
        // ScopedHome provides a home folder for the test, and the files live in its render
        // subfolder.
        ScopedHome home;
        juce::File folder = home.folder().getChildFile ("render");

        // The folder must exist before any WAV is written into it.
        void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }

        // Writes 32-bit WAV data at the given rate and returns the file.
        juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate) const
        {
            const auto file = folder.getChildFile (name);
            auto stream = std::make_unique<juce::FileOutputStream> (file);
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
                stream.get(), rate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
            EXPECT_NE (writer, nullptr);
            // Once createWriterFor succeeds, the writer owns the stream, so the unique_ptr must
            // let it go to avoid deleting it twice.
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            // The writer is destroyed on return, which completes the file before anyone reads it.
            return file;
        }

        // Returns an empty buffer, leaving rate unchanged, when the file cannot be read as audio.
        static juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
            if (reader == nullptr)
                return {};
            rate = reader->sampleRate;
            juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
            // Reads every sample into the buffer from position 0, using both the left and right
            // channels of the reader.
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
            return audio;
        }

        // The paths are quoted so that words() keeps a path with spaces whole. The output is
        // always out.wav in the folder. A failed parse is recorded as a failure, but the options
        // are still returned.
        RenderOptions optionsFor (const juce::File& in, const juce::String& extra = {}) const
        {
            RenderOptions options;
            const auto args = words ("--in \"" + in.getFullPathName() + "\" --out \"" +
                                     folder.getChildFile ("out.wav").getFullPathName() + "\" " + extra);
            // The built bundle serves as the default plug-in, so most tests need no --plugin.
            const auto parsed = RenderOptions::parse (args, Vst3Bundle::file(), options);
            EXPECT_TRUE (parsed.wasOk()) << parsed.getErrorMessage();
            return options;
        }

        /** Two channels of silence with the same burst of noise in both, the same on every call for a seed. */
        static juce::AudioBuffer<float> noiseBurst (int length, int start, int burstLength, juce::int64 seed)
        {
            juce::AudioBuffer<float> audio (2, length);
            audio.clear();
            // One Random is drawn through both channels in order, so a given seed always yields
            // the same buffer.
            juce::Random random (seed);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < burstLength; ++i)
                    audio.setSample (ch, start + i, 0.4f * (2.0f * random.nextFloat() - 1.0f));
            return audio;
        }

        /** Renders the input once for each extra argument line: each render has the input's length, the first is not
            silent and the others are the same to the bit. */
        void expectRendersAlike (const juce::File& in, int numSamples, const juce::String& settings,
                                 std::initializer_list<const char*> extras)
        {
            std::vector<juce::AudioBuffer<float>> renders;
            for (const auto* extra : extras)
            {
                SCOPED_TRACE (extra);
                // The settings string ends with a space, so each extra is appended as separate
                // arguments.
                RenderJob job (optionsFor (in, settings + extra));
                const auto result = job.run();
                ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
                double rate = 0.0;
                // Every render overwrites out.wav, so each one is read back before the next job
                // runs.
                renders.push_back (readWav (folder.getChildFile ("out.wav"), rate));
                ASSERT_EQ (renders.back().getNumSamples(), numSamples);
            }

            // The first render must be audible, so two silent renders cannot pass as identical.
            EXPECT_GT (renders[0].getMagnitude (0, renders[0].getNumSamples()), 0.01f);
            // memcmp compares bit patterns, so even a tiny rounding difference fails.
            for (size_t k = 1; k < renders.size(); ++k)
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_EQ (std::memcmp (renders[k].getReadPointer (ch), renders[0].getReadPointer (ch),
                                            sizeof (float) * (size_t) numSamples),
                               0)
                        << "render " << k << ", channel " << ch;
        }
    };

    // Stereo in at 44.1 kHz with every module off: the stereo WAV written carries the input, sample for
    // sample within 24-bit resolution, and the report reads the same levels in and out.
    TEST_F (RenderJobTest, StereoRenderWritesTheProcessedAudioAndReportsIt)
    {
        // Two channels, 440 Hz and 1 kHz, 30000 samples, in blocks of 300.
        const auto input = Audio::sines ({ 440.0, 1000.0 }, 30000, 44100.0);
        RenderJob job (
            optionsFor (writeWav ("in.wav", input, 44100.0),
                        "--block 300 --set paramMix=100 --set paramCompressPower=0 --set paramEnhancePower=0 --set "
                        "paramEQPower=0 --set paramMultiplyPower=0 --set paramSpacePower=0 --set paramGainPower=0"));

        const auto result = job.run();
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        double rate = 0.0;
        const auto output = readWav (folder.getChildFile ("out.wav"), rate);
        EXPECT_EQ (rate, 44100.0);
        ASSERT_EQ (output.getNumChannels(), 2);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        // A delay of 0 shows that the latency was removed from the output.
        EXPECT_LE (Audio::maxDelayedDifference (output, 0, input, 0, 0), 1.0e-6f);
        EXPECT_LE (Audio::maxDelayedDifference (output, 1, input, 1, 0), 1.0e-6f);

        const auto& summary = job.getSummary();
        EXPECT_EQ (summary.pluginName, "Orvane Tessaro");
        // The layout is written as input layout, arrow, output layout.
        EXPECT_EQ (summary.layout, "stereo -> stereo");
        EXPECT_NEAR (summary.input.peakDb, summary.output.peakDb, 0.01);
        EXPECT_NEAR (summary.input.rmsDb, summary.output.rmsDb, 0.01);
        // The report's latency line must show the same number as the summary, with this exact
        // spacing.
        EXPECT_TRUE (job.report().contains ("Latency:  " + juce::String (summary.latencySamples) + " samples"));
        EXPECT_TRUE (job.report().contains ("Mix: 100.0 %"));
    }

    // At 48 kHz the plug-in reports 2287 samples (the limiter's look-ahead is longer in samples); the
    // render removes exactly those, so the output lines up with the input.
    TEST_F (RenderJobTest, TheLatencyRemovedIsTheOneReportedAtTheRenderRate)
    {
        const auto input = Audio::sines ({ 440.0, 1000.0 }, 12000, 48000.0);
        RenderJob job (optionsFor (writeWav ("in.wav", input, 48000.0),
                                   "--set paramCompressPower=0 --set paramEnhancePower=0 --set paramEQPower=0 --set "
                                   "paramMultiplyPower=0 --set paramSpacePower=0 --set paramGainPower=0"));

        const auto result = job.run();
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        // The latency is checked first; the delay-0 comparison below then shows that exactly this
        // much was removed.
        EXPECT_EQ (job.getSummary().latencySamples, 2287);

        double rate = 0.0;
        const auto output = readWav (folder.getChildFile ("out.wav"), rate);
        EXPECT_EQ (rate, 48000.0);
        EXPECT_LE (Audio::maxDelayedDifference (output, 0, input, 0, 0), 1.0e-6f);
    }

    // A host runs the plug-in through silence, transport stopped, for however long before it exports, and may cut
    // the timeline into other blocks: the export comes out the same to the bit.
    TEST_F (RenderJobTest, AnExportIsTheSameAfterAnyStretchOfSilence)
    {
        // 48000 samples with a noise burst of 9600 samples starting at sample 2400, seed 11.
        const auto input = noiseBurst (48000, 2400, 9600, 11);
        const auto in = writeWav ("in.wav", input, 48000.0);
        // Display names and choice texts are quoted because they contain spaces. The trailing
        // space separates them from each extra.
        const juce::String space = "--set \"Space - Reverb - Type=Dark Room\" --set \"Space - Delay - Type=Tape\" ";

        // The plain 512-sample render is the reference. The others add 0.77 s of idle, or 3.1 s of
        // idle with 300-sample blocks.
        expectRendersAlike (in, input.getNumSamples(), space,
                            { "--block 512", "--block 512 --idle 0.77", "--block 300 --idle 3.1" });
    }

    // An export with the Multiply's voices and octave voice is the same to the bit whatever blocks the host uses.
    TEST_F (RenderJobTest, AMultiplyExportDoesNotDependOnTheBlockSize)
    {
        // 72000 samples with 48000 samples of noise from sample 1200, seed 13.
        const auto input = noiseBurst (72000, 1200, 48000, 13);
        const auto in = writeWav ("in.wav", input, 48000.0);
        const juce::String multiply = "--set paramMultiplyAmount=50 --set paramMultiplyLow=50 ";

        expectRendersAlike (in, input.getNumSamples(), multiply, { "--block 512", "--block 64", "--block 1024" });
    }

    // A mono voice at 22.05 kHz rendered at 44.1 kHz: mono into the plug-in's stereo output,
    // twice the samples, the same channel on both sides (every module off).
    TEST_F (RenderJobTest, MonoInputAtAnotherRateIsResampledAndComesOutStereo)
    {
        // 11025 samples at 22.05 kHz are half a second, which becomes 22050 samples at 44.1 kHz.
        const auto input = Audio::sines ({ 300.0 }, 11025, 22050.0);
        RenderJob job (
            optionsFor (writeWav ("voice.wav", input, 22050.0),
                        "--rate 44100 --set paramCompressPower=0 --set paramEnhancePower=0 --set paramEQPower=0 --set "
                        "paramMultiplyPower=0 --set paramSpacePower=0 --set paramGainPower=0"));

        const auto result = job.run();
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (job.getSummary().layout, "mono -> stereo");

        double rate = 0.0;
        const auto output = readWav (folder.getChildFile ("out.wav"), rate);
        EXPECT_EQ (rate, 44100.0);
        ASSERT_EQ (output.getNumChannels(), 2);
        EXPECT_EQ (output.getNumSamples(), 22050);
        // The right channel is compared with the left, which shows that the mono input reached
        // both sides.
        EXPECT_LE (Audio::maxDelayedDifference (output, 1, output, 0, 0), 1.0e-6f);
        // The input sine's 0.5 amplitude survives the resampling and the plug-in.
        EXPECT_NEAR (SignalLevels::measure (output).peakDb, -6.02, 0.1);
    }

    TEST_F (RenderJobTest, FailuresSayWhyAndWriteNothing)
    {
        // A valid two-channel input, so only the case under test can make the job fail.
        const auto good = writeWav ("in.wav", Audio::sines ({ 440.0, 440.0 }, 1000, 44100.0), 44100.0);
        const auto notAudio = folder.getChildFile ("notes.wav");
        // A text file under a .wav name.
        ASSERT_TRUE (notAudio.replaceWithText ("not a wave file"));
        const auto notAPlugin = folder.getChildFile ("Fake.vst3");
        // A folder with a .vst3 name but nothing loadable inside.
        ASSERT_TRUE (notAPlugin.createDirectory());

        const struct
        {
            const char* what;
            // Each of these parses successfully, so every failure below comes from run(), not from
            // the parser.
            RenderOptions options;
        } cases[] = {
            { "missing input", optionsFor (folder.getChildFile ("absent.wav")) },
            { "input not audio", optionsFor (notAudio) },
            { "no plug-in there", optionsFor (good, "--plugin " + folder.getChildFile ("No.vst3").getFullPathName()) },
            { "folder that is no plug-in", optionsFor (good, "--plugin " + notAPlugin.getFullPathName()) },
            { "unknown parameter", optionsFor (good, "--set paramVolume=3") },
            { "value out of range", optionsFor (good, "--set paramMix=120") },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            RenderJob job (c.options);
            const auto result = job.run();
            EXPECT_TRUE (result.failed());
            EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
            // out.wav is checked after each case, which shows that a failing job leaves no file
            // behind.
            EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
        }
    }
} // namespace
} // namespace tessaro::test
