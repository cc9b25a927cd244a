#include "modules/DeEssProcessor.h"

#include "dsp/base/DspConstants.h"
#include "dsp/base/VectorCpu.h"

#include <algorithm>
#include <cmath>

namespace tessaro::dsp
{
namespace
{
    float pole (double seconds, double rate)
    {
        return (float) std::exp (-1.0 / (seconds * rate));
    }
} // namespace

DeEssProcessor::DeEssProcessor()
{
    for (auto& c : compressors)
    {
        c.setAttack (5.0f);
        c.setRelease (10.0f);
        c.setRatio (0.01f);
        c.rangeDb.store (-80.0f);
        c.knee.store (0.0f);
    }
}

float DeEssProcessor::Biquad::process (float x) noexcept
{
    const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

// Where seconds of silence leave the detector and the compressors: both averages fallen to 0, no crossing, the
// latch open and so the compressors' amount at 0. A sound meets them there after a start as after a pause.
void DeEssProcessor::restDetector() noexcept
{
    fastEnergy = 0.0f;
    slowEnergy = 0.0f;
    crossingRate = 0.0f;
    previousSign = 1;
    latch = false;
    for (auto& compressor : compressors)
    {
        compressor.amount = 0.0f;
        compressor.amountRamp.setCurrentAndTargetValue (0.0f);
    }
}

void DeEssProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    juce::QELProcessorBase::prepare (spec);
    const double fs = spec.sampleRate;

    fastA = pole (0.008, fs);
    fastB = 1.0f - fastA;
    slowA = pole (0.3, fs);
    slowB = 1.0f - slowA;
    crossA = pole (0.012, fs);
    crossB = 1.0f - crossA;

    // The Linkwitz-Riley split at 6.6 kHz, designed in float with the rate truncated; split and detector
    // stay below Nyquist at low rates.
    const float split = (float) QEL::belowNyquist (6600.0, (double) (int) fs);
    const float t = std::tan (juce::MathConstants<float>::pi * split / (float) (int) fs);
    const float d = (1.0f + t) * (1.0f + t);
    for (int ch = 0; ch < 2; ++ch)
    {
        lowPass[ch] = { t * t / d, 2.0f * t * t / d, t * t / d, 2.0f * (t * t - 1.0f) / d,
                        (1.0f - t) * (1.0f - t) / d };
        highPass[ch] = { 1.0f / d, -2.0f / d, 1.0f / d, lowPass[ch].a1, lowPass[ch].a2 };
    }

    const double n = 1.0 / std::tan (juce::MathConstants<double>::pi * QEL::belowNyquist (8500.0, fs) / fs);
    const double c = 1.0 / (1.0 + n / 2.0 + n * n);
    detection.setCoefficients (juce::IIRCoefficients (c * n / 2.0, 0.0, -c * n / 2.0, 1.0, 2.0 * c * (1.0 - n * n),
                                                      c * (1.0 - n / 2.0 + n * n)));
    detection.reset();

    for (auto& compressor : compressors)
    {
        compressor.initRuntime();
        compressor.setSampleRate (fs);
    }

    amount.reset (fs, (double) 0.05f);
    amount.setCurrentAndTargetValue (amountTarget.load());
    restDetector(); // after the compressors' preparation, which leaves their amount ramp at 100

    const auto pieceLength = (size_t) std::max ((int) spec.maximumBlockSize, 1);
    amountTargets.assign (pieceLength, 0.0f);
    thresholds.assign (pieceLength, 0.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        lowBands[ch].assign (pieceLength, 0.0f);
        highBands[ch].assign (pieceLength, 0.0f);
    }
}

void DeEssProcessor::reset()
{
    juce::QELProcessorBase::reset();
    detection.reset();
    for (int ch = 0; ch < 2; ++ch)
    {
        lowPass[ch].clear();
        highPass[ch].clear();
    }
    for (auto& compressor : compressors)
        compressor.reset();
    amount.setCurrentAndTargetValue (amountTarget.load());
    restDetector(); // after the compressors' reset, which puts their amount at 100
}

bool DeEssProcessor::isReducing() const noexcept
{
    return std::min (compressors[0].getLastGRDB(), compressors[1].getLastGRDB()) < 0.0f;
}

// One detection step on a channel-0 sample, on the detector state in hand (locals of a block loop, so that
// writing the per-sample results reloads none of it); returns 1 while sibilance is latched, else 0.
float DeEssProcessor::detect (Detector& state, float x) noexcept
{
    // The filter snaps its output to zero below 1e-8 either way, which also leaves no -0.
    const float d = state.filter.processSingleSampleRaw (x);

    state.fastEnergy = state.fastA * state.fastEnergy + state.fastB * d * d;
    state.slowEnergy = state.slowA * state.slowEnergy + state.slowB * d * d;

    const int sign = d >= 0.0f ? 1 : -1;
    // crossB times 1 or 0 (crossB is positive and finite): the product is crossB or +0 as it stands.
    state.crossingRate = state.crossA * state.crossingRate + (sign != state.previousSign ? state.crossB : 0.0f);
    state.previousSign = sign;

    // Below the energy floor the latch opens whatever the ratio: its logarithm is only taken above it.
    if (state.fastEnergy <= minimumEnergy)
    {
        state.latch = false;
        return 0.0f;
    }

    // The latch holds (or closes) while the crossing rate and the energy ratio both reach their limits; the
    // rate is the cheaper test and goes first.
    const bool held = state.latch;
    if (! (state.crossingRate >= (held ? offRate : onRate)))
    {
        state.latch = false;
        return 0.0f;
    }
    const float ratio = (state.fastEnergy + 1.0e-12f) / (state.slowEnergy + 1.0e-12f);
    state.latch = held ? reaches (ratio, offRatioDb, state.offBounds) : reaches (ratio, onRatioDb, state.onBounds);
    return state.latch ? 1.0f : 0.0f;
}

// Whether 10 log10 (ratio) >= limitDb. A ratio 0.1 % or more away from the limit's (0.004 dB, some ten
// thousand times the logarithm's rounding) is on its side whatever the logarithm gives, so the logarithm
// is only taken near the limit.
bool DeEssProcessor::reaches (float ratio, float limitDb, const RatioBounds& bounds) noexcept
{
    if (ratio <= bounds.surelyBelow)
        return false;
    if (ratio >= bounds.surelyAbove)
        return true;
    return 10.0f * std::log10 (ratio) >= limitDb;
}

DeEssProcessor::RatioBounds DeEssProcessor::boundsFor (float limitDb) noexcept
{
    const double ratio = std::pow (10.0, (double) limitDb / 10.0);
    return { (float) (ratio * 0.999), (float) (ratio * 1.001) };
}

void DeEssProcessor::detectPiece (const float* channel0, int numSamples) noexcept
{
    Detector state { fastA,     fastB,     slowA,      slowB,      crossA,       crossB,       onBounds,
                     offBounds, detection, fastEnergy, slowEnergy, crossingRate, previousSign, latch };
    float* targets = amountTargets.data();
    for (int i = 0; i < numSamples; ++i)
        targets[i] = 100.0f * detect (state, channel0[i]);
    detection = state.filter;
    fastEnergy = state.fastEnergy;
    slowEnergy = state.slowEnergy;
    crossingRate = state.crossingRate;
    previousSign = state.previousSign;
    latch = state.latch;

    // A resting amount gives every sample the same threshold.
    float* pieceThresholds = thresholds.data();
    if (! amount.isSmoothing())
    {
        std::fill (pieceThresholds, pieceThresholds + numSamples, -80.0f * amount.getTargetValue());
        return;
    }
    for (int i = 0; i < numSamples; ++i)
        pieceThresholds[i] = -80.0f * amount.getNextValue();
}

// The split filters run over the piece first, then the compressor over the high band, then the bands are
// summed: each of them sees its samples in the same order as one sample at a time would give them.
void DeEssProcessor::splitChannel (int ch, const float* samples, int numSamples) noexcept
{
    auto& low = lowPass[ch];
    auto& high = highPass[ch];
    float* lowBand = lowBands[ch].data();
    float* highBand = highBands[ch].data();
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        lowBand[i] = low.process (x);
        highBand[i] = -high.process (x);
    }
}

