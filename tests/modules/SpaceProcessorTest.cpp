/*
 * Tests a module that holds an echo stage (delayStage.delay.superDelay) and a reverb stage
 * (reverbStage.reverb), checking what it plays and the state its setters leave behind. Most tests
 * prepare a module at 48 kHz for 256-sample blocks, let its ramps settle on silence, then run
 * buffers in place through chain_test::runInBlocks. The output is then compared with the input,
 * with a second module fed the same material, or with expected levels and sample positions.
 * Setters called before prepare take effect from the first block. Tests that choose a reverb type
 * again afterwards call buildChosenEngine before expecting the new engine to play.
 */
#include "modules/SpaceProcessor.h"
#include "ChainTestSupport.h"
#include "StillStart.h"
#include "dsp/reverb/SkyEngineReverbProcessor.h"

#include <gtest/gtest.h>

using tessaro::dsp::SpaceProcessor;

namespace
{
constexpr double rate = 48000.0;
// Used both for prepare and for every runInBlocks call here, so no block is larger than the
// prepared maximum.
constexpr int blockSize = 256;

void prepare (SpaceProcessor& space)
{
    space.prepare ({ rate, (juce::uint32) blockSize, 2 });
}

// The seed is fixed, so two calls of the same length return identical buffers. The right channel
// continues the left one's sequence, so the channels differ. Values lie in -amplitude..amplitude.
juce::AudioBuffer<float> noise (int numSamples, float amplitude = 0.5f)
{
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

/** Lets the on/off and blend ramps settle on silence. */
void settle (SpaceProcessor& space)
{
    // Half a second, 24000 samples at 48 kHz.
    juce::AudioBuffer<float> silence (2, (int) rate / 2);
    silence.clear();
    chain_test::runInBlocks (space, silence, blockSize);
}

/** RMS in dB of (a - b) on the left channel from a sample on. */
float differenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from)
{
    // Only channel 0 is subtracted, so only the left channel's difference is measured. Samples
    // before `from` are skipped so ramps in progress do not count.
    juce::AudioBuffer<float> diff (a);
    diff.addFrom (0, 0, b, 0, 0, a.getNumSamples(), -1.0f);
    return chain_test::rmsDb (diff, 0, from);
}
} // namespace

// Feedback is set high while Amount is never set. Whatever Amount a new module starts with must
// leave every type's output equal to its input in every bit, as memcmp compares it.
TEST (SpaceModule, DelayAmountZeroLeavesTheSignalExactlyDryForEveryType)
{
    for (int type = 0; type <= 4; ++type)
    {
        SCOPED_TRACE (type);
        SpaceProcessor space;
        prepare (space);
        space.setDelayType (type);
        space.setDelayFeedback (80.0f);

        auto buffer = noise ((int) rate / 2);
        const auto input = buffer;
        chain_test::runInBlocks (space, buffer, blockSize);
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (0, std::memcmp (buffer.getReadPointer (channel), input.getReadPointer (channel),
                                       sizeof (float) * (size_t) buffer.getNumSamples()));
    }
}

