#include "modules/MultiplyProcessor.h"
#include "ChainTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using tessaro::dsp::MultiplyProcessor;
using namespace chain_test;

namespace
{
std::unique_ptr<MultiplyProcessor> preparedMultiply (double rate = 44100.0, int blockSize = 256)
{
    auto m = std::make_unique<MultiplyProcessor>();
    m->prepare ({ rate, (juce::uint32) blockSize, 2 });
    return m;
}
} // namespace

TEST (MultiplyModule, TheDrySignalComesAtTheLatencyOnEveryPathAndRate)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        auto m = preparedMultiply (rate, 128);
        EXPECT_EQ (m->getLatencyInSamples(), 2048);
        auto on = impulse (8192, 10);
        runInBlocks (*m, on, 128);
        EXPECT_EQ (peakIndex (on, 0), 10 + 2048) << rate;

        m->setBypassSmooth (false);
        EXPECT_EQ (m->getLatencyInSamples(), 2048) << "off keeps its latency";
        juce::AudioBuffer<float> settle (2, 8192);
        settle.clear();
        runInBlocks (*m, settle, 128);

        const auto input = sine (300.0, rate, 8192);
        auto off = input;
        runInBlocks (*m, off, 128);
        for (int i = 2048; i < off.getNumSamples(); ++i)
            ASSERT_EQ (off.getSample (0, i), input.getSample (0, i - 2048)) << "off is the input delayed, " << i;
    }
}

TEST (MultiplyModule, SpreadZeroIsMonoAndAmountAddsVoices)
{
    const auto render = [] (float spread, float amount)
    {
        auto m = preparedMultiply();
        m->setSpread (spread);
        m->setAmount (amount);
        juce::AudioBuffer<float> buffer (2, 16384);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample (0, i, 0.3f * std::sin (0.031f * (float) i));
            buffer.setSample (1, i, 0.3f * std::sin (0.031f * (float) i));
        }
        runInBlocks (*m, buffer, 256);
        return buffer;
    };

    // A centred voice: the voices stay in the middle at Spread 0 and spread out at 200.
    const auto sideOf = [] (const juce::AudioBuffer<float>& b)
    {
        float side = 0.0f;
        for (int i = 8192; i < b.getNumSamples(); ++i)
            side = std::max (side, std::abs (b.getSample (0, i) - b.getSample (1, i)));
        return side;
    };
    EXPECT_LT (sideOf (render (0.0f, 100.0f)), 1.0e-4f);
    EXPECT_GT (sideOf (render (200.0f, 100.0f)), 0.01f);

    const auto dry = render (100.0f, 0.0f);
    const auto doubled = render (100.0f, 100.0f);
    float difference = 0.0f;
    for (int i = 8192; i < dry.getNumSamples(); ++i)
        difference = std::max (difference, std::abs (dry.getSample (0, i) - doubled.getSample (0, i)));
    EXPECT_GT (difference, 0.01f);

    EXPECT_FLOAT_EQ (MultiplyProcessor::amountFor (100.0f), 2.0f);
    EXPECT_FLOAT_EQ (MultiplyProcessor::offsetFor (100.0f), 2.0f);
    EXPECT_FLOAT_EQ (MultiplyProcessor::lowGainFor (50.0f), 1.0f);
}

// Voices coming back from a rest (power, amount) and the octave voice starting (low) fade in from silence
// with the timing they would have had; spread glides to mono. None clicks above either setting.
TEST (MultiplyModule, StepsThatWakeOrMoveTheVoicesAreClickFree)
{
    const struct
    {
        const char* name;
        std::function<void (MultiplyProcessor&, bool)> set;
    } cases[] = {
        { "power", [] (MultiplyProcessor& m, bool b) { m.setAmount (50.0f), m.setBypassSmooth (b); } },
        { "amount", [] (MultiplyProcessor& m, bool b) { m.setAmount (b ? 100.0f : 0.0f); } },
        { "low", [] (MultiplyProcessor& m, bool b) { m.setAmount (50.0f), m.setLow (b ? 100.0f : 0.0f); } },
        { "spread", [] (MultiplyProcessor& m, bool b) { m.setAmount (50.0f), m.setSpread (b ? 0.0f : 200.0f); } },
    };

    for (const auto& c : cases)
        EXPECT_LE (stepClickDb ([] { return preparedMultiply (44100.0, 512); }, c.set), 6.0) << c.name;
}

