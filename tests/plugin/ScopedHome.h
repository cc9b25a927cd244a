#pragma once

#include "ScopedHomeFolder.h"

#include <juce_core/juce_core.h>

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
    juce::File home;
    test_support::ScopedHomeFolder pointed;
};
} // namespace tessaro::test
