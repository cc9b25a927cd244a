/*
 * Shows one picture, decoded or encoded, stretched over the component's bounds. setPicture records
 * which kind of picture it is and whether it is opaque. paint then hands the picture to
 * ScaledFrames::draw as a single frame, and scaled keeps the shared set between repaints.
 */
#include "panels/ScaledImageComponent.h"

#include "panels/PngFrameDecoder.h"

namespace tessaro::gui
{
ScaledImageComponent::ScaledImageComponent() = default;
ScaledImageComponent::~ScaledImageComponent() = default;

void ScaledImageComponent::setPicture (const juce::Image& picture)
{
    // An empty encoded pointer is what sends paint down the decoded branch. Dropping scaled makes
    // the next paint fetch a set for the new picture.
    embedded = {};
    embeddedSize = {};
    scaled.reset();
    setImage (picture);
    setOpaque (isFullyOpaque (picture));
}

void ScaledImageComponent::setPicture (const ScaledFrames::Picture& picture)
{
    const PngFrameDecoder decoder (picture.encoded, picture.encodedSize);
    embedded = picture;
    embeddedSize = decoder.getPictureSize();
    scaled.reset();
    // The base image is emptied, so only the encoded picture is held, and it is read only when it
    // is drawn.
    setImage ({});
    setOpaque (decoder.isOpaque());
    repaint();
}

bool ScaledImageComponent::isFullyOpaque (const juce::Image& picture)
{
    if (! picture.isValid())
        return false;
    if (! picture.hasAlphaChannel())
        return true;
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0xff)
                return false;
    return true;
}

void ScaledImageComponent::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    if (embedded.encoded != nullptr)
        ScaledFrames::draw (g, scaled, embedded, embeddedSize, 1, false, 0, getLocalBounds());
    else
        ScaledFrames::draw (g, scaled, getImage(), 1, false, 0, getLocalBounds());
}
} // namespace tessaro::gui
