#include "plugin/ScopedHome.h"

#include "TempFolder.h"

#include <cstdlib>

namespace tessaro::test
{
namespace
{
    const juce::String brand = "Orvane", product = "Orvane Tessaro";
} // namespace

ScopedHome::ScopedHome() : home (test_support::createUniqueTempFolder ("tessaro-vst3-home"))
{
    point ("HOME", home);
    point ("XDG_CONFIG_HOME", home.getChildFile (".config"));
    point ("XDG_DATA_HOME", home.getChildFile (".local/share"));
}

ScopedHome::~ScopedHome()
{
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    {
        if (it->value.has_value())
            ::setenv (it->name.c_str(), it->value->c_str(), 1);
        else
            ::unsetenv (it->name.c_str());
    }

    home.deleteRecursively();
}

void ScopedHome::point (const char* name, const juce::File& target)
{
    const char* previous = std::getenv (name);
    saved.push_back ({ name, previous != nullptr ? std::optional<std::string> (previous) : std::nullopt });
    ::setenv (name, target.getFullPathName().toRawUTF8(), 1);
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
