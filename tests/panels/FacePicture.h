#pragma once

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

/** True when two colours differ by at most `tolerance` in each of red, green and blue. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance &&
           std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance &&
           std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

/** How many pixels of an area pass a test of their colour in picture a and in picture b. */
template <typename Test>
int countPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, Test test)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test (pa.getPixelColour (x, y), pb.getPixelColour (x, y)) ? 1 : 0;
    return count;
}

/** How many pixels of an area differ between two pictures by more than `tolerance` in red, green or blue. */
inline int pixelsDiffering (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance)
{
    return countPixels (a, b, area, [tolerance] (juce::Colour x, juce::Colour y) { return ! near (x, y, tolerance); });
}

/** How many pixels of an area are within `tolerance` of a colour in each of red, green and blue. */
inline int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    return countPixels (image, image, area, [&] (juce::Colour x, juce::Colour) { return near (x, colour, tolerance); });
}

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
