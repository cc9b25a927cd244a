/*
 * Makes a temporary home folder and deletes it on destruction, and resolves the plug-in's preset
 * and user folders below it under .local/share and .config, then brand, then product.
 */
#include "plugin/ScopedHome.h"

#include "TempFolder.h"

namespace tessaro::test
{
namespace
{
    const juce::String brand = "Orvane", product = "Orvane Tessaro";
} // namespace

// The home member is declared first, so the folder exists before pointed is built from it.
ScopedHome::ScopedHome() : home (test_support::createUniqueTempFolder ("tessaro-vst3-home")), pointed (home) {}

ScopedHome::~ScopedHome()
{
    home.deleteRecursively();
}

juce::File ScopedHome::presetRoot() const
{
    return home.getChildFile (".local/share").getChildFile (brand).getChildFile (product).getChildFile ("Presets");
}

juce::File ScopedHome::userFolder() const
{
    return home.getChildFile (".config").getChildFile (brand).getChildFile (product);
}
} // namespace tessaro::test
