#include "modules/EQProcessor.h"
#include "ChainTestSupport.h"
#include "modules/CompressProcessor.h"
#include "modules/ShelfPassFilterProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using tessaro::dsp::EQProcessor;
using tessaro::dsp::ShelfPassFilterProcessor;
using namespace chain_test;

namespace
{
constexpr double rate = 44100.0;

std::unique_ptr<EQProcessor> preparedEq()
{
    auto eq = std::make_unique<EQProcessor>();
    eq->prepare ({ rate, 256, 2 });
    return eq;
}
} // namespace

// At its defaults every band is flat: the EQ passes the signal as it is, to the bit, at either rate (the default
// high shelf's b0 over a0 once came out an ulp below 1 at 48 kHz).
TEST (EQProcessor, DefaultsLeaveTheSignalUnchanged)
{
    for (const double at : { 44100.0, 48000.0 })
    {
        EQProcessor eq;
        eq.prepare ({ at, 256, 2 });
        const auto input = sine (440.0, at, 4096);
        auto buffer = input;
        runInBlocks (eq, buffer, 256);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), input.getReadPointer (ch),
                                    sizeof (float) * (size_t) input.getNumSamples()),
                       0)
                << at << " Hz, channel " << ch;
    }
}

TEST (EQProcessor, TheHighBandStartsAtTheParameterDefault)
{
    EQProcessor eq;
    EXPECT_EQ (eq.highBand.getFrequency(), 5000.0f);
    EXPECT_EQ (eq.highBand.getType(), ShelfPassFilterProcessor::highBand);
    EXPECT_EQ (eq.lowBand.getFrequency(), 100.0f);
    EXPECT_EQ (eq.midBand.getFrequency(), 1000.0f);
}

TEST (EQProcessor, BandsShapeSinesAsAListenerExpects)
{
    struct Case
    {
        const char* what;
        void (*set) (EQProcessor&);
        double hz;
        float expectedDb, toleranceDb;
    };
    const Case cases[] = {
        { "low shelf +6 dB, below the corner", [] (EQProcessor& e) { e.setLowGain (6.0f); }, 30.0, 6.0f, 0.6f },
        { "low shelf +6 dB, far above", [] (EQProcessor& e) { e.setLowGain (6.0f); }, 5000.0, 0.0f, 0.2f },
        { "low band -15 dB is a 2nd-order high-pass", [] (EQProcessor& e) { e.setLowGain (-15.0f); }, 25.0, -24.1f,
          1.0f },
        { "high band -15 dB is a low-pass", [] (EQProcessor& e) { e.setHighGain (-15.0f); }, 10000.0, -14.5f, 1.5f },
        { "high band -15 dB leaves the voice", [] (EQProcessor& e) { e.setHighGain (-15.0f); }, 500.0, 0.0f, 0.2f },
        { "high shelf +6 dB at 5 kHz", [] (EQProcessor& e) { e.setHighGain (6.0f); }, 15000.0, 6.0f, 0.6f },
        { "mid +12 dB at 1 kHz", [] (EQProcessor& e) { e.setMidGain (12.0f); }, 1000.0, 12.0f, 0.3f },
        { "mid +12 dB leaves 100 Hz", [] (EQProcessor& e) { e.setMidGain (12.0f); }, 100.0, 0.0f, 0.6f },
    };

    for (const auto& c : cases)
    {
        auto eq = preparedEq();
        c.set (*eq);
        EXPECT_NEAR (sineGainDb (*eq, c.hz, rate), c.expectedDb, c.toleranceDb) << c.what;
    }
}

TEST (EQProcessor, TheQControlsShapeEachBandAsItsDesignSays)
{
    // Each band measured off its centre, where the Q decides the level, against the magnitude of the band's
    // own biquad designed in double precision: the mid band is a peak, the high band at +6 dB a pure high
    // shelf and the low band at -15 dB a pure high-pass.
    using Design = juce::dsp::IIR::Coefficients<double>;
    const auto boost = [] (float db) { return (double) juce::Decibels::decibelsToGain (db); };
    struct Case
    {
        const char* what;
        void (*set) (EQProcessor&, float q);
        float q;
        Design::Ptr design;
        double hz;
    };
    const Case cases[] = {
        { "mid +12 dB", [] (EQProcessor& e, float q) { e.setMidGain (12.0f), e.setMidQ (q); }, 0.707f,
          Design::makePeakFilter (rate, 1000.0, 0.707, boost (12.0f)), 1500.0 },
        { "mid +12 dB", [] (EQProcessor& e, float q) { e.setMidGain (12.0f), e.setMidQ (q); }, 3.0f,
          Design::makePeakFilter (rate, 1000.0, 3.0, boost (12.0f)), 1500.0 },
        { "high shelf +6 dB at 5 kHz", [] (EQProcessor& e, float q) { e.setHighGain (6.0f), e.setHighQ (q); }, 0.707f,
          Design::makeHighShelf (rate, 5000.0, 0.707, boost (6.0f)), 3500.0 },
        { "high shelf +6 dB at 5 kHz", [] (EQProcessor& e, float q) { e.setHighGain (6.0f), e.setHighQ (q); }, 3.0f,
          Design::makeHighShelf (rate, 5000.0, 3.0, boost (6.0f)), 3500.0 },
        { "low high-pass at 100 Hz", [] (EQProcessor& e, float q) { e.setLowGain (-15.0f), e.setLowQ (q); }, 0.707f,
          Design::makeHighPass (rate, 100.0, 0.707), 100.0 },
        { "low high-pass at 100 Hz", [] (EQProcessor& e, float q) { e.setLowGain (-15.0f), e.setLowQ (q); }, 3.0f,
          Design::makeHighPass (rate, 100.0, 3.0), 100.0 },
    };

    for (const auto& c : cases)
    {
        auto eq = preparedEq();
        c.set (*eq, c.q);
        const auto expectedDb = juce::Decibels::gainToDecibels (c.design->getMagnitudeForFrequency (c.hz, rate));
        EXPECT_NEAR (sineGainDb (*eq, c.hz, rate), expectedDb, 0.05) << c.what << ", Q " << c.q;
    }
}

