// Every block with memory, fed silence from the start and then silence after a loud burst:
// silence in must give silence out, and a long silence must end in silence without NaN or
// subnormal values (the tests run without flush-to-zero, as a host that forgets it would).
#include "dsp/filters/AudioFilter.h"
#include "dsp/saturation/ClassAValve.h"
#include "dsp/saturation/ClassBValvePair.h"
#include "dsp/utility/QELGainProcessor.h"
#include "dsp/dynamics/GainReductionProcessor.h"
#include "dsp/dynamics/KestraneCL1BProcessor.h"
#include "dsp/dynamics/LookAheadCompressorProcessor.h"
#include "dsp/utility/MixProcessor.h"
#include "dsp/stereo/MonoStereoProcessor.h"
#include "dsp/stereo/MonoizerProcessor.h"
#include "dsp/utility/QELBitcrusherProcessor.h"
#include "dsp/utility/QELLoFiProcessor.h"
#include "dsp/eq/QELRevazezaderParallelEqualizerProcessor.h"
#include "dsp/filters/SVCutFilterProcessor.h"
#include "dsp/eq/StereoFilterProcessor_V3.h"
#include "dsp/filters/ZVAFilter.h"
#include "dsp/multiplier/QelVocalMultiplierProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// Used both to prepare each block and to turn seconds into samples, so 8 seconds is 384000 frames
// per channel.
constexpr double rate = 48000.0;
// Passed to prepare as the largest block and used by run to cut the buffer; 384000 / 256 gives
// 1500 full blocks, while one second (48000 / 256 = 187.5) ends in a 128-sample block.
constexpr int blockSize = 256;

// The name labels every failure; the factory gives each test its own instance, so no state carries
// over from another test or case.
struct TailCase
{
    const char* name;
    std::function<std::unique_ptr<juce::QELProcessorBase>()> make;
};

// One band at 80 Hz, +4 dB, Q 4 and slope 3; only the type and the dynamic flag change between
// cases, and the threshold matters only when dynamic is on.
std::unique_ptr<juce::QELProcessorBase> eqBand (int type, bool dynamic)
{
    auto band = std::make_unique<QEL::StereoFilterProcessor_V3>();
    QEL::FilterData d;
    d.type = type;
    d.frequency = 80.0f;
    d.gain = 4.0f;
    d.q = 4.0f;
    d.slope = 3;
    d.dynamic = dynamic;
    d.threshold = -30.0f;
    band->setFilterData (d);
    return band;
}

// Each factory returns a block with its settings already applied; entries that only construct run
// on their default state.
const TailCase cases[] = {
    { "gain", [] { return std::make_unique<QEL::GainProcessor>(); } },
    { "mix", [] { return std::make_unique<QEL::MixProcessor>(); } },
    { "lo-fi", [] { return std::make_unique<juce::QELLoFiProcessor>(); } },
    { "bitcrusher",
      []
      {
          auto b = std::make_unique<juce::QELBitcrusherProcessor>();
          b->bitDepth = 6.0f;
          b->downsampleFactor = 3;
          return b;
      } },
    { "cut pair",
      []
      {
          auto p = std::make_unique<QEL::SVCutFilterProcessor<float>>();
          p->setHighPassCutoff (120.0f);
          p->setLowPassCutoff (6000.0f);
          return p;
      } },
    { "audio filter resonant low-pass",
      []
      {
          auto f = std::make_unique<QEL::AudioFilter>();
          f->algorithm = 3;
          f->fc = 60.0;
          f->Q = 8.0;
          return f;
      } },
    { "ZVA filter",
      []
      {
          auto f = std::make_unique<QEL::ZVAFilter>();
          auto p = f->parameters;
          p.fc = 60.0;
          p.Q = 8.0;
          f->setParameters (p);
          return f;
      } },
    { "signature compressor",
      []
      {
          auto c = std::make_unique<KestraneCL1BProcessor>();
          c->mode = 3;
          c->initCompressor();
          c->setAmount (100.0f);
          c->autoMakeup = true;
          return c;
      } },
    { "slay",
      []
      {
          auto s = std::make_unique<GainReductionProcessor>();
          s->compressor.setSlay (50.0f);
          s->autoGain = true;
          return s;
      } },
    { "look-ahead limiter", [] { return std::make_unique<QEL::LookAheadCompressorProcessor>(); } },
    { "EQ band peak", [] { return eqBand (2, false); } },
    { "EQ band dynamic", [] { return eqBand (2, true); } },
    { "EQ band high-pass", [] { return eqBand (0, false); } },
    { "parallel EQ", [] { return std::make_unique<juce::QELRevazezaderParallelEqualizerProcessor>(); } },
    { "width 100",
      []
      {
          auto w = std::make_unique<QEL::MonoStereoProcessor>();
          w->setWidth (100.0f);
          w->setSplit (true, 120.0f);
          return w;
      } },
    { "monoizer", [] { return std::make_unique<QEL::MonoizerProcessor>(); } },
    { "class A valve", [] { return std::make_unique<QEL::ClassAValve>(); } },
    { "class B pair", [] { return std::make_unique<QEL::ClassBValvePair>(); } },
    { "vocal multiplier",
      []
      {
          auto m = std::make_unique<QelVocalMultiplierProcessor>();
          m->setVoicesAmount (100.0f);
          m->setLow (50.0f);
          m->setSpread (150.0f);
          m->setAmount (100.0f);
          return m;
      } },
};