// An impulse through the Modern echo at Amount 100, feedback 0, 120 BPM: nothing but one echo at the delay time.
TEST (SpaceModule, FullAmountGivesOnlyTheEchoAtTheSyncedOrFreeTime)
{
    // setTiming runs after type, feedback and amount are set and before the ramps settle. echoAt
    // is the expected echo position in samples.
    struct Case
    {
        const char* name;
        std::function<void (SpaceProcessor&)> setTiming;
        int echoAt;
    };
    // 12000 samples is 0.25 s, an eighth note at 120 BPM (0.5 s beat, halved). 4800 samples is the
    // free time of 100 ms. 24000 samples is a quarter note. The second case expects a time set
    // while synced to change nothing heard.
    const Case cases[] = {
        { "sync on, 1/8 at 120 BPM", [] (SpaceProcessor&) {}, 12000 },
        { "time changed while synced", [] (SpaceProcessor& s) { s.setDelayTime (100.0f); }, 12000 },
        { "time heard once sync is off",
          [] (SpaceProcessor& s)
          {
              s.setDelayTime (100.0f);
              s.setDelaySync (false);
          },
          4800 },
        { "1/4 note", [] (SpaceProcessor& s) { s.setDelayNote (13); }, 24000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SpaceProcessor space;
        prepare (space);
        space.setTempo (120.0);
        space.setDelayType (3);
        space.setDelayFeedback (0.0f);
        space.setDelayAmount (100.0f);
        c.setTiming (space);
        settle (space);

        // A 30000-sample impulse leaves room for the latest echo, 24000, plus a margin.
        auto buffer = chain_test::impulse (30000);
        chain_test::runInBlocks (space, buffer, blockSize);
        const int peak = chain_test::peakIndex (buffer);
        // The loudest sample must lie within 3 samples of the expected time. Everything up to 50
        // samples before it must stay below 1e-4, so no dry impulse passes at Amount 100.
        EXPECT_NEAR (peak, c.echoAt, 3);
        EXPECT_GT (std::abs (buffer.getSample (0, peak)), 0.1f);
        EXPECT_LT (buffer.getMagnitude (0, 0, c.echoAt - 50), 1.0e-4f) << "no dry signal ahead of the echo";
    }
}

TEST (SpaceModule, DelayTypeOffFadesTheEchoesOutAndATypeBringsThemBack)
{
    SpaceProcessor space;
    prepare (space);
    space.setDelayType (3);
    space.setDelayAmount (50.0f);
    settle (space);

    auto echoing = noise ((int) rate);
    const auto dryEchoing = echoing;
    chain_test::runInBlocks (space, echoing, blockSize);
    // Measured from 0.5 s on, when the echoes have built up: a difference above -20 dB means wet
    // signal is mixed in.
    EXPECT_GT (differenceDb (echoing, dryEchoing, (int) rate / 2), -20.0f) << "echoes heard";

    space.setDelayType (0);
    auto fading = noise ((int) rate / 2);
    const auto dryFading = fading;
    chain_test::runInBlocks (space, fading, blockSize);
    // The first 0.1 s is skipped for the off ramp. After it, the difference must read the -200 dB
    // floor, meaning the output equals the dry input exactly.
    EXPECT_EQ (differenceDb (fading, dryFading, (int) rate / 10), -200.0f) << "after the off ramp: dry only";

    space.setDelayType (4);
    auto back = noise ((int) rate);
    const auto dryBack = back;
    chain_test::runInBlocks (space, back, blockSize);
    EXPECT_GT (differenceDb (back, dryBack, (int) rate / 2), -20.0f) << "echoes again";
}

TEST (SpaceModule, DelayTypesSetTheEchoCharacter)
{
    // One row per echo type. Each field is compared with the atomic in the echo that the type is
    // expected to set.
    struct Expected
    {
        int type;
        int routing;
        float angle;
        bool lofi;
        int lofiMode;
        bool saturation;
    };
    // Applied in this order: Modern and Pong keep the lo-fi mode Tape left behind.
    const Expected table[] = {
        { 1, 0, 0.0f, true, 0, false },
        { 2, 0, 0.0f, true, 2, true },
        { 3, 0, 0.0f, false, 2, false },
        { 4, 1, 1.5707964f, false, 2, false },
    };

    // spread is set to 0.3 first, so the last check proves every type stores 0 into it rather than
    // leaving it.
    SpaceProcessor space;
    auto& echo = space.delayStage.delay.superDelay;
    echo.spread.store (0.3f);
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.type);
        space.setDelayType (row.type);
        // Routing 0 for types 1 to 3 and 1 for type 4. Only type 4 sets a rotation of π/2 rounded
        // to float.
        EXPECT_EQ (echo.requestedType.load(), row.routing);
        EXPECT_EQ (echo.rotationAngle.load(), row.angle);
        EXPECT_EQ (echo.lofiOn.load(), row.lofi);
        // Types 3 and 4 expect mode 2 only because type 2 ran just before and left it, so the
        // table's order matters.
        EXPECT_EQ (echo.lofi.mode.load(), row.lofiMode);
        EXPECT_EQ (echo.clipOn.load(), row.saturation);
        EXPECT_EQ (echo.spread.load(), 0.0f);
    }
}