TEST (EQProcessor, AdLibIsATelephoneBandWithPresencePeaks)
{
    const auto gainWithAdLib = [] (double hz)
    {
        auto eq = preparedEq();
        eq->setAdLib (true);
        return sineGainDb (*eq, hz, rate);
    };

    const float at100 = gainWithAdLib (100.0), at1500 = gainWithAdLib (1500.0), at2500 = gainWithAdLib (2500.0);
    const float at8000 = gainWithAdLib (8000.0), at800 = gainWithAdLib (800.0);

    EXPECT_LT (at100, -25.0f);
    EXPECT_LT (at8000, -20.0f);
    EXPECT_GT (at1500, at800 + 3.0f);
    EXPECT_GT (at2500, at800 + 3.0f);
    EXPECT_LT (at800, 0.0f); // the -6 dB output factor
}

TEST (EQProcessor, DrawingCoefficientsBlendShelfIntoPassAt96kHz)
{
    ShelfPassFilterProcessor band;
    band.setFrequency (100.0f);
    band.setQ (0.707f);

    EXPECT_EQ (ShelfPassFilterProcessor::blendWeight (-9.0f), 0.0f);
    EXPECT_EQ (ShelfPassFilterProcessor::blendWeight (-12.0f), 0.5f);
    EXPECT_EQ (ShelfPassFilterProcessor::blendWeight (-15.0f), 1.0f);

    // Pure high-pass at -15 dB: the formula of a 2nd-order high-pass designed at 96 kHz.
    band.setGainDb (-15.0f);
    const auto pass = band.computeMixedCoefficients();
    const double n = std::tan (juce::MathConstants<double>::pi * 100.0 / 96000.0);
    const double q = (double) 0.707f;
    const double c = 1.0 / (1.0 + n / q + n * n);
    const double expected[] = { c, -2.0 * c, c, 2.0 * c * (n * n - 1.0), c * (1.0 - n / q + n * n) };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (pass->coefficients[i], expected[i], 1.0e-12) << i;

    // The drawing does not depend on the host rate.
    ShelfPassFilterProcessor at44, at48;
    for (auto* b : { &at44, &at48 })
    {
        b->setFrequency (2500.0f);
        b->setGainDb (-12.0f);
    }
    at44.prepare ({ 44100.0, 64, 2 });
    at48.prepare ({ 48000.0, 64, 2 });
    const auto a = at44.computeMixedCoefficients(), b = at48.computeMixedCoefficients();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (a->coefficients[i], b->coefficients[i]);

    // The drawn response matches the audio: 0 dB gain draws a flat line.
    ShelfPassFilterProcessor flat;
    flat.setFrequency (20.0f);
    EXPECT_NEAR (flat.computeMixedCoefficients()->getMagnitudeForFrequency (1000.0, 96000.0), 1.0, 1.0e-9);
}

TEST (EQProcessor, BandChangesWhileProcessingTakeEffectAtTheNextBlock)
{
    auto eq = preparedEq();
    auto buffer = sine (30.0, rate, 22050);
    runInBlocks (*eq, buffer, 256);

    eq->setLowGain (-15.0f); // as the router does on another thread, between blocks
    EXPECT_LT (sineGainDb (*eq, 30.0, rate), -15.0f);
}

namespace
{
/** One EQ control stepped between two values while a sine plays, over bands boosted by 8 dB. */
struct ControlStep
{
    const char* what;
    void (*set) (EQProcessor&, float value);
    float from, to;
};

void boostAllBands (EQProcessor& eq)
{
    eq.setLowGain (8.0f);
    eq.setMidGain (8.0f);
    eq.setHighGain (8.0f);
}

/** Renders a 440 Hz sine at -18 dBFS through a new EQ in blocks, setting the control to `to` at the first
    block boundary after 0.5 s when `switchAt` is reached. */
juce::AudioBuffer<float> renderStep (const ControlStep& step, int blockSize, float initial, int switchAt)
{
    EQProcessor eq;
    boostAllBands (eq);
    step.set (eq, initial);
    eq.prepare ({ rate, (juce::uint32) blockSize, 2 });

    auto buffer = sine (440.0, rate, 33075, 0.125892541f);
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        if (start >= switchAt && start < switchAt + blockSize)
            step.set (eq, step.to);
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        float* channels[2] = { buffer.getWritePointer (0, start), buffer.getWritePointer (1, start) };
        eq.process (channels, channels, n, 2, 2);
    }
    return buffer;
}

