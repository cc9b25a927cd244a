#pragma once

namespace tessaro::test
{
/** The figures of the routing table that need the product's own blocks, run in-process on the signal that
    reaches them in the chain (the Compress and Enhance modules at their defaults in front). Only the
    figures program links the product; the plug-in tests ask it for these (RoutingFigures). */
struct InProcessFigures
{
    /** Compression 50 against 0: the product's Compress module in-process. */
    static double compressionMovesToneBy (double hz, int latency);
    /** De-Ess 100: the product's de-esser block at amount 1 behind the default Compress and Enhance. */
    static double deEssMovesToneBy (double hz, int latency);
    /** De-Noise 100: the product's gate block at -10 dB behind the default Compress and Enhance. */
    static double deNoiseMovesToneBy (double hz, int latency);
    /** Air 100: the product's Enhance module in-process behind the default Compress. */
    static double airMovesToneBy (double hz, int latency);
    /** Drive 100 with Vintage Tape against Drive 0: 0.1 atan (10 x) against atan (x). */
    static double driveMovesToneBy (double hz, int latency);
    /** Gain Mix 25 against 100 at Drive 100 with Vintage Tape: 0.75 x + 0.25 (0.1 atan (10 x)) against
        0.1 atan (10 x). */
    static double quarterMixMovesToneBy (double hz, int latency);

    /** The decay time (as RoutingSignals::decaySeconds measures it) of a click through the product's reverb
        holder running the Bright Room at a Reverb Time, in-process in 512-sample blocks over numSamples
        samples. */
    static double roomDecaySeconds (double percent, int numSamples);
};
} // namespace tessaro::test
