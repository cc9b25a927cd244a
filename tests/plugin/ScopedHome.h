#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace tessaro::test
{
/** While alive, HOME and the XDG folders point into a fresh temporary folder, so every preset and
    user path the plug-in resolves lands there; the old values come back on destruction. */
class ScopedHome
{
public:
    ScopedHome();
    ~ScopedHome();

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

    /** The temporary home folder. */
    const juce::File& folder() const noexcept { return home; }

    /** The plug-in's preset root below this home. */
    juce::File presetRoot() const;

    /** The plug-in's per-user folder below this home. */
    juce::File userFolder() const;

private:
    struct SavedVariable
    {
        std::string name;
        std::optional<std::string> value;
    };

    juce::File home;
    std::vector<SavedVariable> saved;

    void point (const char* name, const juce::File& target);
};
} // namespace tessaro::test