/** Running sums of the energy above 8 kHz (4th-order Butterworth high-pass) of channel 0. */
std::vector<double> highEnergySums (const juce::AudioBuffer<float>& audio)
{
    std::vector<double> x (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    for (const auto& stage :
         juce::dsp::FilterDesign<double>::designIIRHighpassHighOrderButterworthMethod (8000.0, rate, 4))
    {
        juce::dsp::IIR::Filter<double> filter (stage);
        for (auto& v : x)
            v = filter.processSample (v);
    }
    std::vector<double> sums (x.size() + 1, 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        sums[n + 1] = sums[n] + x[n] * x[n];
    return sums;
}

/** The energy above 8 kHz in the loudest 10 ms after the step, in dB above the louder of the same window
    held still at either setting; energies below -100 dBFS count as -100 dBFS. */
double stepClickDb (const ControlStep& step, int blockSize)
{
    const int changeAt = (22050 + blockSize - 1) / blockSize * blockSize, window = 441;
    const auto from = highEnergySums (renderStep (step, blockSize, step.from, 1 << 30));
    const auto to = highEnergySums (renderStep (step, blockSize, step.to, 1 << 30));
    const auto switched = highEnergySums (renderStep (step, blockSize, step.from, changeAt));
    const auto energy = [window] (const std::vector<double>& sums, size_t start)
    { return std::max (sums[start + (size_t) window] - sums[start], 1.0e-10 * window); };

    size_t loudest = (size_t) changeAt;
    for (size_t start = loudest; start + (size_t) window < switched.size(); ++start)
        if (energy (switched, start) > energy (switched, loudest))
            loudest = start;
    return 10.0 * std::log10 (energy (switched, loudest) / std::max (energy (from, loudest), energy (to, loudest)));
}
} // namespace

TEST (EQProcessor, ControlsSteppedWhileASinePlaysDoNotClick)
{
    const ControlStep steps[] = {
        { "low freq", [] (EQProcessor& e, float v) { e.setLowFreq (v); }, 20.0f, 22000.0f },
        { "low gain", [] (EQProcessor& e, float v) { e.setLowGain (v); }, -15.0f, 15.0f },
        { "low Q", [] (EQProcessor& e, float v) { e.setLowQ (v); }, 0.1f, 10.0f },
        { "high freq", [] (EQProcessor& e, float v) { e.setHighFreq (v); }, 20.0f, 22000.0f },
        { "high gain", [] (EQProcessor& e, float v) { e.setHighGain (v); }, -15.0f, 15.0f },
        { "high Q", [] (EQProcessor& e, float v) { e.setHighQ (v); }, 0.1f, 10.0f },
        { "mid freq", [] (EQProcessor& e, float v) { e.setMidFreq (v); }, 20.0f, 22000.0f },
        { "mid gain", [] (EQProcessor& e, float v) { e.setMidGain (v); }, -15.0f, 15.0f },
        { "mid Q", [] (EQProcessor& e, float v) { e.setMidQ (v); }, 0.1f, 10.0f },
        { "AdLib", [] (EQProcessor& e, float v) { e.setAdLib (v > 0.5f); }, 0.0f, 1.0f },
        { "power", [] (EQProcessor& e, float v) { e.setBypassSmooth (v > 0.5f); }, 0.0f, 1.0f },
    };

    for (const auto& step : steps)
        for (const int blockSize : { 1, 64, 512 })
            for (const bool up : { true, false })
            {
                const ControlStep s { step.what, step.set, up ? step.from : step.to, up ? step.to : step.from };
                EXPECT_LE (stepClickDb (s, blockSize), 6.0)
                    << step.what << ", block " << blockSize << (up ? ", up" : ", down");
            }
}

namespace
{
/** A 440 Hz sine at -18 dBFS through the compressor at Compression 60, whose clipper leaves faint overtones,
    then a new EQ with boosted bands, one sample per block; the mid band's frequency is set to `to` at
    switchAt. */
juce::AudioBuffer<float> renderCompressedMidGlide (float from, float to, int switchAt)
{
    tessaro::dsp::CompressProcessor compress;
    EQProcessor eq;
    compress.prepare ({ rate, 1, 2 });
    eq.prepare ({ rate, 1, 2 });
    compress.setCompression (60.0f);
    boostAllBands (eq);
    eq.setMidFreq (from);

    auto buffer = sine (440.0, rate, 33075, 0.125892541f);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        if (i == switchAt)
            eq.setMidFreq (to);
        float* channels[2] = { buffer.getWritePointer (0, i), buffer.getWritePointer (1, i) };
        compress.process (channels, channels, 1, 2, 2);
        eq.process (channels, channels, 1, 2, 2);
    }
    return buffer;
}
} // namespace

