/*
 * Each tone and decay figure runs the separately built figures program with the figure's name and
 * two numbers, then reads back the one number it prints. The Multiply wet level is computed in
 * place.
 */
#include "plugin/RoutingFigures.h"

#include "plugin/HelperProgram.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#ifndef TESSARO_ROUTING_FIGURES_PROGRAM
#error "TESSARO_ROUTING_FIGURES_PROGRAM must name the built figures program"
#endif

namespace tessaro::test
{
namespace
{
    /** Runs the figures program and reads the one number it prints; NaN (and a failed test) when it cannot. */
    double askFiguresProgram (const char* figure, double first, double second)
    {
        // 17 significant digits let each double survive its trip through text.
        const auto output = HelperProgram::run (
            { TESSARO_ROUTING_FIGURES_PROGRAM, figure, juce::String (first, 17), juce::String (second, 17) });
        // No output or blank output gives NaN, which fails any comparison.
        if (! output.has_value() || output->trim().isEmpty())
            return std::numeric_limits<double>::quiet_NaN();
        // strtod reads the leading number and gives 0 when the text does not start with one.
        return std::strtod (output->toRawUTF8(), nullptr);
    }
} // namespace

double RoutingFigures::compressionMovesToneBy (double hz, int latency)
{
    return askFiguresProgram ("compression", hz, latency);
}

double RoutingFigures::deEssMovesToneBy (double hz, int latency)
{
    return askFiguresProgram ("de-ess", hz, latency);
}

double RoutingFigures::deNoiseMovesToneBy (double hz, int latency)
{
    return askFiguresProgram ("de-noise", hz, latency);
}

double RoutingFigures::airMovesToneBy (double hz, int latency)
{
    return askFiguresProgram ("air", hz, latency);
}

double RoutingFigures::driveMovesToneBy (double hz, int latency)
{
    return askFiguresProgram ("drive", hz, latency);
}

double RoutingFigures::quarterMixMovesToneBy (double hz, int latency)
{
    return askFiguresProgram ("quarter-mix", hz, latency);
}

double RoutingFigures::roomDecaySeconds (double percent, int numSamples)
{
    return askFiguresProgram ("room-decay", percent, numSamples);
}

double RoutingFigures::multiplyWetLevel (double percent)
{
    // 50 % gives 2 (sqrt 10 - 1) / 9 = 0.4805, 100 % gives 2, and 0 % gives 0.
    return 2.0 * (std::pow (10.0, percent / 100.0) - 1.0) / 9.0;
}
} // namespace tessaro::test
