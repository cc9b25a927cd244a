#include "dsp/filters/GlidingBiquad.h"

#include "dsp/BlockSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace
{
using QEL::GlidingBiquad;
using Design = juce::dsp::IIR::ArrayCoefficients<float>;
} // namespace

// Standing still, the section is JUCE's filter sample for sample, whatever the design, so a band at rest
// sounds exactly as a plain biquad does.
TEST (GlidingBiquad, StandingStillItIsJucesFilterBitForBit)
{
    const std::array<float, 6> designs[] = { Design::makeLowShelf (44100.0, 100.0f, 0.707f, 2.5f),
                                             Design::makeHighPass (48000.0, 20.0f, 10.0f),
                                             Design::makeLowPass (22050.0, 10800.0f, 0.1f) };
    const auto input = blocksignals::noise (4096);

    for (const auto& design : designs)
    {
        juce::dsp::IIR::Filter<float> reference (new juce::dsp::IIR::Coefficients<float> (design));
        GlidingBiquad section;
        section.setCoefficients (GlidingBiquad::normalise (design));

        for (size_t i = 0; i < input.size(); ++i)
        {
            const float x = input[i];
            const float y = i % 7 == 0 ? section.processStillRemembering (0, x) : section.processStill (0, x);
            ASSERT_EQ (y, reference.processSample (x)) << i;
        }
    }
}

namespace
{
/** What the section must give at sample n, from its coefficients in use and its own outputs so far, in
    double: y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]. */
struct DirectFormOne
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    /** The expected output and the size of its terms, for a tolerance that scales with them. */
    std::pair<double, double> expect (const GlidingBiquad::Coefficients& c, float x) const
    {
        const double terms[] = { c[0] * (double) x, c[1] * x1, c[2] * x2, -c[3] * y1, -c[4] * y2 };
        double sum = 0.0, size = 0.0;
        for (const double t : terms)
        {
            sum += t;
            size += std::abs (t);
        }
        return { sum, size };
    }

    /** Moves on by one sample with what the section really gave. */
    void push (float x, float y)
    {
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
};
} // namespace

// A glide lands exactly on its target, and every sample around it continues the signal's own history:
// the moving form starts from the still form's last two samples, and the still form after it from the
// moving form's. A hand-over that rebuilt its state from any other history would step here, however
// quickly the step then fades.
//
//   n      ... 1022 1023 | 1024 ... 1464 | 1465 1466 ...
//   form   still        | moving        | still
//   coeffs from         | from -> to    | to
//   y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2], with the coefficients in use at n
//   and y[n-1], y[n-2] the section's own outputs, whichever form gave them.
TEST (GlidingBiquad, AGlideHandsOverSampleBySampleInBothDirections)
{
    const auto from = GlidingBiquad::normalise (Design::makePeakFilter (44100.0, 200.0f, 1.0f, 4.0f));
    const auto to = GlidingBiquad::normalise (Design::makePeakFilter (44100.0, 3000.0f, 4.0f, 0.25f));
    const auto input = blocksignals::noise (8192);
    constexpr size_t glideStart = 1024, glideSteps = 441, blockSize = 64;

    GlidingBiquad moved;
    moved.setCoefficients (from);
    DirectFormOne expected;

    for (size_t i = 0; i < input.size(); ++i)
    {
        const float x = input[i];
        const bool gliding = i >= glideStart && i < glideStart + glideSteps;
        if (i == glideStart)
            moved.glideTo (to, (int) glideSteps);

        // As a band runs it: a still block remembers only its last two samples; a glide runs in pieces of a
        // block, each followed by settle, which does nothing until the glide has arrived.
        float y = 0.0f;
        if (gliding)
        {
            moved.advance();
            y = moved.processMoving (0, x);
            if ((i + 1) % blockSize == 0 || i + 1 == glideStart + glideSteps)
                moved.settle();
        }
        else
        {
            y = i % blockSize >= blockSize - 2 ? moved.processStillRemembering (0, x) : moved.processStill (0, x);
        }

        const auto [value, size] = expected.expect (moved.getCoefficients(), x);
        ASSERT_NEAR (y, value, 1.0e-6 * (1.0 + size)) << "sample " << i << (gliding ? ", moving" : ", still");
        expected.push (x, y);
    }
    EXPECT_FALSE (moved.isGliding());
    EXPECT_EQ (moved.getCoefficients(), to);
}

// Once the glide's history has faded, the section is a plain still section of the target, bit for bit
// or nearly: nothing of the glide lingers.
TEST (GlidingBiquad, AfterAGlideItSoundsAsTheTargetAlone)
{
    const auto from = GlidingBiquad::normalise (Design::makePeakFilter (44100.0, 200.0f, 1.0f, 4.0f));
    const auto to = GlidingBiquad::normalise (Design::makePeakFilter (44100.0, 3000.0f, 4.0f, 0.25f));
    const auto input = blocksignals::noise (44100);

    GlidingBiquad moved, still;
    moved.setCoefficients (from);
    still.setCoefficients (to);

    size_t i = 0;
    for (; i < 1000; ++i)
        moved.processStillRemembering (0, input[i]);

    moved.glideTo (to, 441);
    for (int step = 0; step < 441; ++step, ++i)
    {
        moved.advance();
        moved.processMoving (0, input[i]);
    }
    moved.settle();

    for (; i < input.size(); ++i)
    {
        const float y = moved.processStill (0, input[i]);
        const float reference = still.processStill (0, input[i]);
        if (i > 22050)
        {
            ASSERT_NEAR (y, reference, 1.0e-6f) << i;
        }
    }
}
