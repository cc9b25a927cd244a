/*
 * Widens a mono or stereo signal by building a side signal from the delayed mid, passing it
 * through four all-pass biquads, a one-pole low-pass and a high-pass biquad, then adding it to
 * left and subtracting it from right. The constructor computes every coefficient and the delay
 * length once, from constructionRate rather than the running rate. processImpl works in place on
 * out, one sample at a time, and hands each pair to processStereoizer. That method also steps the
 * amount ramp and the output-gain fade-in. reset zeroes the delay and every filter state and
 * restarts the fade from 0.
 */
#include "dsp/stereo/QELStereoizerProcessor.h"

#include "dsp/base/DspConstants.h"

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;
// The all-pass frequencies in Hz; the constructor turns each into one Section, in this order.
constexpr double allPassFrequencies[] = { 354.0, 455.0, 953.0, 870.0 };
constexpr float amountRampSeconds = 0.05f;

/** Values too small for a normal float become 0, so a decaying tail never leaves subnormal floats. */
double flushSubnormal (double x) noexcept
{
    return QEL::flushTiny (x);
}

QELStereoizerProcessor::Section allPassSection (double hz)
{
    // The frequency is capped just below half of constructionRate; for example, 354 Hz gives w =
    // 2π·354/44100 ≈ 0.0504 rad.
    const double w = 2.0 * pi * std::min (hz, 0.499 * QELStereoizerProcessor::constructionRate) /
                     QELStereoizerProcessor::constructionRate;
    const double alpha = std::sin (w) / 2.0;
    const double a0 = 1.0 + alpha;
    QELStereoizerProcessor::Section s;
    // The numerator is the denominator reversed (b0 = a2, b1 = a1, b2 = 1 after dividing by a0),
    // so the section passes every frequency at unit magnitude and only shifts its phase.
    s.b0 = (1.0 - alpha) / a0;
    s.b1 = -2.0 * std::cos (w) / a0;
    s.b2 = (1.0 + alpha) / a0;
    s.a1 = -2.0 * std::cos (w) / a0;
    s.a2 = (1.0 - alpha) / a0;
    return s;
}

QELStereoizerProcessor::Section highPassSection (double hz, double q)
{
    const double rate = QELStereoizerProcessor::constructionRate;
    const double limited = std::min (std::min (hz, 0.49 * rate), 0.499 * rate);
    const double w = 2.0 * pi * limited / rate;
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    QELStereoizerProcessor::Section s;
    // b0 + b1 + b2 is 0, which puts a zero at DC: this is the high-pass numerator.
    s.b0 = (1.0 + std::cos (w)) / 2.0 / a0;
    s.b1 = -(1.0 + std::cos (w)) / a0;
    s.b2 = (1.0 + std::cos (w)) / 2.0 / a0;
    s.a1 = -2.0 * std::cos (w) / a0;
    s.a2 = (1.0 - alpha) / a0;
    return s;
}
} // namespace

double QELStereoizerProcessor::Section::process (double x) noexcept
{
    // Direct form I, with coefficients already divided by a0; the input and output histories shift
    // only after y is computed.
    const double y = flushSubnormal (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

// The side delay is 8.5 ms at the nominal rate; its line holds just that, not the default length.
QELStereoizerProcessor::QELStereoizerProcessor()
    : sideDelay (sideDelaySamples(), 0.0, (int) constructionRate, 0, sideDelaySamples() + 1)
{
    // 2π·12000/44100 ≈ 1.71, so the coefficient is about 0.181. Each fade-in step moves the gain
    // about 0.28% of the way to its target.
    lowPassCoefficient = std::exp (-2.0 * pi * 12000.0 / constructionRate);
    outputGainCoefficient = 1.0 - std::exp (-2.0 * pi * 20.0 / constructionRate);
    highPass = highPassSection (210.0, 0.707);
    for (int i = 0; i < numAllPasses; ++i)
        allPass[i] = allPassSection (allPassFrequencies[i]);

    // The fade-in's rounding stops it a little short of its target: run it once to where it stops.
    double gain = 0.0;
    // The loop stops once an update no longer changes the gain; 2^20 steps is only a bound.
    for (int step = 0; step < 1 << 20; ++step)
    {
        const double next = nextOutputGain (gain);
        if (next == gain)
            break;
        gain = next;
    }
    settledOutputGain = gain;
}

double QELStereoizerProcessor::nextOutputGain (double gain) const noexcept
{
    return flushSubnormal (outputGainCoefficient * outputGainTarget + (1.0 - outputGainCoefficient) * gain);
}

int QELStereoizerProcessor::sideDelaySamples() noexcept
{
    // floor(44100 · 8.5 / 1000) = floor(374.85) = 374 samples.
    return (int) std::floor (constructionRate * 8.5 / 1000.0);
}

void QELStereoizerProcessor::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);
    // The target is set before reset, so the ramp starts at the current amount.
    amountRamp.setTargetValue (amount.load (std::memory_order_relaxed));
    amountRamp.reset (newSampleRate, (double) amountRampSeconds);
}

