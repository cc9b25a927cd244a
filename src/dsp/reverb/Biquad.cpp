#include "dsp/reverb/Biquad.h"

#include <algorithm>
#include <cmath>

namespace AudioLib
{
Biquad::Biquad (int type, double samplerate) noexcept : Samplerate (samplerate), Type (type) {}

void Biquad::Update() noexcept
{
    constexpr double twoPi = 6.283185307179586;
    // Kept below the Nyquist frequency: a design above it is unstable (20 kHz at a 22.05 kHz rate, say).
    const double w0 = twoPi * std::min (Frequency, 0.49 * Samplerate) / Samplerate;
    const double c = std::cos (w0);
    const double s = std::sin (w0);
    // Gain is used as the linear factor A exactly as given, without conversion; sqrt(A) and 1 / A
    // need it to be positive.
    const double A = Gain;
    const double sqrtA = std::sqrt (A);

    const bool shelf = Type == LowShelf || Type == HighShelf;
    // With Slope 1, the root term is sqrt(2), so alpha = s / sqrt(2): the same as the non-shelf
    // formula with Q = 1/sqrt(2).
    const double alpha = shelf ? (s / 2.0) * std::sqrt ((A + 1.0 / A) * (1.0 / Slope - 1.0) + 2.0) : s / (2.0 * Q);

    double nb0 = 1.0, nb1 = 0.0, nb2 = 0.0;
    // This denominator serves the low-pass, high-pass, band-pass and notch types. A Type matching
    // no case keeps the numerator 1, 0, 0, so it only scales the signal by 1 / (1 + alpha).
    double na0 = 1.0 + alpha, na1 = -2.0 * c, na2 = 1.0 - alpha;

    switch (Type)
    {
        case LowPass:
            nb0 = nb2 = (1.0 - c) / 2.0;
            nb1 = 1.0 - c;
            break;
        case HighPass:
            nb0 = nb2 = (1.0 + c) / 2.0;
            nb1 = -(1.0 + c);
            break;
        case BandPass:
            nb0 = alpha;
            nb1 = 0.0;
            nb2 = -alpha;
            break;
        case Notch:
            nb0 = nb2 = 1.0;
            nb1 = -2.0 * c;
            break;
        case Peak:
            nb0 = 1.0 + alpha * A;
            nb1 = -2.0 * c;
            nb2 = 1.0 - alpha * A;
            na0 = 1.0 + alpha / A;
            na1 = -2.0 * c;
            na2 = 1.0 - alpha / A;
            break;
        case LowShelf:
            nb0 = A * ((A + 1.0) - (A - 1.0) * c + 2.0 * sqrtA * alpha);
            nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
            nb2 = A * ((A + 1.0) - (A - 1.0) * c - 2.0 * sqrtA * alpha);
            na0 = (A + 1.0) + (A - 1.0) * c + 2.0 * sqrtA * alpha;
            na1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
            na2 = (A + 1.0) + (A - 1.0) * c - 2.0 * sqrtA * alpha;
            break;
        case HighShelf:
            nb0 = A * ((A + 1.0) + (A - 1.0) * c + 2.0 * sqrtA * alpha);
            nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
            nb2 = A * ((A + 1.0) + (A - 1.0) * c - 2.0 * sqrtA * alpha);
            na0 = (A + 1.0) - (A - 1.0) * c + 2.0 * sqrtA * alpha;
            na1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
            na2 = (A + 1.0) - (A - 1.0) * c - 2.0 * sqrtA * alpha;
            break;
        default: break;
    }

    // After division the recursion's leading denominator coefficient is 1. a0 keeps the
    // unnormalised value and is not used by the recursion.
    a0 = na0;
    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
}

namespace
{
    // A biquad's coefficients and state in locals over a block: the same recursion as sample by sample.
    struct BiquadRun
    {
        explicit BiquadRun (const Biquad& f) noexcept
            : b0 (f.b0), b1 (f.b1), b2 (f.b2), a1 (f.a1), a2 (f.a2), s1 (f.x1), s2 (f.x2), r1 (f.y1), r2 (f.y2)
        {
        }

        [[gnu::always_inline]] double step (double x) noexcept
        {
            // s1 and s2 are the last two inputs and r1 and r2 the last two outputs. The shifts
            // below must follow the sum, which reads the old values.
            const double y = b0 * x + b1 * s1 + b2 * s2 - a1 * r1 - a2 * r2;
            s2 = s1;
            s1 = x;
            r2 = r1;
            r1 = y;
            return y;
        }

        void storeTo (Biquad& f) const noexcept
        {
            f.x1 = s1;
            f.x2 = s2;
            f.y1 = r1;
            f.y2 = r2;
            // Output ends up holding the block's last output sample.
            f.Output = r1;
        }

        const double b0, b1, b2, a1, a2;
        double s1, s2, r1, r2;
    };
} // namespace

void Biquad::Process (const double* input, double* output, int n) noexcept
{
    // An empty or negative count leaves the state and Output untouched.
    if (n <= 0)
        return;

    BiquadRun f (*this);
    for (int i = 0; i < n; ++i)
        output[i] = f.step (input[i]);
    f.storeTo (*this);
}

void Biquad::ProcessPair (Biquad& first, const double* in0, double* out0, Biquad& second, const double* in1,
                          double* out1, int n) noexcept
{
    if (n <= 0)
        return;

    // Two independent recursions in one loop: their latencies overlap.
    BiquadRun f (first), g (second);
    for (int i = 0; i < n; ++i)
    {
        // Both samples are read before either output is written, so out0 may be the same array as
        // in1.
        const double x = in0[i], y = in1[i];
        out0[i] = f.step (x);
        out1[i] = g.step (y);
    }
    f.storeTo (first);
    g.storeTo (second);
}

void Biquad::ClearBuffers() noexcept
{
    // The coefficients are kept, so no Update is needed after clearing.
    x1 = x2 = y1 = y2 = 0.0;
    Output = 0.0;
}
} // namespace AudioLib