TEST (SpaceModule, StartsWithEverythingOffAndTheDefaultEchoSettings)
{
    SpaceProcessor space;
    const auto& echo = space.delayStage.delay.superDelay;
    EXPECT_FALSE (echo.active.load());
    EXPECT_FALSE (space.reverbStage.reverb.active.load());
    // No tempo is set here, so the expected 0.25 s for note index 9 implies the module starts at
    // 120 BPM.
    EXPECT_EQ (echo.noteIndex.load(), 9);
    EXPECT_EQ (echo.freeTimeSeconds.load(), 0.2f);
    EXPECT_EQ (echo.feedback.load(), 0.5f);
    EXPECT_EQ (echo.dryGain.load(), 0.0f);
    EXPECT_EQ (echo.wetGain.load(), 1.0f);
    EXPECT_EQ (space.getReverbTime(), 50.0f);
    EXPECT_NEAR (echo.getDelayTime(), 0.25f, 1.0e-6f) << "1/8 at 120 BPM";
}

TEST (SpaceModule, TempoZeroChangesNoStoredTempo)
{
    SpaceProcessor space;
    space.setTempo (90.0);
    // A tempo of 0 is ignored: all six processors in the chain must still hold 90.
    space.setTempo (0.0);
    for (const juce::QELProcessorBase* block :
         { (const juce::QELProcessorBase*) &space, (const juce::QELProcessorBase*) &space.delayStage,
           (const juce::QELProcessorBase*) &space.delayStage.delay,
           (const juce::QELProcessorBase*) &space.delayStage.delay.superDelay,
           (const juce::QELProcessorBase*) &space.reverbStage,
           (const juce::QELProcessorBase*) &space.reverbStage.reverb })
        EXPECT_EQ (block->tempo.load(), 90.0);
    // An eighth note at 90 BPM: 60 / 90 = 0.667 s a beat, halved to 0.333 s.
    EXPECT_NEAR (space.delayStage.delay.superDelay.getDelayTime(), 60.0f / 90.0f / 2.0f, 1.0e-6f);
}

TEST (SpaceModule, ResetSilencesPendingEchoes)
{
    SpaceProcessor space;
    prepare (space);
    space.setDelayType (3);
    space.setDelayAmount (100.0f);
    settle (space);

    // Four blocks of noise at Amount 100 leave echoes pending in the delay lines when reset is
    // called.
    auto burst = noise (blockSize * 4);
    chain_test::runInBlocks (space, burst, blockSize);
    space.reset();

    juce::AudioBuffer<float> after (2, (int) rate / 2);
    after.clear();
    chain_test::runInBlocks (space, after, blockSize);
    // Half a second of silence after the reset must come out exactly zero, with no echo of the
    // burst.
    EXPECT_EQ (after.getMagnitude (0, after.getNumSamples()), 0.0f);
}

//==============================================================================
namespace
{
/** A module with only the reverb heard (Amount 100), prepared with its type chosen (so the engine runs from the
    first block) and its ramps settled. */
void prepareReverb (SpaceProcessor& space, int type, float time = 50.0f)
{
    space.setReverbTime (time);
    space.setReverbType (type);
    space.setReverbAmount (100.0f);
    // prepare comes after the type is chosen, so the engine runs from the first block. settle then
    // brings the Amount ramp to 100.
    prepare (space);
    settle (space);
}

/** RMS in dB of the left channel between two times in seconds. */
float windowDb (const juce::AudioBuffer<float>& buffer, double from, double to)
{
    const int start = (int) (from * rate);
    // The -200 dB floor gives an all-zero window a finite level, so tests can compare it exactly.
    return juce::Decibels::gainToDecibels (buffer.getRMSLevel (0, start, (int) (to * rate) - start), -200.0f);
}

juce::AudioBuffer<float> impulseResponse (SpaceProcessor& space, double seconds)
{
    auto buffer = chain_test::impulse ((int) (seconds * rate));
    chain_test::runInBlocks (space, buffer, blockSize);
    return buffer;
}
} // namespace

