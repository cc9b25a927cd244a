/*
 * Resets a second-order section by resetting the base and then setting its four state values to
 * zero.
 */
#include "dsp/filters/CustomBiquad.h"

#include "dsp/base/DspConstants.h"

#include <algorithm>

namespace QEL
{
void CustomBiquad::reset()
{
    QELProcessorBase::reset();
    std::fill (std::begin (state), std::end (state), 0.0);
}

} // namespace QEL