// The four filters in the four lanes (left low, left high, right low, right high), each lane with
// Biquad::process's arithmetic in its order.
void DeEssProcessor::splitPair (const float* left, const float* right, int numSamples) noexcept
{
    using QEL::vectorCpu::Floats4, QEL::vectorCpu::Ints4;
    Biquad* filters[4] = { &lowPass[0], &highPass[0], &lowPass[1], &highPass[1] };
    const auto lanes = [&filters] (float Biquad::*member) {
        return Floats4 { filters[0]->*member, filters[1]->*member, filters[2]->*member, filters[3]->*member };
    };

    const Floats4 b0 = lanes (&Biquad::b0), b1 = lanes (&Biquad::b1), b2 = lanes (&Biquad::b2);
    const Floats4 a1 = lanes (&Biquad::a1), a2 = lanes (&Biquad::a2);
    Floats4 x1 = lanes (&Biquad::x1), x2 = lanes (&Biquad::x2), y1 = lanes (&Biquad::y1), y2 = lanes (&Biquad::y2);
    // The high bands leave with their sign turned.
    const Ints4 turn = (Ints4) Floats4 { 0.0f, -0.0f, 0.0f, -0.0f };

    float* lowLeft = lowBands[0].data();
    float* highLeft = highBands[0].data();
    float* lowRight = lowBands[1].data();
    float* highRight = highBands[1].data();

    for (int i = 0; i < numSamples; ++i)
    {
        const Floats4 x = { left[i], left[i], right[i], right[i] };
        Floats4 y = b0 * x + b1 * x1;
        y = y + b2 * x2;
        y = y - a1 * y1;
        y = y - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;

        const Floats4 bands = (Floats4) ((Ints4) y ^ turn);
        lowLeft[i] = bands[0];
        highLeft[i] = bands[1];
        lowRight[i] = bands[2];
        highRight[i] = bands[3];
    }

    for (int lane = 0; lane < 4; ++lane)
    {
        filters[lane]->x1 = x1[lane];
        filters[lane]->x2 = x2[lane];
        filters[lane]->y1 = y1[lane];
        filters[lane]->y2 = y2[lane];
    }
}