// Near the Nyquist frequency a small move of the mid band's frequency moves its coefficients fast: a glide that
// stopped (or started) there at full speed ticked, up to 5.5 dB in this 10 ms measure and depending on where in
// the tone's cycle it ended. A glide that comes to rest adds nothing above 8 kHz that neither end has.
TEST (EQProcessor, AMidFrequencyGlideToTheTopEndsWithoutATickAtAnyPhase)
{
    for (const int offset : { 0, 3, 13, 64 })
        for (const bool up : { true, false })
        {
            const float from = up ? 20.0f : 22000.0f, to = up ? 22000.0f : 20.0f;
            const int switchAt = 22050 + offset;
            const auto heldFrom = renderCompressedMidGlide (from, from, 1 << 30);
            const auto heldTo = renderCompressedMidGlide (to, to, 1 << 30);
            const auto switched = renderCompressedMidGlide (from, to, switchAt);

            const double held = std::max (
                { loudestHighBandDb (heldFrom, switchAt, rate), loudestHighBandDb (heldTo, switchAt, rate), -100.0 });
            EXPECT_LE (std::max (loudestHighBandDb (switched, switchAt, rate), -100.0) - held, 1.0)
                << "offset " << offset << (up ? ", up" : ", down");
        }
}

namespace
{
/** Settings an EQ takes at one sample of a render. */
struct EqChange
{
    int sample;
    void (*apply) (EQProcessor&);
};

/** Runs the buffer through the EQ in place, in blocks whose sizes cycle through `sizes`, cut short where a change
    falls so that each reaches the EQ at its own sample; `changes` are in the order of their samples. */
void runChanges (EQProcessor& eq, juce::AudioBuffer<float>& buffer, const std::vector<EqChange>& changes,
                 const std::vector<int>& sizes)
{
    auto change = changes.begin();
    size_t next = 0;
    for (int at = 0; at < buffer.getNumSamples();)
    {
        for (; change != changes.end() && change->sample == at; ++change)
            change->apply (eq);
        const int end = change != changes.end() ? change->sample : buffer.getNumSamples();
        const int n = std::min (sizes[next++ % sizes.size()], end - at);
        float* channels[2] = { buffer.getWritePointer (0, at), buffer.getWritePointer (1, at) };
        eq.process (channels, channels, n, 2, 2);
        at += n;
    }
}

/** Renders seeded noise at -12 dBFS through a new EQ (switched off) in blocks whose sizes cycle through `sizes`,
    cut short where a change falls so that each reaches the EQ at its own sample. */
juce::AudioBuffer<float> renderChanges (void (*start) (EQProcessor&), const std::vector<EqChange>& changes,
                                        const std::vector<int>& sizes)
{
    EQProcessor eq;
    eq.setBypass (false);
    start (eq);
    eq.prepare ({ rate, 2048, 2 });

    juce::AudioBuffer<float> buffer (2, 24000);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));

    runChanges (eq, buffer, changes, sizes);
    return buffer;
}
} // namespace

