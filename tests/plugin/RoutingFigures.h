#pragma once

namespace tessaro::test
{
/** The figures a control must move the routing table's signals (RoutingSignals) by, computed apart from the
    bundle: from the controls' formulas, or by running the product's own blocks on the signal that reaches
    them in the chain. The plug-in tests host the bundle with a JUCE of their own and must not link the
    product, so there the product-running figures ask the figures program (RoutingFigures.cpp; a figure it
    cannot get fails the test), which defines them in-process (inprocess/RoutingFiguresInProcess.cpp). */
struct RoutingFigures
{
    // The tone moves at hz below are measured where the bundle measures them: on the second half of its
    // one-second render, whose output lags the input by `latency` samples.

    /** Compression 50 against 0: the product's Compress module. */
    static double compressionMovesToneBy (double hz, int latency);
    /** De-Ess 100: the product's de-esser block at amount 1 behind the default Compress and Enhance. */
    static double deEssMovesToneBy (double hz, int latency);
    /** De-Noise 100: the product's gate block at -10 dB behind the default Compress and Enhance. */
    static double deNoiseMovesToneBy (double hz, int latency);
    /** Air 100: the product's Enhance module behind the default Compress. */
    static double airMovesToneBy (double hz, int latency);
    /** Drive 100 with Vintage Tape against Drive 0: 0.1 atan (10 x) against atan (x). */
    static double driveMovesToneBy (double hz, int latency);
    /** Gain Mix 25 against 100 at Drive 100 with Vintage Tape: 0.75 x + 0.25 (0.1 atan (10 x)) against
        0.1 atan (10 x). */
    static double quarterMixMovesToneBy (double hz, int latency);

    /** The decay time (as RoutingSignals::decaySeconds measures it) of a click through the product's reverb
        holder running the Bright Room at a Reverb Time, in 512-sample blocks over numSamples samples. */
    static double roomDecaySeconds (double percent, int numSamples);

    /** The Multiply module's wet level for an Amount: 2 (10^(percent / 100) - 1) / 9. */
    static double multiplyWetLevel (double percent);
};
} // namespace tessaro::test
