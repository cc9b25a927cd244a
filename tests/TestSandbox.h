#pragma once

#include "core/PlatformPaths.h"

#include "ScopedHomeFolder.h"
#include "TempFolder.h"

#include <juce_core/juce_core.h>

namespace test_support
{
/** A temp folder that every preset and per-user path, and the home folder, point into while it lives. */
struct Sandbox
{
    TempFolder temp;
    juce::File folder { temp.folder };
    QEL::PlatformPaths::ScopedBaseOverride paths { folder };
    ScopedHomeFolder home { folder.getChildFile ("home") };
};
} // namespace test_support