/** Processes seconds of audio in place, block by block; the generator gives channel and sample index. */
template <typename Generator>
juce::AudioBuffer<float> run (juce::QELProcessorBase& block, double seconds, Generator&& generate)
{
    // The input is generated first and processed in place. The generator is called for all of
    // channel 0 before channel 1, which fixes the order in which a shared random source is drawn.
    juce::AudioBuffer<float> all (2, (int) (seconds * rate));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < all.getNumSamples(); ++i)
            all.setSample (c, i, generate (c, i));

    for (int start = 0; start < all.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, all.getNumSamples() - start);
        // The pointers start at this block's offset; passing the same array as input and output
        // makes processing in place.
        float* channels[] = { all.getWritePointer (0, start), all.getWritePointer (1, start) };
        // Two input and two output channels, matching the 2 given to prepare.
        block.process (channels, channels, n, 2, 2);
    }
    return all;
}

/** The first sample that is NaN, infinite or subnormal, or -1. */
int firstBadSample (const juce::AudioBuffer<float>& audio)
{
    // Returns the sample index but not the channel, and scans all of channel 0 before channel 1.
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto kind = std::fpclassify (audio.getSample (c, i));
            // Zero, normal and subnormal are the other classes; only subnormal counts as bad,
            // since exact zero is the required silence.
            if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL)
                return i;
        }
    return -1;
}

float peak (const juce::AudioBuffer<float>& audio, int from)
{
    float p = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        p = std::max (p, audio.getMagnitude (c, from, audio.getNumSamples() - from));
    return p;
}
} // namespace

TEST (SilenceTail, SilenceInGivesSilenceOut)
{
    for (const auto& c : cases)
    {
        auto block = c.make();
        block->prepare ({ rate, (juce::uint32) blockSize, 2 });
        const auto out = run (*block, 1.0, [] (int, int) { return 0.0f; });
        // Exact zero is required: any denormal or offset leaking out fails here.
        EXPECT_EQ (peak (out, 0), 0.0f) << c.name;
    }
}

TEST (SilenceTail, LongSilenceAfterALoudBurstEndsCleanly)
{
    for (const auto& c : cases)
    {
        auto block = c.make();
        // Prepared once before the run with the rate, the largest block and two channels, as a
        // host would.
        block->prepare ({ rate, (juce::uint32) blockSize, 2 });

        // A fixed seed makes the burst the same on every run and for every case.
        juce::Random random (5);
        // 0.25 s is 12000 samples of burst, then 372000 samples of silence.
        const int burst = (int) (0.25 * rate);
        const auto out = run (*block, 8.0,
                              [&] (int channel, int i)
                              {
                                  if (i >= burst)
                                      return 0.0f;
                                  // sin(0.01 i) repeats every 628.3 samples, about 76 Hz at 48
                                  // kHz, and channel 1 runs at twice that. With the noise, a
                                  // sample can reach 1.2, above full scale.
                                  const auto tone = 0.9f * std::sin (0.01f * (float) i * (float) (channel + 1));
                                  return tone + 0.3f * (random.nextFloat() * 2.0f - 1.0f);
                              });

        // Checks all 8 seconds, the burst included, so a NaN produced while the block is loud also
        // fails.
        EXPECT_EQ (firstBadSample (out), -1) << c.name;
        // The last 48000 samples must stay below 1e-6, that is -120 dBFS, after 6.75 s of silence
        // that precede them.
        EXPECT_LT (peak (out, out.getNumSamples() - (int) rate), 1.0e-6f) << c.name << ": the last second still sounds";
    }
}