// Unheard, a band runs until it stands flat and rests from that very sample (the AdLib from the sample its fade
// ends, the module from the sample its fade out ends): what it holds when the module fades in again, heard
// then, is the same wherever the blocks ended.
TEST (EQProcessor, WhatItHoldsWhenSwitchedOnAgainDoesNotDependOnTheBlocks)
{
    struct Case
    {
        const char* what;
        void (*start) (EQProcessor&);
        std::vector<EqChange> changes;
    };
    const auto on = [] (EQProcessor& e) { e.setBypassSmooth (true); };
    const Case cases[] = {
        { "low band back to flat while off",
          [] (EQProcessor& e)
          {
              e.setLowFreq (40.0f);
              e.setLowQ (2.0f);
              e.setLowGain (9.0f);
          },
          { { 12345, [] (EQProcessor& e) { e.setLowGain (0.0f); } }, { 13700, on } } },
        { "mid band back to flat while off",
          [] (EQProcessor& e)
          {
              e.setMidFreq (150.0f);
              e.setMidQ (3.0f);
              e.setMidGain (9.0f);
          },
          { { 12345, [] (EQProcessor& e) { e.setMidGain (0.0f); } }, { 15000, on } } },
        { "a fade out ending inside a block over flat bands",
          [] (EQProcessor& e)
          {
              e.setBypass (true);
              e.setLowFreq (40.0f);
              e.setLowQ (2.0f);
              e.setLowGain (9.0f);
          },
          { { 12001, [] (EQProcessor& e) { e.setLowGain (0.0f); } },
            { 13001, [] (EQProcessor& e) { e.setBypassSmooth (false); } },
            { 14500, on } } },
        { "the AdLib voice out while off, then in again",
          [] (EQProcessor& e) { e.setAdLib (true); },
          { { 12345, [] (EQProcessor& e) { e.setAdLib (false); } },
            { 13700,
              [] (EQProcessor& e)
              {
                  e.setBypassSmooth (true);
                  e.setAdLib (true);
              } } } },
    };

    for (const auto& c : cases)
    {
        const auto reference = renderChanges (c.start, c.changes, { 512 });
        for (const auto& sizes : std::vector<std::vector<int>> { { 1 }, { 37 }, { 2048 }, { 37, 2048, 1, 480, 333 } })
        {
            const auto output = renderChanges (c.start, c.changes, sizes);
            int first = -1;
            for (int i = 0; i < output.getNumSamples() && first < 0; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    if (std::memcmp (output.getReadPointer (ch, i), reference.getReadPointer (ch, i), sizeof (float)) !=
                        0)
                        first = i;
            EXPECT_EQ (first, -1) << c.what << ", blocks of " << sizes.front() << " (" << sizes.size() << " sizes)";
        }
    }
}

// The AdLib voice switched out while the module is off fades out unheard: when the module comes back on after
// the voice's fade, none of the voice is heard (it once stood in full, and faded out only as the module faded in).
TEST (EQProcessor, AnAdLibSwitchedOutWhileTheModuleIsOffIsNotHeardWhenItComesBackOn)
{
    const auto input = sine (440.0, rate, 8192, 0.25f);
    EQProcessor eq;
    eq.setBypass (false);
    eq.setAdLib (true);
    eq.prepare ({ rate, 512, 2 });

    auto buffer = input;
    const auto runFrom = [&] (int start, int end)
    {
        for (int at = start; at < end; at += 512)
        {
            float* channels[2] = { buffer.getWritePointer (0, at), buffer.getWritePointer (1, at) };
            eq.process (channels, channels, std::min (512, end - at), 2, 2);
        }
    };
    runFrom (0, 2048);
    eq.setAdLib (false);
    runFrom (2048, 4096); // well past the voice's fade
    eq.setBypassSmooth (true);
    runFrom (4096, 8192);

    double difference = 0.0, level = 0.0;
    for (int i = 4096; i < 8192; ++i)
    {
        const double d = buffer.getSample (0, i) - input.getSample (0, i);
        difference += d * d;
        level += (double) input.getSample (0, i) * input.getSample (0, i);
    }
    EXPECT_LT (10.0 * std::log10 (std::max (difference, 1.0e-30) / level), -90.0);
}

namespace
{
constexpr double restRate = 48000.0;
constexpr int changeAt = 24000, switchOnAt = 48000, restLength = 72000;

/** A 45 Hz sine at 0.2 over seeded noise at 0.05, the same on both channels but for the noise. */
juce::AudioBuffer<float> lowToneOverNoise()
{
    juce::AudioBuffer<float> buffer (2, restLength);
    juce::Random random (11);
    for (int i = 0; i < restLength; ++i)
    {
        const float tone = 0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * 45.0 * i / restRate);
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, tone + 0.05f * (random.nextFloat() * 2.0f - 1.0f));
    }
    return buffer;
}

/** A band set at changeAt, the rest of the EQ as set at the start; an EQ off from the start is switched on at
    switchOn. */
struct BandChange
{
    const char* what;
    void (*start) (EQProcessor&);
    void (*change) (EQProcessor&);
    int switchOn = switchOnAt;
};

/** Renders lowToneOverNoise through a new EQ in blocks whose sizes cycle through `sizes`, cut where the band
    changes and where the EQ is switched on. Off from the start, it is switched on at c.switchOn; else on
    throughout. */
juce::AudioBuffer<float> renderBandChange (const BandChange& c, bool startOff, const std::vector<int>& sizes)
{
    EQProcessor eq;
    if (startOff)
        eq.setBypass (false);
    c.start (eq);
    eq.prepare ({ restRate, 2048, 2 });

    std::vector<EqChange> changes { { changeAt, c.change } };
    if (startOff)
        changes.push_back ({ c.switchOn, [] (EQProcessor& e) { e.setBypassSmooth (true); } });
    auto buffer = lowToneOverNoise();
    runChanges (eq, buffer, changes, sizes);
    return buffer;
}
} // namespace

void lowAt40 (EQProcessor& eq, float db)
{
    eq.setLowFreq (40.0f);
    eq.setLowQ (2.0f);
    eq.setLowGain (db);
}

