// Each module meets settings that reach it after its prepare and before its first block there at once, as if they
// had been set before the prepare: no glide, crossfade or easing from the values it held before.
//
// Fixture: a table of modules with settings away from their defaults; each renders the same tone over noise
// twice, its settings set before its prepare and after it, and the two renders are compared bit for bit. The
// module runs alone, so what it does in its first milliseconds is heard, not hidden behind the chain's latency.
#include "modules/CompressProcessor.h"
#include "modules/EQProcessor.h"
#include "modules/EnhanceProcessor.h"
#include "modules/GainProcessor.h"
#include "modules/MultiplyProcessor.h"
#include "modules/SpaceProcessor.h"

#include "BitIdentical.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using tessaro::dsp::ModuleProcessorBase;

// Each case pairs a factory that builds its module behind the ModuleProcessorBase pointer with a
// setter that applies its settings. render() runs one new module over the shared input in blocks,
// with the settings applied before prepare, after prepare, or never. The parameterised test
// compares the before and after renders bit for bit at two block sizes. For cases marked
// changesSound, it also checks the settings differ from the defaults, so an ineffective setter
// cannot make the equality pass trivially.
constexpr double rate = 48000.0;

/** 0.25 s of a 330 Hz tone over seeded noise, each at about -12 dBFS, from the first sample on (a detector meets it
    at once) and fading out over 1 ms. */
juce::AudioBuffer<float> toneOverNoise()
{
    // At 48 kHz this is 12000 samples of signal with a 48-sample fade at the end.
    const int length = (int) (0.25 * rate), edge = (int) (0.001 * rate);
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (17);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            // fromEdge counts down to 0 at the last sample, so the gain ramps linearly over the
            // last 48 samples: at i = length - 49 it is 48 / 48 = 1.0, and at i = length - 1 it is
            // 0.
            const int fromEdge = length - 1 - i;
            const double gain = fromEdge >= edge ? 1.0 : (double) fromEdge / edge;
            // The right channel's tone is shifted by 5 samples, so the two channels are not
            // identical.
            const double tone = std::sin (juce::MathConstants<double>::twoPi * 330.0 * (i + 5 * ch) / rate);
            // The seeded generator keeps running across both channels, so left and right get
            // different noise, yet every call builds the same buffer.
            buffer.setSample (ch, i, (float) (gain * (0.25 * tone + 0.25 * (2.0 * random.nextDouble() - 1.0))));
        }
    return buffer;
}

struct Case
{
    const char* name;
    std::function<std::unique_ptr<ModuleProcessorBase>()> make;
    std::function<void (ModuleProcessorBase&)> set;
    bool changesSound = true; // false: the settings sound as the defaults do (a transparent module switched off)
};

// GoogleTest finds this overload by argument lookup in the same namespace, so a failing parameter
// prints as its name rather than as raw bytes.
void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

template <typename Module>
Case moduleCase (const char* name, std::function<void (Module&)> set, bool changesSound = true)
{
    // The setter's static_cast back to Module holds because the factory of the same case always
    // builds a Module.
    return { name, [] { return std::unique_ptr<ModuleProcessorBase> (std::make_unique<Module>()); },
             [set] (ModuleProcessorBase& module) { set (static_cast<Module&> (module)); }, changesSound };
}