TEST (MultiplyModule, SwitchedOnAfterARestTheDrySignalCarriesOnExactly)
{
    // Amount and Low at 0: the module is its latency line, on, off and in between. A rest through other
    // audio, then the switch back on: the output is the input 2048 samples late throughout, never audio
    // from before the rest.
    for (const int blockSize : { 128, 100 })
    {
        auto m = preparedMultiply (48000.0, 128);
        auto before = sine (500.0, 48000.0, 8192, 0.9f);
        runInBlocks (*m, before, blockSize);

        m->setBypassSmooth (false);
        const auto input = sine (220.0, 48000.0, 16384, 0.4f);
        auto buffer = input;
        const int half = 8192 / blockSize * blockSize;
        juce::AudioBuffer<float> restPart (buffer.getArrayOfWritePointers(), 2, half);
        runInBlocks (*m, restPart, blockSize);
        m->setBypassSmooth (true);
        juce::AudioBuffer<float> onPart (buffer.getArrayOfWritePointers(), 2, half, 16384 - half);
        runInBlocks (*m, onPart, blockSize);

        for (int i = 2048; i < 16384; ++i)
            ASSERT_NEAR (buffer.getSample (0, i), input.getSample (0, i - 2048), 1.0e-6f)
                << "block " << blockSize << ", sample " << i;
    }
}

// Off after loud material, reset by the host while off and switched on: the module plays what a new one does that
// rested through the same blocks and switched on at the same one, to the bit. Its latency line is refilled from the
// dry path's history, which holds nothing from before the reset (with blocks of the prepared size the refill reads
// the whole dry path, its oldest place included).
TEST (MultiplyModule, SwitchedOnAfterARestAndAResetItPlaysAsANewModule)
{
    constexpr double rate = 48000.0;
    for (const int offBlocks : { 0, 1, 5 })
    {
        SCOPED_TRACE ("on after " + std::to_string (offBlocks));
        const auto make = [&] (bool on)
        {
            auto m = std::make_unique<MultiplyProcessor>();
            m->setAmount (50.0f);
            m->setBypass (on);
            m->prepare ({ rate, 256, 2 });
            return m;
        };
        const auto playAfterReset = [&] (MultiplyProcessor& m)
        {
            auto buffer = sine (220.0, rate, 16384, 0.4f);
            for (int start = 0, block = 0; start < buffer.getNumSamples(); start += 256, ++block)
            {
                if (block == offBlocks)
                    m.setBypassSmooth (true);
                float* channels[2] = { buffer.getWritePointer (0, start), buffer.getWritePointer (1, start) };
                m.process (channels, channels, 256, 2, 2);
            }
            return buffer;
        };

        const auto expected = playAfterReset (*make (false));

        auto used = make (true);
        auto loud = sine (330.0, rate, 8192, 0.9f);
        runInBlocks (*used, loud, 256);
        used->setBypassSmooth (false);
        auto rest = sine (330.0, rate, 8192, 0.9f);
        runInBlocks (*used, rest, 256);
        used->reset();
        const auto actual = playAfterReset (*used);

        int differing = 0;
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                if (actual.getSample (ch, i) != expected.getSample (ch, i))
                {
                    ++differing;
                    largest = std::max (largest, std::abs (actual.getSample (ch, i) - expected.getSample (ch, i)));
                }
        EXPECT_EQ (differing, 0) << "by up to " << largest;
    }
}

