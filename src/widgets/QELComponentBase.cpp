/*
 * Passes a new scale down the tree; a child already at it, or not a QELComponentBase, stops the
 * descent there.
 */
#include "widgets/QELComponentBase.h"

namespace juce
{
void QELComponentBase::internalSetPluginSize (float newScale)
{
    for (auto* child : getChildren())
        if (auto* scalable = dynamic_cast<QELComponentBase*> (child);
            scalable != nullptr && scalable->scale != newScale)
        {
            scalable->scale = newScale;
            scalable->internalSetPluginSize (newScale);
        }
}
} // namespace juce
