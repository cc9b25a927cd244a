/*
 * Clears the two integrator states on prepare and reset, and turns stored settings into gains and
 * coefficients. Gains are refreshed on every setParameters call; coefficients only when a setting
 * that shapes the response differs. First-order responses need only alpha, while the
 * state-variable ones use alpha0, alpha, rho and sigma.
 */
#include "dsp/filters/ZVAFilter.h"

#include "dsp/base/DspConstants.h"

#include <cmath>

namespace QEL
{
namespace
{
    constexpr double pi = 3.141592653589793;
} // namespace

void ZVAFilter::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);
    z1 = z2 = 0.0;
}

void ZVAFilter::reset()
{
    QELProcessorBase::reset();
    z1 = z2 = 0.0;
}

void ZVAFilter::setParameters (const ZVAFilterParameters& p)
{
    // Because designed starts false, the first call always computes coefficients, whatever the
    // settings.
    const bool unchanged = designed && p.fc == parameters.fc && p.Q == parameters.Q &&
                           p.selfOscillate == parameters.selfOscillate &&
                           p.matchAnalogNyquist == parameters.matchAnalogNyquist;
    parameters = p;
    calculateGains();

    if (! unchanged)
        calculateCoefficients();
}

void ZVAFilter::calculateGains()
{
    const double Q = parameters.Q;
    // Resonant peak in dB, taken as zero up to Q 0.707. Example: Q = 1 gives 20·log10(1/sqrt 0.75)
    // ≈ 1.25 dB, so the compensated input gain is 10^(-1.25/40) ≈ 0.93, cutting by half the peak
    // in dB.
    const double peakDb = Q <= 0.707 ? 0.0 : 20.0 * std::log10 (Q * Q / std::sqrt (Q * Q - 0.25));
    inputGain = (parameters.gainCompensation && peakDb > 0.0) ? std::pow (10.0, -peakDb / 40.0) : 1.0;
    outputGain = std::pow (10.0, parameters.outputGainDb / 20.0);
}

void ZVAFilter::calculateCoefficients()
{
    designed = true;
    const double T = 1.0 / sampleRate;
    const double fc = parameters.fc;
    // Reduces to tan(pi·fc/sampleRate), the pre-warped integrator gain. Example: fc at a quarter
    // of the sample rate gives g = 1.
    const double g = ((2.0 / T) * std::tan (2.0 * pi * fc * T / 2.0)) * T / 2.0;

    if (isFirstOrder())
    {
        alpha = g / (1.0 + g);
        return;
    }

    const double R2 = parameters.selfOscillate ? 0.0 : 1.0 / parameters.Q;
    alpha0 = 1.0 / (1.0 + R2 * g + g * g);
    alpha = g;
    rho = R2 + g;
    const double ratio = sampleRate / (2.0 * fc);
    // Weight of the previous first state in the low-pass output when matchAnalogNyquist is set. It
    // falls with the square of fc's distance below Nyquist.
    sigma = 1.0 / (g * ratio * ratio);
}

} // namespace QEL