void QELStereoizerProcessor::reset()
{
    QELProcessorBase::reset();
    sideDelay.clear();
    outputGain = 0.0; // fades in again, as after construction
    amountRamp.setCurrentAndTargetValue (amount.load (std::memory_order_relaxed));
    lowPassState = 0.0;
    highPass.clear();
    for (auto& section : allPass)
        section.clear();
}

void QELStereoizerProcessor::processStereoizer (double& left, double& right, int channels) noexcept
{
    const bool stereo = channels == 2;
    // Stereo uses L + R and halves it after the delay; mono uses left alone.
    const double mid = stereo ? left + right : left;
    double delayed = sideDelay.step ((float) mid);
    if (stereo)
        delayed *= 0.5;

    // The negated, delayed mid is the raw side signal.
    double s = flushSubnormal (-delayed);
    for (auto& section : allPass)
        s = section.process (s);

    // One-pole low-pass: state = (1 − c)·s + c·state.
    lowPassState = flushSubnormal ((1.0 - lowPassCoefficient) * s + lowPassCoefficient * lowPassState);
    const double q = highPass.process (lowPassState);

    // Refreshing the target on every sample lets setAmount from another thread take effect through
    // the ramp.
    amountRamp.setTargetValue (amount.load (std::memory_order_relaxed));
    const double v = (double) amountRamp.getNextValue();
    // The delay and all filters have already stepped, so their state stays current while the
    // amount is 0; the pair and the output gain are left unchanged.
    if (v <= 0.0)
        return;

    // For example, amount 50 gives 0.5^1.5 ≈ 0.354, and with sideScale 1.5 the side is about
    // 0.53·q.
    const double side = q * sideScale * std::pow (v / 100.0, 1.5);
    outputGain = nextOutputGain (outputGain);

    if (! stereo)
        right = left;
    // outputGain scales the whole pair, not only the side, so the output rises from near silence
    // after construction or reset.
    left = flushSubnormal ((left + side) * outputGain);
    right = flushSubnormal ((right - side) * outputGain);
}

void QELStereoizerProcessor::processImpl (const float* const*, float* const* out, int numSamples, int numInputChannels,
                                          int numOutputChannels)
{
    // At rest at 0 nothing is widened; on the way down to 0 the ramp still runs, so the width fades out.
    const bool resting = amount.load (std::memory_order_relaxed) == 0.0f && amountRamp.getCurrentValue() <= 0.0f;
    if (resting || numSamples <= 0 || numInputChannels < 1 || numOutputChannels < 1)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        double left = out[0][i];
        // With one input channel, right starts as a copy of left and processStereoizer is told
        // channels = 1.
        double right = numInputChannels == 1 ? left : (double) out[1][i];
        processStereoizer (left, right, numInputChannels);

        if (numOutputChannels == 1)
        {
            // The side cancels in the sum: mono in, mono out gives (2·L)·outputGain.
            out[0][i] = (float) (left + right);
        }
        else
        {
            out[0][i] = (float) left;
            out[1][i] = (float) right;
        }
    }
}
