#pragma once

#include "core/PlatformPaths.h"

#include "TempFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace test_support
{
/** Points HOME and the XDG config and data folders into a folder while it lives, so that even a path the code
    under test builds from "~" stays there; restores them after. */
class ScopedHomeFolder
{
public:
    explicit ScopedHomeFolder (const juce::File& home)
    {
        point ("HOME", home);
        point ("XDG_CONFIG_HOME", home.getChildFile (".config"));
        point ("XDG_DATA_HOME", home.getChildFile (".local/share"));
    }

    ~ScopedHomeFolder()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->value.has_value())
                ::setenv (it->name.c_str(), it->value->c_str(), 1);
            else
                ::unsetenv (it->name.c_str());
        }
    }

    ScopedHomeFolder (const ScopedHomeFolder&) = delete;
    ScopedHomeFolder& operator= (const ScopedHomeFolder&) = delete;

private:
    struct SavedVariable
    {
        std::string name;
        std::optional<std::string> value;
    };

    void point (const char* name, const juce::File& target)
    {
        const char* previous = std::getenv (name);
        saved.push_back ({ name, previous != nullptr ? std::optional<std::string> (previous) : std::nullopt });
        ::setenv (name, target.getFullPathName().toRawUTF8(), 1);
    }

    std::vector<SavedVariable> saved;
};

/** A temp folder that every preset and per-user path, and the home folder, point into while it lives. */
struct Sandbox
{
    TempFolder temp;
    juce::File folder { temp.folder };
    QEL::PlatformPaths::ScopedBaseOverride paths { folder };
    ScopedHomeFolder home { folder.getChildFile ("home") };
};
} // namespace test_support
