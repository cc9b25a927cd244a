#include "render/EditorSnapshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    picture = settledPicture (*editor, deadlineMs);

    editor->removeFromDesktop();
    plugin.editorBeingDeleted (editor.get());
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    return picture.isValid() ? juce::Result::ok()
                             : juce::Result::fail ("The editor's window showed no settled picture within " +
                                                   juce::String (deadlineMs / 1000) + " s");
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
