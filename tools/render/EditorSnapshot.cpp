#include "render/EditorSnapshot.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <memory>

namespace tessaro::render
{
namespace
{
    /** Message loop run between two pictures of the window. */
    constexpr int turnMs = 100;

    // Without a window manager some atoms JUCE sets do not exist; Xlib's default handler would
    // end the process on the first BadAtom.
    int ignoreXErrors (Display*, XErrorEvent*)
    {
        return 0;
    }

    // Reads a window's pixels, with those of the windows inside it, from the X server.
    juce::Image grabWindow (::Window window, int width, int height)
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return {};

        XSync (display, False);
        auto* pixels = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
        juce::Image picture;
        if (pixels != nullptr)
        {
            picture = juce::Image (juce::Image::RGB, width, height, false);
            juce::Image::BitmapData out (picture, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const auto p = XGetPixel (pixels, x, y);
                    out.setPixelColour (x, y,
                                        juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                      (juce::uint8) (p & 0xff)));
                }
            XDestroyImage (pixels);
        }
        XCloseDisplay (display);
        return picture;
    }

    // True when the picture holds more than one colour: a window not yet painted is one flat colour.
    bool showsSomething (const juce::Image& picture)
    {
        if (! picture.isValid())
            return false;
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
        const auto first = pixels.getPixelColour (0, 0);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                if (pixels.getPixelColour (x, y) != first)
                    return true;
        return false;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
            return false;
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < pa.height; ++y)
            for (int x = 0; x < pa.width; ++x)
                if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                    return false;
        return true;
    }

    // Input regions (the Shape extension's version 1.1) are what lets the pointer pass through a window.
    bool hasInputShapes (Display* display)
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        return XShapeQueryExtension (display, &eventBase, &errorBase) && XShapeQueryVersion (display, &major, &minor) &&
               (major > 1 || minor >= 1);
    }

    bool isUnmapped (Display* display, ::Window window)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsUnmapped;
    }

    // Sets the window's input region to nothing; true when the server holds it so.
    bool emptyInputRegion (Display* display, ::Window window)
    {
        XShapeCombineRectangles (display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        int rectangles = -1, ordering = 0;
        if (auto* region = XShapeGetRectangles (display, window, ShapeInput, &rectangles, &ordering))
            XFree (region);
        return rectangles == 0;
    }

    // Gives the editor's top-level window, not yet shown, an empty input region: the X server then finds neither it
    // nor any window inside it (the plug-in's own, embedded) under the pointer, wherever the pointer rests. No
    // window of the plug-in ever hears the pointer enter, so nothing on the face is hovered and the picture shows
    // the face at rest, with neither the pointer moved nor a setting changed. A panel the pointer has entered
    // may go on playing after it left, so the region is in place before the window first maps.
    juce::Result letPointerPassThrough (juce::Component& editor)
    {
        auto* peer = editor.getPeer();
        if (peer == nullptr)
            return juce::Result::fail ("The editor got no window on the display");
        const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

        // JUCE made the window on its own connection to the X server; a round trip on that connection (asking it
        // where the pointer is) makes sure the server has the window before the connection below shapes it.
        juce::Desktop::getMousePosition();

        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return juce::Result::fail ("Cannot reach the display");
        const bool inputShapes = hasInputShapes (display);
        const bool unmapped = isUnmapped (display, window);
        const bool passesThrough = inputShapes && unmapped && emptyInputRegion (display, window);
        XCloseDisplay (display);

        if (! inputShapes)
            return juce::Result::fail ("The X server cannot let the pointer pass through the editor's window");
        if (! unmapped)
            return juce::Result::fail ("The editor's window was missing or shown before the pointer could pass "
                                       "through it");
        return passesThrough ? juce::Result::ok()
                             : juce::Result::fail ("Could not let the pointer pass through the editor's window");
    }

    // A loaded machine maps and paints the window late: the picture is the first that shows something and is
    // still the same after another turn of the message loop, however long that takes; none when the deadline
    // passes first.
    juce::Image settledPicture (juce::Component& editor, int deadlineMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (deadlineMs);
        juce::Image previous;
        while (std::chrono::steady_clock::now() < deadline)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (turnMs);
            auto* peer = editor.getPeer();
            if (peer == nullptr)
                continue;
            auto grabbed = grabWindow ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), editor.getWidth(),
                                       editor.getHeight());
            if (showsSomething (grabbed) && samePixels (grabbed, previous))
                return grabbed;
            previous = grabbed;
        }
        return {};
    }
} // namespace

juce::Result EditorSnapshot::capture (juce::AudioPluginInstance& plugin, juce::Image& picture, int deadlineMs)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return juce::Result::fail ("No display to open the editor on (run under xvfb-run)");

    XSetErrorHandler (ignoreXErrors);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return juce::Result::fail (plugin.getName() + " has no editor");

    editor->setTopLeftPosition (0, 0);
    // The window is made hidden and shown only once the pointer passes through it.
    editor->setVisible (false);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    auto result = letPointerPassThrough (*editor);
    if (result.wasOk())
    {
        editor->setVisible (true);
        picture = settledPicture (*editor, deadlineMs);
        if (! picture.isValid())
            result = juce::Result::fail ("The editor's window showed no settled picture within " +
                                         juce::String (deadlineMs / 1000) + " s");
    }

    editor->removeFromDesktop();
    plugin.editorBeingDeleted (editor.get());
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return result;
}

juce::Result EditorSnapshot::writePng (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    juce::Image picture;
    if (const auto captured = capture (plugin, picture); captured.failed())
        return captured;

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (picture, out))
        return juce::Result::fail ("Could not write " + file.getFullPathName());
    return juce::Result::ok();
}
} // namespace tessaro::render