// Time 20 for every reverb type.
TEST (SpaceReverb, EveryTypeRingsAfterAnImpulseAndDiesAway)
{
    for (int type : { 1, 2, 3, 4 })
    {
        SCOPED_TRACE (type);
        SpaceProcessor space;
        prepareReverb (space, type, 20.0f);
        const auto response = impulseResponse (space, 2.0);
        const float early = windowDb (response, 0.05, 0.3);
        EXPECT_GT (early, -70.0f) << "a tail is heard";
        // The early window is 0.05 to 0.3 s. The late window at 1.7 to 2.0 s must be at least 10
        // dB quieter. The peak bound keeps the response from growing past 2.0.
        EXPECT_LT (windowDb (response, 1.7, 2.0), early - 10.0f) << "and fades";
        EXPECT_LT (response.getMagnitude (0, response.getNumSamples()), 2.0f);
    }
}

TEST (SpaceReverb, ALongerReverbTimeRingsLonger)
{
    SpaceProcessor shortRoom, longRoom;
    prepareReverb (shortRoom, 1, 10.0f);
    prepareReverb (longRoom, 1, 90.0f);
    // Time 90 against 10, both Bright Room: half a second after the impulse, the longer setting
    // must be over 6 dB louder.
    EXPECT_GT (windowDb (impulseResponse (longRoom, 1.0), 0.5, 1.0),
               windowDb (impulseResponse (shortRoom, 1.0), 0.5, 1.0) + 6.0f);
}

TEST (SpaceReverb, ReverbTimeChangesReachTheRunningEngine)
{
    SpaceProcessor changed, reference;
    prepareReverb (changed, 1, 10.0f);
    prepareReverb (reference, 1, 90.0f);
    // The engine already runs at Time 10 and is not rebuilt. Its tail must come within 3 dB of one
    // prepared at Time 90, so the change reaches the running engine.
    changed.setReverbTime (90.0f);
    EXPECT_NEAR (windowDb (impulseResponse (changed, 1.0), 0.5, 1.0),
                 windowDb (impulseResponse (reference, 1.0), 0.5, 1.0), 3.0f);
}

TEST (SpaceReverb, AmountZeroIsExactlyDryWhileAnEngineRuns)
{
    SpaceProcessor space;
    prepareReverb (space, 4);
    // Amount drops to 0 while engine 4 keeps running. After the settle, the output must equal the
    // input from sample 0.
    space.setReverbAmount (0.0f);
    settle (space);

    auto buffer = noise ((int) rate / 2);
    const auto input = buffer;
    chain_test::runInBlocks (space, buffer, blockSize);
    EXPECT_EQ (differenceDb (buffer, input, 0), -200.0f);
}

//  noise ▮▮▮ | Off: dry only | same type again on silence: silence, no old tail
TEST (SpaceReverb, OffFadesOutAndTheSameTypeLaterBringsNoOldTailBack)
{
    SpaceProcessor space;
    prepareReverb (space, 2);
    auto burst = noise ((int) rate / 4);
    chain_test::runInBlocks (space, burst, blockSize);

    // Type 0 while the plate's tail still rings from the burst. After the first 0.1 s the output
    // must be the dry noise exactly.
    space.setReverbType (0);
    auto offBlock = noise ((int) rate / 4);
    const auto dryOff = offBlock;
    chain_test::runInBlocks (space, offBlock, blockSize);
    EXPECT_EQ (differenceDb (offBlock, dryOff, (int) rate / 10), -200.0f) << "off: dry only after the ramp";

    space.setReverbType (2);
    // The same type is chosen again and its engine built outside process. The silence that follows
    // must stay exactly zero, so the tail from before the off is gone.
    space.reverbStage.reverb.buildChosenEngine();
    juce::AudioBuffer<float> silence (2, (int) rate / 4);
    silence.clear();
    chain_test::runInBlocks (space, silence, blockSize);
    EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f);
    EXPECT_EQ (space.reverbStage.reverb.getCurrentType(), 2);
}

