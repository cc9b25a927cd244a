/*
 * Tests the compressor module by what a listener would measure: trims and Auto make-up on a sine,
 * full compression in fast and slow modes, meter readings and the helper curves, the Slow toggle,
 * clicks from stepped controls, and starts after stillness. The first four tests build modules
 * with preparedCompress and run sines in place through runInBlocks in 256-sample blocks, measuring
 * RMS over the second half second once the gain has settled. Some checks read the module's fast
 * and slow compressor members directly. The last two tests hand a factory and a restart action to
 * the still_start helpers.
 */
#include "modules/CompressProcessor.h"
#include "ChainTestSupport.h"
#include "StillStart.h"

#include <gtest/gtest.h>

#include <functional>

using tessaro::dsp::CompressProcessor;
using namespace chain_test;

namespace
{
constexpr double rate = 44100.0;

std::unique_ptr<CompressProcessor> preparedCompress()
{
    auto c = std::make_unique<CompressProcessor>();
    c->prepare ({ rate, 256, 2 });
    return c;
}

float largestStep (const juce::AudioBuffer<float>& buffer)
{
    float step = 0.0f;
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        step = std::max (step, std::abs (buffer.getSample (0, i) - buffer.getSample (0, i - 1)));
    return step;
}
} // namespace

TEST (CompressModule, TrimsAsAListenerExpects)
{
    // Output level over the last half second in dB relative to the input sine's RMS, amplitude /
    // √2: at 0.05 that is about -29.0 dB, so a result of 0 means unity.
    const auto levelDb = [] (void (*set) (CompressProcessor&), float amplitude)
    {
        auto module = preparedCompress();
        set (*module);
        auto buffer = sine (440.0, rate, 44100, amplitude);
        runInBlocks (*module, buffer, 256);
        return rmsDb (buffer, 0, 22050) - juce::Decibels::gainToDecibels (amplitude / std::sqrt (2.0f));
    };

    // The empty setter leaves every control at its default.
    const float defaults = levelDb ([] (CompressProcessor&) {}, 0.05f);
    EXPECT_NEAR (defaults, 0.0f, 1.5f) << "Compression 0 with Auto on is about unity";
    EXPECT_NEAR (levelDb ([] (CompressProcessor& c) { c.setInputGain (-6.0f); }, 0.05f), defaults - 6.0f, 0.3f)
        << "Input trims the level at Compression 0";
    // With Auto on, output gain of -12 dB must move the level by no more than 0.05 dB.
    EXPECT_NEAR (levelDb ([] (CompressProcessor& c) { c.setOutputGain (-12.0f); }, 0.05f), defaults, 0.05f)
        << "Output is not heard with Auto on";

    // Auto-off baseline, so the output trim is compared against the same mode rather than the
    // defaults.
    const float autoOff = levelDb ([] (CompressProcessor& c) { c.setAuto (false); }, 0.05f);
    EXPECT_NEAR (levelDb (
                     [] (CompressProcessor& c)
                     {
                         c.setAuto (false);
                         c.setOutputGain (-12.0f);
                     },
                     0.05f),
                 autoOff - 12.0f, 0.05f)
        << "Output is heard with Auto off";
}

TEST (CompressModule, FullCompressionReducesALoudToneInBothModes)
{
    for (const bool slow : { false, true })
    {
        auto plain = preparedCompress();
        auto squeezed = preparedCompress();
        squeezed->setSlow (slow);
        squeezed->setCompression (100.0f);
        squeezed->setAuto (false); // without make-up the reduction shows as level

        auto reference = sine (440.0, rate, 44100, 0.9f);
        // The copy is taken before the plain module processes the reference, so both modules get
        // the same input.
        auto buffer = reference;
        runInBlocks (*plain, reference, 256);
        runInBlocks (*squeezed, buffer, 256);

        // Compression must take more than 3 dB off the loud tone compared with the default module.
        EXPECT_LT (rmsDb (buffer, 0, 22050), rmsDb (reference, 0, 22050) - 3.0f) << "slow " << slow;
        EXPECT_LT (squeezed->getMeterGain(), 1.0f) << "slow " << slow;
        EXPECT_GE (squeezed->getMeterGain(), 0.0f);
    }
}

TEST (CompressModule, MeterReadings)
{
    auto module = preparedCompress();
    // Before any block the meter reads 1, meaning no gain reduction.
    EXPECT_EQ (module->getMeterGain(), 1.0f) << "fast mode on digital silence";

    juce::AudioBuffer<float> silence (2, 1024);
    silence.clear();
    module->setCompression (50.0f);
    runInBlocks (*module, silence, 256);
    // Silence leaves the reading at 1 even at Compression 50.
    EXPECT_EQ (module->getMeterGain(), 1.0f);

    // The fast reading is the current gain plus 1 - s/100: 0.5 above the gain at 50, the gain alone at 100.
    for (const float s : { 50.0f, 100.0f })
    {
        module->setCompression (s);
        auto tone = sine (440.0, rate, 4096, 0.1f);
        runInBlocks (*module, tone, 256);
        // If this gain were 0.8 at s = 50, the meter would have to read 1.3.
        const float gain = (float) module->fast.compressor.gain.load();
        EXPECT_NEAR (module->getMeterGain(), gain + (1.0f - s / 100.0f), 1.0e-6f) << s;
    }

    // At full compression the slow ratio is 10 with 10 dB make-up, and the fast trim is -30 dB.
    EXPECT_FLOAT_EQ (CompressProcessor::slowRatioFor (100.0f), 10.0f);
    EXPECT_FLOAT_EQ (CompressProcessor::slowMakeUpDbFor (100.0f), 10.0f);
    EXPECT_FLOAT_EQ (CompressProcessor::fastTrimDbFor (100.0f), -30.0f);
}