// A module that took nothing but exact silence since it last started starts again by putting back only its
// modulators: after seconds of silence, through which the drift moved on (the module on, or off and resting),
// restartModulators and then a noise burst render what restart and the same burst render, and what a new module
// renders from the burst, to the bit; also when the last start came after sound, whose stores that start emptied.
// At Voices 100 % all eighteen voices sing, the last one too: a start puts every one of them back.
TEST (MultiplyModule, AfterSilenceRestartingTheModulatorsIsAFullRestart)
{
    constexpr double rate = 48000.0;
    const struct
    {
        const char* name;
        float voices, spread, offset, amount, low;
        bool on, soundBefore;
    } cases[] = {
        { "amount", 30.0f, 100.0f, 0.0f, 50.0f, 0.0f, true, false },
        { "widened, offset, low", 30.0f, 160.0f, 40.0f, 50.0f, 30.0f, true, false },
        { "narrow, longest offsets", 30.0f, 30.0f, 100.0f, 100.0f, 80.0f, true, false },
        { "low alone", 30.0f, 100.0f, 0.0f, 0.0f, 60.0f, true, false },
        { "off through the silence", 30.0f, 160.0f, 40.0f, 50.0f, 30.0f, false, false },
        { "after sound and a restart", 30.0f, 160.0f, 40.0f, 50.0f, 30.0f, true, true },
        { "eighteen voices", 100.0f, 100.0f, 0.0f, 50.0f, 0.0f, true, false },
        { "eighteen voices, off through the silence", 100.0f, 160.0f, 40.0f, 50.0f, 30.0f, false, false },
        { "eighteen voices after sound and a restart", 100.0f, 160.0f, 40.0f, 50.0f, 30.0f, true, true },
    };
    const auto noise = [&] (std::uint32_t seed, double seconds) // up to 0.7 s of noise, then silence
    {
        juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
        buffer.clear();
        juce::Random random (seed);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < (int) (0.7 * rate); ++i) // past the drift's first new values
                buffer.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
        return buffer;
    };
    enum class Start
    {
        none,
        full,
        light
    };

    for (const auto& c : cases)
        for (const int blockSize : { 512, 100, 37 })
        {
            const auto render = [&] (Start start)
            {
                auto m = std::make_unique<MultiplyProcessor>();
                m->multiplier.setVoicesAmount (c.voices);
                m->setSpread (c.spread);
                m->setOffset (c.offset);
                m->setAmount (c.amount);
                m->setLow (c.low);
                m->setBypass (c.on);
                m->prepare ({ rate, 512, 2 });
                if (start != Start::none)
                {
                    if (c.soundBefore)
                    {
                        auto sound = noise (3, 0.7);
                        runInBlocks (*m, sound, blockSize);
                        m->restart();
                    }
                    auto silence = noise (0, 1.3);
                    silence.clear();
                    runInBlocks (*m, silence, blockSize);
                    start == Start::light ? m->restartModulators() : m->restart();
                }
                m->setBypassSmooth (true);
                auto burst = noise (7, 1.0);
                runInBlocks (*m, burst, blockSize);
                return burst;
            };

            const auto fresh = render (Start::none);
            for (const auto start : { Start::full, Start::light })
            {
                const auto restarted = render (start);
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_EQ (std::memcmp (fresh.getReadPointer (ch), restarted.getReadPointer (ch),
                                            sizeof (float) * (size_t) fresh.getNumSamples()),
                               0)
                        << c.name << (start == Start::light ? ", light" : ", full") << " start, blocks of " << blockSize
                        << ", channel " << ch;
            }
        }
}

// Switched off, the module's voices rest. A restart while off, or a new module prepared switched off, leaves them
// resting as seconds off do: switched on with a sound 0 to 25 ms after the start, the voices wake as after seconds
// off, to the bit. The still module's modulators are put back at their start, so only the rest can differ.
TEST (MultiplyModule, SwitchedOffARestartOrANewModuleRestsAsSecondsOffDo)
{
    constexpr double rate = 48000.0;
    const auto make = []
    {
        auto m = std::make_unique<MultiplyProcessor>();
        m->setSpread (160.0f);
        m->setOffset (40.0f);
        m->setAmount (50.0f);
        m->setLow (30.0f);
        m->setBypass (false);
        m->prepare ({ rate, 512, 2 });
        return m;
    };
    const auto runSilence = [] (MultiplyProcessor& m, int length)
    {
        juce::AudioBuffer<float> silence (2, length);
        silence.clear();
        runInBlocks (m, silence, 512);
    };

    for (const int delay : { 0, 240, 1200 })
    {
        const auto play = [&] (MultiplyProcessor& m)
        {
            m.setBypassSmooth (true);
            juce::AudioBuffer<float> sound (2, delay + 24000);
            sound.clear();
            juce::Random random (5);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = delay; i < delay + 12000; ++i)
                    sound.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
            runInBlocks (m, sound, 512);
            return sound;
        };

        // An even number of blocks off: the controls owe no rest when the modulators go back.
        auto still = make();
        runSilence (*still, 188 * 512);
        still->restartModulators();
        const auto expected = play (*still);

        auto restarted = make();
        runSilence (*restarted, 72000);
        restarted->restart();

        const std::pair<const char*, juce::AudioBuffer<float>> starts[] { { "restart", play (*restarted) },
                                                                          { "new", play (*make()) } };
        for (const auto& [name, actual] : starts)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (std::memcmp (expected.getReadPointer (ch), actual.getReadPointer (ch),
                                        sizeof (float) * (size_t) expected.getNumSamples()),
                           0)
                    << name << ", sound after " << delay << " samples, channel " << ch;
    }
}
