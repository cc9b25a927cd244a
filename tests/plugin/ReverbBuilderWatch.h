#pragma once

namespace tessaro::test
{
/** Waits, with the suite's deadline, until the loaded bundle's reverb builder thread (named "ReverbBuilder") sleeps:
    it has built, parked and freed everything asked of it before the call. A request made on this thread (a reverb
    type handed to a block processed here) has woken it before the call, so it cannot be found asleep before it has
    served that request. True at once when no builder thread runs; false when the deadline passed first. Linux (reads
    the process's thread list); elsewhere true at once. */
bool waitForReverbBuilder();
} // namespace tessaro::test