// The module switched off (its fade ended) and on again: neither echoes nor the reverb's tail come back.
TEST (SpaceModule, OffAndOnAgainBringsBackNothingFromBefore)
{
    SpaceProcessor space;
    space.setDelayType (3);
    space.setDelayAmount (100.0f);
    // High echo feedback and reverb Time 90, so both would still ring long after the burst if
    // their state survived.
    space.setDelayFeedback (90.0f);
    prepareReverb (space, 3, 90.0f);
    auto burst = noise ((int) rate / 4);
    chain_test::runInBlocks (space, burst, blockSize);

    // false turns the module off. The 0.1 s gap of silence lets its fade finish before it is
    // turned on again.
    space.setBypassSmooth (false);
    juce::AudioBuffer<float> gap (2, (int) rate / 10);
    gap.clear();
    chain_test::runInBlocks (space, gap, blockSize);

    space.setBypassSmooth (true);
    // The engine is rebuilt after switching on. Two seconds of silence must then stay exactly
    // zero, with no echo or reverb tail from the burst.
    space.reverbStage.reverb.buildChosenEngine();
    juce::AudioBuffer<float> silence (2, (int) rate * 2);
    silence.clear();
    chain_test::runInBlocks (space, silence, blockSize);
    EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f);
}

// A NaN that reaches the module, or arises inside the reverb's lines, is one silent block; the stage is cleared and
// the module sounds as before from the next block on.
TEST (SpaceModule, ANonFiniteBlockIsSilencedAndTheStagesRecover)
{
    // Two fault paths: a NaN at the module's input, or NaNs written into the reverb's state. Both
    // must end in one silent block and a normal module afterwards.
    for (const bool insideTheReverb : { false, true })
    {
        SCOPED_TRACE (insideTheReverb ? "inside the reverb" : "at the input");
        SpaceProcessor space, reference;
        for (auto* module : { &space, &reference })
        {
            module->setDelayType (3);
            module->setDelayAmount (50.0f);
            prepareReverb (*module, 1);
        }

        juce::AudioBuffer<float> input (2, blockSize);
        input.clear();
        if (insideTheReverb)
        {
            // The reference form of dynamic_cast throws std::bad_cast if the running engine is not
            // a SkyEngineReverbProcessor. The NaNs fill the whole buffer of the left channel's
            // first delay line.
            auto& engine = dynamic_cast<QEL::SkyEngineReverbProcessor&> (*space.reverbStage.reverb.getCurrentEngine());
            auto& line = engine.reverb.controller.channelL.lines[0]->delay.delayBuffer;
            std::fill (line.begin(), line.end(), std::numeric_limits<double>::quiet_NaN());
        }
        else
        {
            // A single NaN at sample 10 of the left channel, in the first block only.
            input.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        }

        // Until the fault reaches the output: that block is silent, and the reference runs the same blocks.
        bool faultHeard = false;
        for (int block = 0; block < 100 && ! faultHeard; ++block)
        {
            auto out = input;
            space.process (out.getArrayOfWritePointers(), out.getArrayOfWritePointers(), blockSize, 2, 2);
            juce::AudioBuffer<float> silent (2, blockSize);
            silent.clear();
            reference.process (silent.getArrayOfWritePointers(), silent.getArrayOfWritePointers(), blockSize, 2, 2);
            // A fault counts as heard when the holder's current type reads 0, or, on the input
            // path, in the first block, while the input still holds the NaN. Every other block
            // must match the reference module's level, and the faulted block must be silent.
            faultHeard = space.reverbStage.reverb.getCurrentType() == 0 || ! input.hasBeenCleared();
            EXPECT_EQ (out.getMagnitude (0, blockSize), faultHeard ? 0.0f : silent.getMagnitude (0, blockSize));
            // Clearing after the first block means later blocks feed silence, as the reference is
            // fed.
            input.clear();
        }
        ASSERT_TRUE (faultHeard);

        // The engine is rebuilt after the fault. The final check expects type 1 to be current
        // again.
        space.reverbStage.reverb.buildChosenEngine();
        auto after = noise ((int) rate);
        auto expected = after;
        chain_test::runInBlocks (space, after, blockSize);
        chain_test::runInBlocks (reference, expected, blockSize);
        bool finite = true;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < after.getNumSamples(); ++i)
                finite = finite && std::isfinite (after.getSample (channel, i));
        EXPECT_TRUE (finite);
        const double firstBlock = (double) blockSize / rate;
        // The first 256 samples must come within 3 dB of the reference, so sound returns at once.
        // From 0.5 s on, both levels must agree within 1 dB.
        EXPECT_GT (windowDb (after, 0.0, firstBlock), windowDb (expected, 0.0, firstBlock) - 3.0f)
            << "sound from the next block on";
        EXPECT_NEAR (windowDb (after, 0.5, 1.0), windowDb (expected, 0.5, 1.0), 1.0f) << "as loud as without the fault";
        EXPECT_EQ (space.reverbStage.reverb.getCurrentType(), 1);
    }
}

