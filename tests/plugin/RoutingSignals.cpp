/*
 * Builds two stereo test signals at the fixed rate and measures channel 0 of a buffer: the level
 * of one frequency found by correlation, the RMS level, and a decay time read from
 * backward-integrated energy. The functions share only the rate, are independent of one another,
 * and take half-open sample ranges.
 */
#include "plugin/RoutingSignals.h"

#include <cmath>
#include <vector>

namespace tessaro::test
{
juce::AudioBuffer<float> RoutingSignals::voice (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / rate;
        // The period is 13230 samples (0.3 s at 44.1 kHz), and the burst is on for its last 4410
        // samples (0.1 s).
        const bool burst = (i % 13230) >= 8820;
        const double s = 0.12 * std::sin (juce::MathConstants<double>::twoPi * 150.0 * t) +
                         0.12 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t) +
                         0.05 * std::sin (juce::MathConstants<double>::twoPi * 13000.0 * t) +
                         (burst ? 0.2 * std::sin (juce::MathConstants<double>::twoPi * 7500.0 * t) : 0.0);
        buffer.setSample (0, i, (float) s);
        buffer.setSample (1, i, (float) (0.9 * s));
    }
    return buffer;
}

juce::AudioBuffer<float> RoutingSignals::click (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    buffer.setSample (0, 1000, 0.5f);
    buffer.setSample (1, 1000, 0.5f);
    return buffer;
}

double RoutingSignals::toneDb (const juce::AudioBuffer<float>& buffer, double hz, int start, int end)
{
    double sine = 0.0, cosine = 0.0;
    for (int n = start; n < end; ++n)
    {
        // Correlating with a sine and a cosine at hz catches the tone whatever its phase.
        const double phase = juce::MathConstants<double>::twoPi * hz * n / rate;
        sine += buffer.getSample (0, n) * std::sin (phase);
        cosine += buffer.getSample (0, n) * std::cos (phase);
    }
    // A unit-amplitude sine over whole cycles sums to N/2, so 2 * (N/2) / N gives 1, or 0 dB.
    return juce::Decibels::gainToDecibels (2.0 * std::sqrt (sine * sine + cosine * cosine) / (end - start), -300.0);
}

double RoutingSignals::rmsDb (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    double sum = 0.0;
    for (int n = start; n < end; ++n)
        sum += (double) buffer.getSample (0, n) * buffer.getSample (0, n);
    // The tiny offset keeps log10 finite on silence, giving about -300 dB.
    return 10.0 * std::log10 (sum / (end - start) + 1.0e-30);
}

double RoutingSignals::decaySeconds (const juce::AudioBuffer<float>& buffer, int start)
{
    // The extra trailing zero lets the backward sum read one entry past the last sample.
    std::vector<double> remaining ((size_t) (buffer.getNumSamples() - start) + 1, 0.0);
    for (int n = buffer.getNumSamples() - 1; n >= start; --n)
        remaining[(size_t) (n - start)] =
            remaining[(size_t) (n - start) + 1] + (double) buffer.getSample (0, n) * buffer.getSample (0, n);

    // Least-squares line through the energy curve in dB where it lies between -5 and -25 dB.
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, count = 0.0;
    for (size_t i = 0; i + 1 < remaining.size(); ++i)
    {
        // Each entry is normalised to the total energy, so the curve starts at 0 dB and falls.
        const double db = 10.0 * std::log10 (remaining[i] / remaining[0] + 1.0e-30);
        if (db > -5.0 || db < -25.0)
            continue;
        const double t = (double) i / rate;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        count += 1.0;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    // A fitted slope of -120 dB/s gives 60 / 120 = 0.5 s.
    return -60.0 / slope;
}
} // namespace tessaro::test