// A band that glides back to flat while the EQ is off rings on as it would heard, unheard, until its ringing has
// ended, and rests only then; a band that leaves flat while the whole EQ rests glides as one that plays: switched
// on again, the EQ sounds from the end of its fade as one left on throughout, to the bit, wherever the blocks
// ended. (Resting from the sample it got flat, a 40 Hz band of Q 2 kept its ringing and played it when the EQ
// faded in, 10 dB under the signal.)
TEST (EQProcessor, SwitchedOnAgainItSoundsAsAnEqLeftOnThroughout)
{
    const BandChange cases[] = {
        { "low +9 dB back to flat, the mid boosted",
          [] (EQProcessor& e)
          {
              lowAt40 (e, 9.0f);
              e.setMidGain (6.0f);
          },
          [] (EQProcessor& e) { e.setLowGain (0.0f); } },
        { "low -15 dB back to flat, the mid boosted",
          [] (EQProcessor& e)
          {
              lowAt40 (e, -15.0f);
              e.setMidGain (6.0f);
          },
          [] (EQProcessor& e) { e.setLowGain (0.0f); } },
        { "mid +9 dB back to flat, the high boosted",
          [] (EQProcessor& e)
          {
              e.setMidFreq (60.0f);
              e.setMidQ (3.0f);
              e.setMidGain (9.0f);
              e.setHighGain (6.0f);
          },
          [] (EQProcessor& e) { e.setMidGain (0.0f); } },
        { "low +9 dB back to flat alone, the whole EQ resting", [] (EQProcessor& e) { lowAt40 (e, 9.0f); },
          [] (EQProcessor& e) { e.setLowGain (0.0f); } },
        { "low from flat to +9 dB, the whole EQ resting before, on 50 ms later",
          [] (EQProcessor& e) { lowAt40 (e, 0.0f); }, [] (EQProcessor& e) { e.setLowGain (9.0f); }, changeAt + 2400 },
        { "mid frequency moved while flat, the whole EQ resting before, on amid its glide",
          [] (EQProcessor& e)
          {
              e.setMidFreq (60.0f);
              e.setMidQ (3.0f);
          },
          [] (EQProcessor& e) { e.setMidFreq (2000.0f); }, changeAt + 1200 },
        { "mid from flat to +9 dB, the whole EQ resting before, on amid its glide",
          [] (EQProcessor& e)
          {
              e.setMidFreq (60.0f);
              e.setMidQ (3.0f);
          },
          [] (EQProcessor& e) { e.setMidGain (9.0f); }, changeAt + 1200 },
    };
    const auto input = lowToneOverNoise();
    for (const auto& c : cases)
    {
        const int heardFrom = c.switchOn + (int) std::floor (EQProcessor::fadeSeconds * restRate);
        const double signal = input.getRMSLevel (0, heardFrom, restLength - heardFrom);
        const auto leftOn = renderBandChange (c, false, { 512 });
        for (const auto& sizes :
             std::vector<std::vector<int>> { { 1 }, { 64 }, { 512 }, { 2048 }, { 37, 2048, 1, 480, 333 } })
        {
            const auto switchedOn = renderBandChange (c, true, sizes);
            double difference = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = heardFrom; i < restLength; ++i)
                {
                    const double d = (double) switchedOn.getSample (ch, i) - leftOn.getSample (ch, i);
                    difference += d * d;
                }
            const double rms = std::sqrt (difference / (2.0 * (restLength - heardFrom)));
            EXPECT_EQ (rms, 0.0) << c.what << ", blocks of " << sizes.front() << " (" << sizes.size()
                                 << " sizes): " << juce::Decibels::gainToDecibels (rms / signal, -300.0)
                                 << " dB re the signal";
        }
    }
}

// A band back at flat rings out and then leaves the signal as it is, to the bit, as the flat EQ it now is: its
// ringing falls to zero, where the still form, rounding the input in and out of its state, kept a 40 Hz band of
// Q 2 ringing at -80 dB for as long as the tone lasted.
TEST (EQProcessor, ABandBackAtFlatLeavesTheSignalAsItIsOnceItHasRungOut)
{
    const BandChange cases[] = {
        { "low +9 dB", [] (EQProcessor& e) { lowAt40 (e, 9.0f); }, [] (EQProcessor& e) { e.setLowGain (0.0f); } },
        { "low -15 dB", [] (EQProcessor& e) { lowAt40 (e, -15.0f); }, [] (EQProcessor& e) { e.setLowGain (0.0f); } },
        { "mid +9 dB",
          [] (EQProcessor& e)
          {
              e.setMidFreq (60.0f);
              e.setMidQ (3.0f);
              e.setMidGain (9.0f);
          },
          [] (EQProcessor& e) { e.setMidGain (0.0f); } },
        { "high +9 dB",
          [] (EQProcessor& e)
          {
              e.setHighFreq (700.0f);
              e.setHighQ (3.0f);
              e.setHighGain (9.0f);
          },
          [] (EQProcessor& e) { e.setHighGain (0.0f); } },
    };
    const auto input = lowToneOverNoise();
    for (const auto& c : cases)
    {
        const auto output = renderBandChange (c, false, { 512 });
        const auto differs = [&] (int i) {
            return output.getSample (0, i) != input.getSample (0, i) ||
                   output.getSample (1, i) != input.getSample (1, i);
        };
        int last = -1;
        for (int i = 0; i < restLength; ++i)
            if (differs (i))
                last = i;
        EXPECT_GT (last, changeAt + 960) << c.what << ": the band is heard ringing after its glide";
        EXPECT_LT (last, switchOnAt) << c.what << ": its ringing has ended half a second after";
    }
}
namespace
{
/** Seeded noise at -12 dBFS, different on the two channels. */
juce::AudioBuffer<float> eqNoise (int numSamples, int seed)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (seed);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

/** Runs the buffer through the EQ in blocks of 64, calling `at` with the EQ before the block that starts at
    `atSample`. */
void runEq (EQProcessor& eq, juce::AudioBuffer<float>& buffer, int atSample = -1, void (*at) (EQProcessor&) = nullptr)
{
    std::vector<EqChange> changes;
    if (at != nullptr)
        changes.push_back ({ atSample, at });
    runChanges (eq, buffer, changes, { 64 });
}
} // namespace

