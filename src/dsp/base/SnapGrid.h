#pragma once

#include <algorithm>

namespace QEL
{
/** When a filter sets its tiny states to zero: after every block (every = 0), or only every `every` samples
    counted from its reset, so the states snap at the same samples wherever the blocks end. A processor whose
    control steps must fall on fixed samples counts them on it the same way. */
struct SnapGrid
{
    /** Samples between snaps; 0 snaps at the end of every block. */
    int every = 0;
    /** Samples run since the last snap. */
    int position = 0;

    /** The samples of the next piece to run, at most numSamples: up to the next snap. */
    int piece (int numSamples) const noexcept
    {
        return every > 0 ? std::min (numSamples, every - position) : numSamples;
    }

    /** Counts a piece that ran; true when the states snap after it. */
    bool passed (int numSamples) noexcept
    {
        if (every <= 0)
            return true;
        position += numSamples;
        if (position < every)
            return false;
        position = 0;
        return true;
    }

    /** Counts samples that ran on past any number of snaps without snapping (a block whose states need none, or
        that did not run): the grid stays where it falls from its reset. */
    void skip (int numSamples) noexcept
    {
        if (every > 0)
            position = (position + numSamples) % every;
    }

    /** Back to the start of the grid. */
    void reset() noexcept { position = 0; }
};
} // namespace QEL
