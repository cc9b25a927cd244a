// Prints one figure of the routing table, computed with the product's own blocks in this process:
//   tessaro_routing_figures <figure> <first> <second>
// where <figure> is compression, de-ess, de-noise, air, drive or quarter-mix (then <first> is the tone's
// frequency in Hz and <second> the bundle's latency in samples), or room-decay (then <first> is the Reverb
// Time in percent and <second> the render's length in samples). The plug-in tests, which load the bundle
// through JUCE's hosting, run this program rather than linking the product beside their own JUCE.
#include "plugin/RoutingFigures.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
using tessaro::test::RoutingFigures;

struct ToneFigure
{
    const char* name;
    double (*figure) (double hz, int latency);
};

const ToneFigure toneFigures[] = { { "compression", RoutingFigures::compressionMovesToneBy },
                                   { "de-ess", RoutingFigures::deEssMovesToneBy },
                                   { "de-noise", RoutingFigures::deNoiseMovesToneBy },
                                   { "air", RoutingFigures::airMovesToneBy },
                                   { "drive", RoutingFigures::driveMovesToneBy },
                                   { "quarter-mix", RoutingFigures::quarterMixMovesToneBy } };

bool compute (const char* name, double first, double second, double& result)
{
    if (std::strcmp (name, "room-decay") == 0)
    {
        result = RoutingFigures::roomDecaySeconds (first, (int) second);
        return true;
    }
    for (const auto& tone : toneFigures)
        if (std::strcmp (name, tone.name) == 0)
        {
            result = tone.figure (first, (int) second);
            return true;
        }
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <figure> <first> <second>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    double result = 0.0;
    if (! compute (argv[1], std::strtod (argv[2], nullptr), std::strtod (argv[3], nullptr), result))
    {
        std::fprintf (stderr, "unknown figure: %s\n", argv[1]);
        return 2;
    }

    // Seventeen significant digits give the same double back when read.
    std::printf ("%.17g\n", result);
    return 0;
}
