#pragma once

#include "PixelCount.h"
#include "panels/MeterComponentBase.h"
#include "presets/view/PresetMenuComponent.h"
#include "widgets/InvisibleSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

/** What a picture of the face shows: where its controls are and how their pixels compare. */
namespace face_picture
{
/** A control of the face and where it lies in the root's coordinates. */
struct Control
{
    juce::String name;
    juce::Component* component = nullptr;
    juce::Rectangle<int> area;
};

/** True when the component and every parent below the root are visible (the root may be off screen). */
inline bool visibleWithin (const juce::Component& component, const juce::Component& root)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (c == &root)
            return true;
        if (! c->isVisible())
            return false;
    }
    return false;
}

/** The name a control goes by in failure messages: its own, else its type, with its position. */
inline juce::String describe (const juce::Component& component, juce::Rectangle<int> area)
{
    auto name = component.getName().isNotEmpty() ? component.getName() : juce::String (typeid (component).name());
    return name + " at " + area.toString();
}

/** The visible knobs and sliders (not the invisible drag surfaces), buttons, meters and preset bars inside
    root, in root's coordinates (through any scaling transform). */
inline std::vector<Control> controlsOf (juce::Component& root)
{
    std::vector<Control> controls;
    std::vector<juce::Component*> pending { &root };

    while (! pending.empty())
    {
        auto* c = pending.back();
        pending.pop_back();
        for (auto* child : c->getChildren())
            pending.push_back (child);

        const bool isControl =
            (dynamic_cast<juce::Slider*> (c) != nullptr && dynamic_cast<juce::InvisibleSlider*> (c) == nullptr) ||
            dynamic_cast<juce::Button*> (c) != nullptr || dynamic_cast<ap::gui::MeterComponentBase*> (c) != nullptr ||
            dynamic_cast<tessaro::gui::PresetMenuComponent*> (c) != nullptr;
        if (c == &root || ! isControl || c->getLocalBounds().isEmpty() || ! visibleWithin (*c, root))
            continue;

        const auto area = root.getLocalArea (c, c->getLocalBounds()).getIntersection (root.getLocalBounds());
        if (! area.isEmpty())
            controls.push_back ({ describe (*c, area), c, area });
    }
    return controls;
}

/** True when the list holds the component. */
inline bool includes (const std::vector<Control>& controls, const juce::Component& component)
{
    return std::any_of (controls.begin(), controls.end(), [&] (const Control& c) { return c.component == &component; });
}

using test_support::pixelsDiffering;
using test_support::pixelsNear;

/** Hides every control for as long as it lives, so a picture can show the face without them. */
struct ControlsHidden
{
    explicit ControlsHidden (const std::vector<Control>& controls)
    {
        for (const auto& c : controls)
        {
            hidden.push_back (c.component);
            c.component->setVisible (false);
        }
    }

    ~ControlsHidden()
    {
        for (auto* c : hidden)
            c->setVisible (true);
    }

    std::vector<juce::Component*> hidden;
};
} // namespace face_picture
