/*
 * Stands in for a desktop window. It keeps only its bounds and a focus flag, and all its drawing,
 * window and icon calls do nothing. This lets components go on the desktop and receive JUCE's
 * mouse, key and focus dispatch without a display. Tests drive it by calling its handle methods
 * and by setting focused.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace panel_test
{
/** A window that draws nothing, so that no display is needed; it has the keyboard focus while focused is set. */
struct StandInPeer : juce::ComponentPeer
{
    // Created with no style flags.
    explicit StandInPeer (juce::Component& c) : juce::ComponentPeer (c, 0) {}

    void repaint (const juce::Rectangle<int>&) override {}
    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    // Only stores the rectangle, which getBounds and the coordinate conversions use.
    void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    // With no frame, local and global coordinates differ only by the window's position.
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    // Tests local points against the window's own size, so negative coordinates such as (-100,
    // -100) fall outside.
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return focused; }
    void grabFocus() override {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }

    juce::Rectangle<int> bounds;
    // Starts true, so the window has the keyboard focus from the moment it is created.
    bool focused = true;
};
} // namespace panel_test