// A host resets before an offline render: the tail of what played before is not heard in it.
TEST (SpaceReverb, ResetLetsNoOldTailIntoTheNextRender)
{
    SpaceProcessor space;
    prepareReverb (space, 1, 80.0f);
    auto burst = noise ((int) rate / 4);
    chain_test::runInBlocks (space, burst, blockSize);
    // Reset after a quarter second of noise at Time 80. The quarter second of silence after it
    // must be exactly zero.
    space.reset();

    juce::AudioBuffer<float> silence (2, (int) rate / 4);
    silence.clear();
    chain_test::runInBlocks (space, silence, blockSize);
    EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f);
}

namespace
{
/** T30 in seconds of a reverb's impulse response in the octave around 1 kHz: the Schroeder backward integral's
    time from -5 to -35 dB, doubled. */
double t30At1kHz (const std::vector<float>& response, double sampleRate)
{
    // A band-pass at 1 kHz with Q 1.41, about an octave wide, filters the response before its
    // energy is taken.
    juce::dsp::IIR::Filter<double> band (juce::dsp::IIR::Coefficients<double>::makeBandPass (sampleRate, 1000.0, 1.41));
    std::vector<double> energy (response.size());
    for (size_t i = 0; i < response.size(); ++i)
    {
        const double y = band.processSample ((double) response[i]);
        energy[i] = y * y;
    }
    // Summing backwards leaves energy[i] as all the energy from sample i to the end, the Schroeder
    // integral. energy[0] is the total.
    for (size_t i = energy.size() - 1; i > 0; --i)
        energy[i - 1] += energy[i];

    // Returns the first time the remaining energy is no longer above the total lowered by db. It
    // returns the full length if that level is never reached.
    const auto timeAt = [&] (double db)
    {
        const double level = energy[0] * std::pow (10.0, db / 10.0);
        size_t i = 0;
        while (i < energy.size() && energy[i] > level)
            ++i;
        return (double) i / sampleRate;
    };
    // The 30 dB span is doubled to give a 60 dB decay time. For example, -5 dB at 0.1 s and -35 dB
    // at 2.1 s give 4.0 s.
    return 2.0 * (timeAt (-35.0) - timeAt (-5.0));
}

/** The reverb holder's impulse response (left channel) with Bright Room at Time 100, run in host blocks of n. */
std::vector<float> brightRoomResponse (int n, double seconds)
{
    // The holder is driven directly, with type and Time 100 set before prepare, so Bright Room
    // runs from the first block.
    tessaro::dsp::ReverbProcessor holder;
    holder.setReverbTime (100.0f);
    holder.setReverbType (1);
    holder.prepare ({ rate, (juce::uint32) n, 2 });

    const int total = (int) (seconds * rate);
    std::vector<float> left ((size_t) total), right ((size_t) total);
    left[0] = right[0] = 1.0f;
    for (int start = 0; start < total; start += n)
    {
        float* block[] = { left.data() + start, right.data() + start };
        // min shortens the last block when the total length is not a multiple of n, so no write
        // runs past the vectors.
        holder.process (block, block, std::min (n, total - start), 2, 2);
    }
    return left;
}
} // namespace

// A bounce at another buffer size sounds like playback: the late loop's delay does not follow the host's block.
TEST (SpaceReverb, DecayIsTheSameAtEveryHostBlockSize)
{
    // 14 s of response leaves room for a decay longer than the 4 s the reference must exceed.
    const double reference = t30At1kHz (brightRoomResponse (512, 14.0), rate);
    EXPECT_GT (reference, 4.0);
    for (int n : { 1, 64, 2048, 4096 })
    {
        SCOPED_TRACE (n);
        // Host blocks of 1, 64, 2048 and 4096 must each give a T30 within 2% of the 512-block
        // result.
        EXPECT_NEAR (t30At1kHz (brightRoomResponse (n, 14.0), rate), reference, 0.02 * reference);
    }
}