TEST (CompressModule, ToggingSlowCrossfadesWithoutAJump)
{
    auto module = preparedCompress();
    module->setCompression (80.0f);
    // Half a second at Compression 80 lets the gain settle, so steadyStep is the tone's own slope
    // under compression.
    auto warm = sine (220.0, rate, 22050, 0.5f);
    runInBlocks (*module, warm, 256);

    const float steadyStep = largestStep (warm);
    for (const bool slow : { true, false })
    {
        module->setSlow (slow);
        EXPECT_NE (module->fast.active.load(), module->slowCompressor.active.load()) << "exactly one is active";
        auto buffer = sine (220.0, rate, 4096, 0.5f);
        runInBlocks (*module, buffer, 256);
        // A jump during the crossfade would exceed twice the steady step plus 0.01.
        EXPECT_LT (largestStep (buffer), 2.0f * steadyStep + 0.01f) << "slow " << slow;
    }
}

// Steps of every control from one end to the other while a tone plays add no click above either setting:
// the gains and switches glide, the automatic gain fades with the trim, both channels follow one Slay ramp.
TEST (CompressModule, StepsOfEveryControlAreClickFree)
{
    using tessaro::dsp::CompressProcessor;
    // Each case's setter applies one of two settings chosen by the bool; stepClickDb renders both
    // held and once stepped halfway through.
    const struct
    {
        const char* name;
        std::function<void (CompressProcessor&, bool)> set;
    } cases[] = {
        { "power", [] (CompressProcessor& c, bool b) { c.setCompression (60.0f), c.setBypassSmooth (b); } },
        { "output", [] (CompressProcessor& c, bool b) { c.setAuto (false), c.setOutputGain (b ? 20.0f : -20.0f); } },
        { "slow", [] (CompressProcessor& c, bool b) { c.setCompression (60.0f), c.setSlow (b); } },
        { "auto", [] (CompressProcessor& c, bool b) { c.setCompression (60.0f), c.setAuto (b); } },
    };

    for (const auto& c : cases)
        for (const int blockSize : { 64, 512 })
        {
            const auto make = []
            {
                auto m = std::make_unique<CompressProcessor>();
                m->prepare ({ 44100.0, 512, 2 });
                return m;
            };
            // The stepped render may rise at most 6 dB above the louder held one, at both block
            // sizes.
            EXPECT_LE (chain_test::stepClickDb (make, c.set, blockSize), 6.0) << c.name << " at block " << blockSize;
        }
}

// Still for seconds, the module meets a sound as a new one does, started again just before it or not: its gain
// ramps, its Slow and Auto crossfades and both compressors' detectors stand where silence leaves them.
TEST (CompressModule, AStillModuleStartedOrNotMeetsASoundAsANewOne)
{
    for (const bool slow : { false, true })
        for (const bool automatic : { true, false })
        {
            SCOPED_TRACE (std::string (slow ? "slow" : "fast") + (automatic ? ", auto" : ""));
            // Every control is set before prepare, so each module made here starts at those
            // settings.
            const std::function<std::unique_ptr<CompressProcessor>()> make = [=]
            {
                auto c = std::make_unique<CompressProcessor>();
                c->setInputGain (4.0f);
                c->setCompression (70.0f);
                c->setOutputGain (-3.0f);
                c->setSlow (slow);
                c->setAuto (automatic);
                c->prepare ({ still_start::rate, (juce::uint32) still_start::blockSize, 2 });
                return c;
            };
            // Each restart variant is checked for every Slow and Auto combination.
            still_start::expectStillStartsAsNew<CompressProcessor> (make, [] (CompressProcessor& c) { c.restart(); });
            still_start::expectStillStartsAsNew<CompressProcessor> (make, [] (CompressProcessor& c)
                                                                    { c.restartModulators(); });
            // A host reset while still, then the start of a chain that took nothing but silence since it last started.
            still_start::expectStillStartsAsNew<CompressProcessor> (make,
                                                                    [] (CompressProcessor& c)
                                                                    {
                                                                        c.reset();
                                                                        c.restartModulators();
                                                                    });
        }
}

// Compression, trims and Auto moved while the module stood still and ran no block: started again, it meets a sound
// at the new settings, as a new module does, with no glide from the old ones.
TEST (CompressModule, AStartMeetsSettingsMovedWhileStillAtTheirTargets)
{
    const auto maker = [] (float input, float compression, float output, bool automatic)
    {
        return std::function<std::unique_ptr<CompressProcessor>()> (
            [=]
            {
                auto c = std::make_unique<CompressProcessor>();
                c->setInputGain (input);
                c->setCompression (compression);
                c->setOutputGain (output);
                c->setAuto (automatic);
                c->prepare ({ still_start::rate, (juce::uint32) still_start::blockSize, 2 });
                return c;
            });
    };
    // Starts from the first settings, moves them while still, and compares the restarted module
    // with one made at the new settings.
    still_start::expectStartMeetsTheNewSettings<CompressProcessor> (
        maker (0.0f, 20.0f, 0.0f, true),
        [] (CompressProcessor& c)
        {
            c.setInputGain (4.0f);
            c.setCompression (70.0f);
            c.setOutputGain (-3.0f);
            c.setAuto (false);
        },
        maker (4.0f, 70.0f, -3.0f, false), [] (CompressProcessor& c) { c.restart(); });
}
