#pragma once

#include "dsp/base/DspConstants.h"
#include "dsp/base/QELProcessorBase.h"

namespace QEL
{
/** A double-precision second-order section in one of four realisations.

    The coefficient set is a0, a1, a2 (feed-forward), b1, b2 (feedback, subtracted), then the wet and dry
    factors c0 and d0, which the kernel carries for its owner but does not apply. */
class CustomBiquad : public juce::QELProcessorBase
{
public:
    /** Index of each value in coeffs. */
    enum Coefficient
    {
        a0,
        a1,
        a2,
        b1,
        b2,
        c0,
        d0,
        numCoefficients
    };

    /** Index of each value in state. */
    enum StateValue
    {
        x1,
        x2,
        y1,
        y2,
        numStateValues
    };

    /** The realisations structure can name. */
    enum Structure
    {
        directForm = 0,
        canonicalForm = 1,
        transposedDirectForm = 2,
        transposedCanonicalForm = 3
    };

    CustomBiquad() = default;
    /** Nothing beyond the base. */
    ~CustomBiquad() override = default;

    /** Clears the dry path and the four state values. */
    void reset() override;

    /** Runs one sample through the current structure; an unknown structure passes it through. */
    double processAudioSample (double x) noexcept;

    double coeffs[numCoefficients] = {};
    double state[numStateValues] = {};
    int structure = directForm;
};

inline double CustomBiquad::processAudioSample (double x) noexcept
{
    const double* c = coeffs;
    double* s = state;

    switch (structure)
    {
        case directForm:
        {
            const double y = flushTiny (c[a0] * x + c[a1] * s[x1] + c[a2] * s[x2] - c[b1] * s[y1] - c[b2] * s[y2]);
            s[x2] = s[x1];
            s[x1] = x;
            s[y2] = s[y1];
            s[y1] = y;
            return y;
        }
        case canonicalForm:
        {
            const double w = x - c[b1] * s[x1] - c[b2] * s[x2];
            const double y = flushTiny (c[a0] * w + c[a1] * s[x1] + c[a2] * s[x2]);
            s[x2] = s[x1];
            s[x1] = w;
            return y;
        }
        case transposedDirectForm:
        {
            const double w = x + s[y1];
            const double y = c[a0] * w + s[x1];
            s[y1] = s[y2] - c[b1] * w;
            s[y2] = -c[b2] * w;
            s[x1] = c[a1] * w + s[x2];
            s[x2] = c[a2] * w;
            return flushTiny (y);
        }
        case transposedCanonicalForm:
        {
            const double y = flushTiny (c[a0] * x + s[x1]);
            s[x1] = c[a1] * x - c[b1] * y + s[x2];
            s[x2] = c[a2] * x - c[b2] * y;
            return y;
        }
        default: return x;
    }
}
} // namespace QEL