// A restart puts back a new EQ: every filter empty (the AdLib's too, which rests holding what it heard while the
// EQ is off and the voice out) and the switch, the voice and the bands where they were set, not fading or gliding
// there. From then on it plays as an EQ prepared at those settings, to the bit, whatever it heard before.
TEST (EQProcessor, RestartedItPlaysAsANewEqAtItsSettings)
{
    struct Case
    {
        const char* what;
        void (*start) (EQProcessor&);      // set before prepare, in both
        void (*lastChange) (EQProcessor&); // 100 samples before the restart; set before prepare in the new one
        void (*afterwards) (EQProcessor&); // 2000 samples after the restart, in both
    };
    const Case cases[] = {
        { "the AdLib out while the EQ is off, then both in",
          [] (EQProcessor& e)
          {
              e.setBypass (false);
              e.setAdLib (true);
          },
          [] (EQProcessor& e) { e.setAdLib (false); },
          [] (EQProcessor& e)
          {
              e.setBypassSmooth (true);
              e.setAdLib (true);
          } },
        { "the mid gain just stepped", [] (EQProcessor& e) { e.setMidGain (9.0f); },
          [] (EQProcessor& e) { e.setMidGain (-6.0f); }, [] (EQProcessor&) {} },
        { "the mid frequency and Q just stepped",
          [] (EQProcessor& e)
          {
              e.setMidGain (9.0f);
              e.setMidFreq (200.0f);
          },
          [] (EQProcessor& e)
          {
              e.setMidFreq (3000.0f);
              e.setMidQ (4.0f);
          },
          [] (EQProcessor&) {} },
        { "the low gain just stepped", [] (EQProcessor& e) { e.setLowGain (9.0f); },
          [] (EQProcessor& e) { e.setLowGain (-15.0f); }, [] (EQProcessor&) {} },
        { "the EQ just switched off", [] (EQProcessor& e) { e.setHighGain (9.0f); },
          [] (EQProcessor& e) { e.setBypassSmooth (false); }, [] (EQProcessor& e) { e.setBypassSmooth (true); } },
        { "the AdLib just switched in", [] (EQProcessor& e) { e.setAdLib (false); },
          [] (EQProcessor& e) { e.setAdLib (true); }, [] (EQProcessor&) {} },
    };

    for (const auto& c : cases)
    {
        EQProcessor played, fresh;
        c.start (played);
        played.prepare ({ rate, 512, 2 });
        auto history = eqNoise (12000, 3);
        runEq (played, history, 12000 - 100, c.lastChange);
        played.restart();

        c.start (fresh);
        c.lastChange (fresh);
        fresh.prepare ({ rate, 512, 2 });

        auto a = eqNoise (8000, 5), b = a;
        runEq (played, a, 2000, c.afterwards);
        runEq (fresh, b, 2000, c.afterwards);
        EXPECT_TRUE (bitIdentical (a, b)) << c.what;
    }
}

// A host may set a new instance's settings after it prepared it: the first block meets them where they were set,
// as when they came before the prepare, not fading or gliding there from the EQ's own start.
TEST (EQProcessor, SettingsMadeBeforeTheFirstBlockAreWhereTheFirstSampleMeetsThem)
{
    const std::pair<const char*, void (*) (EQProcessor&)> cases[] = {
        { "mid band", [] (EQProcessor& e) { e.setMidGain (9.0f), e.setMidFreq (300.0f), e.setMidQ (3.0f); } },
        { "low band", [] (EQProcessor& e) { e.setLowGain (-15.0f), e.setLowFreq (300.0f); } },
        { "switched off, a band boosted", [] (EQProcessor& e) { e.setHighGain (9.0f), e.setBypassSmooth (false); } },
        { "AdLib in", [] (EQProcessor& e) { e.setAdLib (true); } },
    };

    for (const auto& [what, set] : cases)
    {
        EQProcessor before, after;
        set (before);
        before.prepare ({ rate, 512, 2 });
        after.prepare ({ rate, 512, 2 });
        set (after);

        auto a = eqNoise (6000, 9), b = a;
        runEq (before, a);
        runEq (after, b);
        EXPECT_TRUE (bitIdentical (a, b)) << what;
    }
}

