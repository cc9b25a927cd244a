/*
 * Headless helpers for component tests: painting a component into a software image at a scale,
 * saving an image as a PNG beside the test executable, comparing colours channel by channel within
 * a tolerance, building mouse events and clicks sent straight to a component, flattening a popup
 * menu's top-level items, and pumping the message loop until a condition holds.
 */
#include "editor/GuiTestSupport.h"

namespace gui_test
{
juce::Image paint (juce::Component& component, float scale)
{
    const auto w = juce::roundToInt ((float) component.getWidth() * scale);
    const auto h = juce::roundToInt ((float) component.getHeight() * scale);
    // Each side is at least 1 pixel, so a tiny component still gives a valid image: a width of 3
    // at scale 0.1 rounds to 0 and becomes 1. The image is cleared to transparent and uses the
    // software type so its pixels can be read back.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Scales the component's own coordinates up to the image size computed above.
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

juce::File writeArtifact (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile ("test-artifacts");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // The old file is deleted first because a FileOutputStream on an existing file writes after
    // its current contents.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

bool closeTo (juce::Colour a, juce::Colour b, int tolerance)
{
    // Channels are compared as ints, so a difference cannot wrap around; 250 against 253 differs
    // by 3, which fails the default tolerance of 2.
    const auto near = [tolerance] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) <= tolerance; };
    return near (a.getRed(), b.getRed()) && near (a.getGreen(), b.getGreen()) && near (a.getBlue(), b.getBlue()) &&
           near (a.getAlpha(), b.getAlpha());
}

juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                             int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The event and originator are both the component, and the mouse-down position and time equal
    // the current ones, so the event looks like a press that has not moved.
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             clicks,
             false };
}

void click (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers, int clicks)
{
    // Only the down event carries the left-button flag, because the button is no longer held at
    // release.
    const auto down =
        mouseEvent (component, position, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier), clicks);
    const auto up = mouseEvent (component, position, modifiers, clicks);
    component.mouseDown (down);
    component.mouseUp (up);
}

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    // Without the recursive flag the iterator stays at the top level and does not descend into
    // submenus.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // hasAction records only whether a callback is attached, not what it does.
        entries.push_back ({ item.text, item.itemID, item.isSectionHeader, item.isSeparator, item.isEnabled,
                             item.isTicked, item.colour, item.action != nullptr });
    }
    return entries;
}

::testing::AssertionResult pumpUntil (const std::function<bool()>& done, int deadlineMs)
{
    // Passes a fixed description, which appears in the failure message when the deadline passes.
    return test_support::waitUntil (done, "the awaited state", deadlineMs);
}
} // namespace gui_test
