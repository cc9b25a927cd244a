#pragma once

#include "panels/ScaledFrames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessaro::gui
{
/** An ImageComponent whose picture is drawn stretched over its bounds from a copy made once at the
    drawn size and shared (ScaledFrames), so repainting any part of it copies pixels instead of
    resampling the picture. An embedded picture is read only when first drawn, straight at that
    size: the component never holds it whole. The placement is not used: the picture always fills
    the bounds. */
class ScaledImageComponent : public juce::ImageComponent
{
public:
    ScaledImageComponent();
    ~ScaledImageComponent() override;

    /** Shows a decoded picture, and marks the component opaque when every pixel of it is, so that
        nothing behind it is painted. */
    void setPicture (const juce::Image& picture);
    /** Shows an encoded picture (an embedded PNG), opaque under the same rule. */
    void setPicture (const ScaledFrames::Picture& picture);

    /** The picture over the whole bounds, at full opacity. */
    void paint (juce::Graphics& g) override;

    /** True when the picture is valid and none of its pixels lets anything through. */
    static bool isFullyOpaque (const juce::Image& picture);

    /** The pixel size of the picture shown. */
    juce::Rectangle<int> getPictureSize() const
    {
        return embedded.encoded != nullptr ? embeddedSize : getImage().getBounds();
    }

    /** The shared frame set last drawn from: for tests and benchmarks. */
    const ScaledFrames* getScaledFrames() const noexcept { return scaled.get(); }

private:
    ScaledFrames::Picture embedded;
    juce::Rectangle<int> embeddedSize;
    std::shared_ptr<ScaledFrames> scaled;
};
} // namespace tessaro::gui