// After nothing but silence an EQ needs no more than its design grids started again: a glide that comes later,
// off the grid's lines, steps where a new EQ's does, switched on with its bands playing the silence, or switched
// off with flat bands, resting.
TEST (EQProcessor, AfterSilenceAModulatorRestartGlidesAsANewEq)
{
    for (const bool on : { true, false })
    {
        EQProcessor still, fresh;
        for (auto* eq : { &still, &fresh })
        {
            eq->setLowGain (on ? 6.0f : 0.0f);
            eq->setHighGain (on ? -12.0f : 0.0f);
            eq->setBypass (on);
            eq->prepare ({ rate, 512, 2 });
        }

        juce::AudioBuffer<float> silence (2, 1001);
        silence.clear();
        runEq (still, silence);
        still.restartModulators();

        const auto change = [] (EQProcessor& e)
        {
            e.setLowGain (-15.0f);
            e.setHighGain (9.0f);
            e.setBypassSmooth (true);
        };
        auto a = eqNoise (6000, 4), b = a;
        runEq (still, a, 1003, change);
        runEq (fresh, b, 1003, change);
        EXPECT_TRUE (bitIdentical (a, b)) << (on ? "on" : "off");
    }
}

namespace
{
/** A band set away from flat at the start, back to flat at changeAt and away again at glideAt, while it rings. */
struct RingingGlide
{
    const char* what;
    void (*start) (EQProcessor&);
    void (*flat) (EQProcessor&);
    void (*glide) (EQProcessor&);
    int glideAt;
};

/** Renders lowToneOverNoise through a new EQ in blocks whose sizes cycle through `sizes`, cut where the band
    changes; without `glide`, the band stays flat from changeAt on. */
juce::AudioBuffer<float> renderRingingGlide (const RingingGlide& c, const std::vector<int>& sizes, bool glide = true)
{
    EQProcessor eq;
    c.start (eq);
    eq.prepare ({ restRate, (juce::uint32) restLength, 2 });
    std::vector<EqChange> changes { { changeAt, c.flat } };
    if (glide)
        changes.push_back ({ c.glideAt, c.glide });
    auto buffer = lowToneOverNoise();
    runChanges (eq, buffer, changes, sizes);
    return buffer;
}
} // namespace

// A band back at flat passes its input and the free ringing of its shelf or peak. A new setting that reaches it
// while it still rings starts its glide from where that ringing stands at the sample, carried across every block
// end before it: the render is the same, to the bit, wherever the blocks end (one block per setting, blocks of 1,
// 64 or 512, sizes that change), and the glide's first samples go on from what the flat band plays, without a step.
TEST (EQProcessor, AGlideFromAFlatBandThatStillRingsStartsWhereTheRingingStands)
{
    const RingingGlide cases[] = {
        { "low +9 dB, flat, +6 dB", [] (EQProcessor& e) { lowAt40 (e, 9.0f); },
          [] (EQProcessor& e) { e.setLowGain (0.0f); }, [] (EQProcessor& e) { e.setLowGain (6.0f); }, changeAt + 1100 },
        { "low -15 dB, flat, -12 dB (into the high-pass)", [] (EQProcessor& e) { lowAt40 (e, -15.0f); },
          [] (EQProcessor& e) { e.setLowGain (0.0f); }, [] (EQProcessor& e) { e.setLowGain (-12.0f); },
          changeAt + 1100 },
        { "low +9 dB, flat, a new frequency", [] (EQProcessor& e) { lowAt40 (e, 9.0f); },
          [] (EQProcessor& e) { e.setLowGain (0.0f); }, [] (EQProcessor& e) { e.setLowFreq (80.0f); },
          changeAt + 1100 },
        { "high +9 dB, flat, +6 dB",
          [] (EQProcessor& e)
          {
              e.setHighFreq (300.0f);
              e.setHighQ (4.0f);
              e.setHighGain (9.0f);
          },
          [] (EQProcessor& e) { e.setHighGain (0.0f); }, [] (EQProcessor& e) { e.setHighGain (6.0f); },
          changeAt + 970 },
        { "mid +9 dB, flat, +6 dB",
          [] (EQProcessor& e)
          {
              e.setMidFreq (60.0f);
              e.setMidQ (3.0f);
              e.setMidGain (9.0f);
          },
          [] (EQProcessor& e) { e.setMidGain (0.0f); }, [] (EQProcessor& e) { e.setMidGain (6.0f); }, changeAt + 2600 },
    };
    const auto input = lowToneOverNoise();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto flat = renderRingingGlide (c, { restLength }, false);
        const auto glided = renderRingingGlide (c, { restLength });

        float ringing = 0.0f, step = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = c.glideAt - 32; i < c.glideAt; ++i)
                ringing = std::max (ringing, std::abs (flat.getSample (ch, i) - input.getSample (ch, i)));
            for (int i = c.glideAt; i < c.glideAt + 2; ++i)
                step = std::max (step, std::abs (glided.getSample (ch, i) - flat.getSample (ch, i)));
        }
        EXPECT_GT (ringing, 1.0e-3f) << "the flat band still rings when the glide starts";
        EXPECT_LT (step, 0.05f * ringing) << "the glide goes on from the ringing";

        for (const auto& sizes : std::vector<std::vector<int>> { { 1 }, { 64 }, { 512 }, { 37, 2048, 1, 480, 333 } })
            EXPECT_EQ (test_support::firstDifference (renderRingingGlide (c, sizes), glided), -1)
                << "blocks of " << sizes.front() << " (" << sizes.size() << " sizes)";
    }
}