const std::vector<Case>& cases()
{
    using namespace tessaro::dsp;
    // A function-local static is built once on first use, so the instantiation below reads a fully
    // constructed table whatever the order of static initialisation.
    static const std::vector<Case> all {
        moduleCase<CompressProcessor> ("CompressFastManual",
                                       [] (CompressProcessor& m)
                                       {
                                           m.setInputGain (6.0f);
                                           m.setCompression (70.0f);
                                           m.setAuto (false);
                                           m.setOutputGain (-4.0f);
                                       }),
        moduleCase<CompressProcessor> ("CompressSlowAuto",
                                       [] (CompressProcessor& m)
                                       {
                                           m.setInputGain (-5.0f);
                                           m.setCompression (80.0f);
                                           m.setSlow (true);
                                       }),
        moduleCase<CompressProcessor> ("CompressOff", [] (CompressProcessor& m) { m.setBypassSmooth (false); }),
        moduleCase<EnhanceProcessor> ("Enhance",
                                      [] (EnhanceProcessor& m)
                                      {
                                          m.setAir (90.0f);
                                          m.setDeEss (80.0f);
                                          m.setDeNoise (60.0f);
                                      }),
        moduleCase<EQProcessor> ("EQ",
                                 [] (EQProcessor& m)
                                 {
                                     m.setMidGain (9.0f);
                                     m.setMidFreq (2500.0f);
                                     m.setLowGain (-15.0f);
                                     m.setHighGain (6.0f);
                                     m.setAdLib (true);
                                 }),
        moduleCase<MultiplyProcessor> ("Multiply",
                                       [] (MultiplyProcessor& m)
                                       {
                                           m.setAmount (80.0f);
                                           m.setSpread (160.0f);
                                           m.setOffset (70.0f);
                                           m.setLow (40.0f);
                                       }),
        moduleCase<MultiplyProcessor> ("MultiplyNarrow",
                                       [] (MultiplyProcessor& m)
                                       {
                                           m.setAmount (60.0f);
                                           m.setSpread (30.0f);
                                       }),
        moduleCase<MultiplyProcessor> (
            "MultiplyOff", [] (MultiplyProcessor& m) { m.setBypassSmooth (false); }, false),
        moduleCase<SpaceProcessor> ("SpaceTapeEcho",
                                    [] (SpaceProcessor& m)
                                    {
                                        m.setDelayType (2);
                                        m.setDelaySync (false);
                                        m.setDelayTime (30.0f);
                                        m.setDelayAmount (60.0f);
                                        m.setDelayFeedback (70.0f);
                                    }),
        moduleCase<SpaceProcessor> ("SpacePongEchoAndRoom",
                                    [] (SpaceProcessor& m)
                                    {
                                        m.setDelayType (4);
                                        m.setDelayNote (14);
                                        m.setDelayAmount (50.0f);
                                        m.setReverbType (1);
                                        m.setReverbTime (20.0f);
                                        m.setReverbAmount (70.0f);
                                    }),
        moduleCase<SpaceProcessor> ("SpacePongEcho",
                                    [] (SpaceProcessor& m)
                                    {
                                        m.setDelayType (4);
                                        m.setDelayAmount (50.0f);
                                    }),
        moduleCase<SpaceProcessor> ("SpaceRoom",
                                    [] (SpaceProcessor& m)
                                    {
                                        m.setReverbType (1);
                                        m.setReverbAmount (70.0f);
                                    }),
        moduleCase<SpaceProcessor> ("SpaceRoomTime",
                                    [] (SpaceProcessor& m)
                                    {
                                        m.setReverbType (2);
                                        m.setReverbTime (20.0f);
                                        m.setReverbAmount (70.0f);
                                    }),
        moduleCase<GainProcessor> ("GainBrokenTubeLimited",
                                   [] (GainProcessor& m)
                                   {
                                       m.setType (4);
                                       m.setDrive (70.0f);
                                       m.setSaturationMix (60.0f);
                                       m.setOutputGain (9.0f);
                                       m.setLimit (true);
                                   }),
        moduleCase<GainProcessor> ("GainCleanTube",
                                   [] (GainProcessor& m)
                                   {
                                       m.setType (2);
                                       m.setDrive (40.0f);
                                       m.setOutputGain (-6.0f);
                                   }),
    };
    return all;
}

// never applies no settings at all, giving the default render as the reference that proves a
// case's settings are audible.
enum class Arrival
{
    beforePrepare,
    afterPrepare,
    never
};

/** The input through a new module of the case, its settings set as `arrival` says, in blocks. */
juce::AudioBuffer<float> render (const Case& c, Arrival arrival, int blockSize, const juce::AudioBuffer<float>& input)
{
    // Denormals are flushed the same way in every render, so a bit-for-bit comparison does not
    // depend on the caller's floating-point mode.
    const juce::ScopedNoDenormals noDenormals;
    auto module = c.make();
    if (arrival == Arrival::beforePrepare)
        c.set (*module);
    // The prepared block size equals the block size of the loop below, so no block exceeds what
    // prepare allowed.
    module->prepare ({ rate, (juce::uint32) blockSize, 2 });
    if (arrival == Arrival::afterPrepare)
        c.set (*module);

    juce::AudioBuffer<float> output (input);
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: with blocks of 512, 23 full blocks cover 11776 samples
        // and the last holds 224; with blocks of 64, the last holds 32.
        const int n = std::min (blockSize, output.getNumSamples() - start);
        float* channels[2] = { output.getWritePointer (0, start), output.getWritePointer (1, start) };
        // Input and output pointers are the same, so the module processes the copy in place.
        module->process (channels, channels, n, 2, 2);
    }
    return output;
}

using test_support::firstDifference;

class ModuleFirstBlock : public ::testing::TestWithParam<Case>
{
};

TEST_P (ModuleFirstBlock, SettingsAfterThePrepareSoundAsSetBeforeIt)
{
    const auto input = toneOverNoise();
    for (const int blockSize : { 64, 512 })
    {
        const auto before = render (GetParam(), Arrival::beforePrepare, blockSize, input);
        const auto after = render (GetParam(), Arrival::afterPrepare, blockSize, input);
        // firstDifference returns -1 only when the two renders match sample for sample; any other
        // value is the index where they first part.
        EXPECT_EQ (firstDifference (after, before), -1) << "blocks of " << blockSize;
        if (GetParam().changesSound)
        {
            // An index of 0 or more means the settings changed the sound; without this check, a
            // setter that did nothing would make the equality above pass trivially.
            EXPECT_GE (firstDifference (before, render (GetParam(), Arrival::never, blockSize, input)), 0)
                << "the settings change the sound";
        }
    }
}

// Each instantiated test takes its case's name as its suffix, so a failure names the module and
// settings involved.
INSTANTIATE_TEST_SUITE_P (Modules, ModuleFirstBlock, ::testing::ValuesIn (cases()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