void DeEssProcessor::compressPiece (int ch, float* samples, int numSamples) noexcept
{
    const float* lowBand = lowBands[ch].data();
    float* highBand = highBands[ch].data();
    compressors[ch].processMonoBlock (highBand, amountTargets.data(), thresholds.data(), numSamples);

    for (int i = 0; i < numSamples; ++i)
        samples[i] = lowBand[i] + highBand[i];
}

void DeEssProcessor::followPiece (juce::QELCompressor& compressor, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        compressor.amountRamp.setTargetValue (amountTargets[(size_t) i]);
        compressor.setThresh (thresholds[(size_t) i]);
    }
}

// Detection reads channel 0 before it is changed, so a whole piece is detected first; then each channel
// is split and compressed on its own.
void DeEssProcessor::processImpl (const float* const*, float* const* out, int numSamples, int, int numChannels)
{
    amount.setTargetValue (amountTarget.load());
    const int channels = std::min (numChannels, 2);
    const int pieceLength = (int) amountTargets.size();
    if (pieceLength == 0 || channels < 1)
        return; // not prepared, or nothing to detect on

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int n = std::min (pieceLength, numSamples - start);
        detectPiece (out[0] + start, n);
        if (channels == 2)
            splitPair (out[0] + start, out[1] + start, n);
        else
            splitChannel (0, out[0] + start, n);
        for (int ch = 0; ch < channels; ++ch)
            compressPiece (ch, out[ch] + start, n);
        for (int ch = channels; ch < 2; ++ch)
            followPiece (compressors[ch], n);
    }
}
} // namespace tessaro::dsp