// After seconds of silence, a start (a full one, or the modulators' alone) and a sound 0 to 25 ms later: the sound
// comes out as from a new module, whatever the reverb and echo types; the echo's routing, the reverb's engine and
// both blends stand where their settings put them.
TEST (SpaceModule, AStillModuleStartedMeetsASoundAsANewOne)
{
    struct Case
    {
        int reverbType, delayType;
    };
    // Each reverb type alone, each echo type alone, and two combinations of both.
    for (const auto c : { Case { 1, 0 }, Case { 2, 0 }, Case { 3, 0 }, Case { 4, 0 }, Case { 0, 1 }, Case { 0, 2 },
                          Case { 0, 3 }, Case { 0, 4 }, Case { 3, 2 }, Case { 4, 4 } })
    {
        SCOPED_TRACE ("reverb " + std::to_string (c.reverbType) + ", echo " + std::to_string (c.delayType));
        // Each call builds and prepares a fresh module at still_start's rate and block size with
        // the same settings, so the helper can compare a started module against a new one.
        const std::function<std::unique_ptr<SpaceProcessor>()> make = [c]
        {
            auto space = std::make_unique<SpaceProcessor>();
            space->setReverbType (c.reverbType);
            space->setReverbTime (70.0f);
            space->setReverbAmount (60.0f);
            space->setDelayType (c.delayType);
            space->setDelaySync (false);
            space->setDelayTime (90.0f);
            space->setDelayFeedback (50.0f);
            space->setDelayAmount (50.0f);
            space->prepare ({ still_start::rate, (juce::uint32) still_start::blockSize, 2 });
            return space;
        };
        // Three ways of starting: a full restart, the modulators alone, and a host reset followed
        // by restarting the modulators.
        still_start::expectStillStartsAsNew<SpaceProcessor> (
            make, [] (SpaceProcessor& s) { s.restart(); }, true);
        still_start::expectStillStartsAsNew<SpaceProcessor> (
            make, [] (SpaceProcessor& s) { s.restartModulators(); }, true);
        // A host reset while still, then the start of a chain that took nothing but silence since it last started.
        still_start::expectStillStartsAsNew<SpaceProcessor> (
            make,
            [] (SpaceProcessor& s)
            {
                s.reset();
                s.restartModulators();
            },
            true);
    }
}

// Both amounts, the echo's type, time and feedback and the reverb time moved while the module stood still and ran
// no block: started again, it meets a sound at the new settings, as a new module does, with no glide from the old
// ones.
TEST (SpaceModule, AStartMeetsSettingsMovedWhileStillAtTheirTargets)
{
    // Builds a reverb type 2 module from the given settings. Feedback follows the echo type: 60
    // for type 4, otherwise 30.
    const auto maker = [] (float reverbAmount, float reverbTime, int delayType, float delayTime, float delayAmount)
    {
        return std::function<std::unique_ptr<SpaceProcessor>()> (
            [=]
            {
                auto space = std::make_unique<SpaceProcessor>();
                space->setReverbType (2);
                space->setReverbTime (reverbTime);
                space->setReverbAmount (reverbAmount);
                space->setDelayType (delayType);
                space->setDelaySync (false);
                space->setDelayTime (delayTime);
                // The moved module starts at type 3 with feedback 30 and is changed to type 4 with
                // 60. The reference built with type 4 gets 60 from this rule, so both end at the
                // same feedback.
                space->setDelayFeedback (delayType == 4 ? 60.0f : 30.0f);
                space->setDelayAmount (delayAmount);
                space->prepare ({ still_start::rate, (juce::uint32) still_start::blockSize, 2 });
                return space;
            });
    };
    // The first module is built, has the settings moved without running a block, and is restarted.
    // It must then play as a module built directly at the new settings.
    still_start::expectStartMeetsTheNewSettings<SpaceProcessor> (
        maker (20.0f, 40.0f, 3, 150.0f, 20.0f),
        [] (SpaceProcessor& s)
        {
            s.setReverbAmount (70.0f);
            s.setReverbTime (80.0f);
            s.setDelayType (4);
            s.setDelayTime (90.0f);
            s.setDelayFeedback (60.0f);
            s.setDelayAmount (50.0f);
        },
        maker (70.0f, 80.0f, 4, 90.0f, 50.0f), [] (SpaceProcessor& s) { s.restart(); });
}
