#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace juce
{
/** What the preset store needs of a processor: apply a preset file, hand out the
    content to save, name the root tag a preset of this product carries, and the lock
    both of them are used under. */
class PreseteableProcessor
{
public:
    virtual ~PreseteableProcessor() = default;

    /** Applies a preset file; with keepParameters only the preset is recorded. */
    virtual void setPluginStateFromPreset (File presetFile, bool keepParameters) = 0;

    /** The content to write into a preset file; owned by the caller, never null. */
    virtual std::unique_ptr<XmlElement> getPluginState() = 0;

    /** The root tag every preset of this product carries. */
    virtual String getProductId() = 0;

    /** The lock that guards the processor's state and its preset store between the host's threads and the
        message thread; the store holds it while it applies, saves or records a preset. */
    virtual CriticalSection& getStateLock() = 0;
};
} // namespace juce
