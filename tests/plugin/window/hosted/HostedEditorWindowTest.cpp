// The bundle's editor in real windows, loaded through JUCE's VST3 hosting and shown as a host shows it.
#include "plugin/HelperProgram.h"
#include "plugin/Vst3TestSupport.h"
#include "plugin/window/GestureRecorder.h"
#include "plugin/window/RealWindowTest.h"
#include "render/EditorSnapshot.h"
#include "render/PluginHost.h"

#include "PixelCount.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#ifndef TESSARO_FACE_PICTURES_PROGRAM
#error "TESSARO_FACE_PICTURES_PROGRAM must name the built face pictures program"
#endif
#ifndef TESSARO_RENDER_PROGRAM
#error "TESSARO_RENDER_PROGRAM must name the built render tool"
#endif

namespace
{
using tessaro::test::GestureRecorder;
using tessaro::test::ScopedHome;
using tessaro::test::Vst3Bundle;
using test_support::deliverPostedCalls;
using test_support::waitUntil;

struct EditorWindowTest : tessaro::test::RealWindowTest
{
    ScopedHome home;

    void saveSize (int id)
    {
        const auto file = home.userFolder().getChildFile ("plugin.settings");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<settings><gui size=\"" + juce::String (id) + "\"/></settings>");
    }

    /** The hosted editor in a window of its own, as a host shows it. */
    static std::unique_ptr<juce::AudioProcessorEditor> show (juce::AudioPluginInstance& plugin)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        if (editor != nullptr)
        {
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);
        }
        return editor;
    }

    static void hide (juce::AudioPluginInstance& plugin, std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        editor->removeFromDesktop();
        plugin.editorBeingDeleted (editor.get());
        editor.reset();
    }
};

const juce::Rectangle<int> sizes[] = { { 780, 480 }, { 910, 560 }, { 1040, 640 }, { 1170, 720 }, { 1300, 800 } };

/** Clicks with the X server's own pointer, as a person's mouse does, at a point of the screen. */
struct ServerPointer
{
    ServerPointer() : display (XOpenDisplay (nullptr)) {}
    ~ServerPointer()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** Moves the pointer; the server has moved it when this returns. */
    void moveTo (juce::Point<int> screen)
    {
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XSync (display, False);
    }

    /** Where the pointer is on the screen. */
    juce::Point<int> position()
    {
        Window root = 0, child = 0;
        int rootX = -1, rootY = -1, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &x, &y, &mask);
        return { rootX, rootY };
    }

    /** The deepest window under the pointer. */
    Window windowUnderPointer()
    {
        Window window = DefaultRootWindow (display), root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        while (XQueryPointer (display, window, &root, &child, &rootX, &rootY, &x, &y, &mask) && child != 0)
            window = child;
        return window;
    }

    /** The spread of brightness (0 to 765) over a rectangle of the screen: 0 where it is one flat colour. */
    int brightnessSpread (juce::Rectangle<int> area)
    {
        auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                 (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        int lowest = 765, highest = 0;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                const int sum = (int) ((pixel >> 16) & 0xff) + (int) ((pixel >> 8) & 0xff) + (int) (pixel & 0xff);
                lowest = std::min (lowest, sum);
                highest = std::max (highest, sum);
            }
        XDestroyImage (image);
        return highest - lowest;
    }

    void click (juce::Point<int> screen)
    {
        moveTo (screen);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
    }

    Display* display;
};

/** The screen point at `design` in the face, for an editor opened at (0, 0) at its default size (0.8 of the design
    size), as EditorSnapshot opens it. */
juce::Point<int> onDefaultFace (juce::Point<float> design)
{
    return (design * 0.8f).roundToInt();
}

/** A point of the screen away from every window a test opens. */
juce::Point<int> offTheWindow()
{
    return juce::Desktop::getInstance().getDisplays().getTotalBounds (true).getBottomRight() - juce::Point<int> (2, 2);
}

/** Where two pictures of the face at rest may differ a little: the EQ panel's three band views, below its strip.
    Now and then on a loaded machine two instances of the plug-in draw their curves and handles a fraction of a pixel
    apart, with the pointer nowhere near (off the window in both): up to 44 pixels of anti-aliased edges there, by up
    to 16 levels. */
const juce::Rectangle<int> eqBandViews (onDefaultFace ({ 438.0f, 370.0f }), onDefaultFace ({ 640.0f, 680.0f }));
constexpr int eqBandEdgeLevels = 32;

/** How many pixels of two pictures of the face differ by more than they may (exactly, outside eqBandViews); every
    pixel when their sizes differ. */
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return std::max (a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight());
    using test_support::pixelsDiffering;
    return pixelsDiffering (a, b, a.getBounds(), 0) - pixelsDiffering (a, b, eqBandViews, 0) +
           pixelsDiffering (a, b, eqBandViews, eqBandEdgeLevels);
}
} // namespace

TEST_F (EditorWindowTest, HostedEditorOpensAtEachSavedSize)
{
    auto plugin = Vst3Bundle::create();
    for (int id = 1; id <= 5; ++id)
    {
        SCOPED_TRACE (id);
        saveSize (id);
        auto editor = show (*plugin);
        ASSERT_NE (editor, nullptr);
        const auto windowWidth = [&]
        { return editor->getPeer() != nullptr ? editor->getPeer()->getBounds().getWidth() : 0; };
        EXPECT_TRUE (
            waitUntil ([&] { return windowWidth() == sizes[id - 1].getWidth(); }, "the window to take the saved size"))
            << "width " << windowWidth();
        EXPECT_EQ (editor->getLocalBounds(), sizes[id - 1]);
        hide (*plugin, editor);
        deliverPostedCalls();
    }
}

// The window shows the face with its controls: at every knob, button, the meter and the preset bar, the
// hosted window's pixels are those of the same face painted headless at the same size, and differ from that
// face painted with its controls hidden. A blank window, or a face whose controls are missing or misplaced,
// fails at the control concerned. The headless face is painted by the face pictures program, which links
// the product; this process only hosts the bundle.
TEST_F (EditorWindowTest, HostedEditorPictureShowsTheFaceWithItsControls)
{
    // The pointer away from the window, so no control shows its hover look.
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (
        juce::Desktop::getInstance().getDisplays().getTotalBounds (true).getBottomRight().toFloat() -
        juce::Point<float> (2.0f, 2.0f));

    auto plugin = Vst3Bundle::create();
    juce::Image window;
    const auto captured = tessaro::render::EditorSnapshot::capture (*plugin, window);
    ASSERT_TRUE (captured.wasOk()) << captured.getErrorMessage();
    ASSERT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 1040, 640));

    const auto picture = home.folder().getChildFile ("window.png");
    {
        juce::FileOutputStream out (picture);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (window, out));
    }
    const auto compared =
        tessaro::test::HelperProgram::run ({ TESSARO_FACE_PICTURES_PROGRAM, picture.getFullPathName() });
    ASSERT_TRUE (compared.has_value());

    int required = 0, controls = 0;
    for (const auto& line : juce::StringArray::fromLines (*compared))
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", "");
        if (fields[0] == "required")
        {
            ++required;
            EXPECT_EQ (fields[1], "1") << fields[2] << ": not among the face's controls";
        }
        else if (fields[0] == "control")
        {
            ++controls;
            const int notBare = fields[1].getIntValue(), notPainted = fields[2].getIntValue();
            const int pixels = fields[3].getIntValue();
            EXPECT_GE (notBare, 15) << fields[4] << ": not shown";
            EXPECT_LE (notPainted, std::max (2, pixels / 50)) << fields[4] << ": not as painted";
        }
    }
    EXPECT_EQ (required, 4);
    EXPECT_GT (controls, 0);
}

TEST_F (EditorWindowTest, HostedEditorOpensAndClosesFiftyTimes)
{
    auto plugin = Vst3Bundle::create();
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    for (int i = 0; i < 50; ++i)
    {
        auto editor = show (*plugin);
        ASSERT_NE (editor, nullptr);
        deliverPostedCalls();
        ASSERT_EQ (editor->getLocalBounds(), sizes[2]);
        ASSERT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore + 1);
        hide (*plugin, editor);
        deliverPostedCalls();
    }
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}

// The Gain type selector's right arrow clicked three times in the hosted editor's window with the X server's
// pointer: the host hears three steps, each inside a gesture of its own (the plug-in's begin, perform and end
// edit calls), so a host recording automation in touch or latch mode writes each of them.
TEST_F (EditorWindowTest, HostedTypeSelectorArrowClicksAreOneGesturePerStep)
{
    ServerPointer pointer;
    ASSERT_NE (pointer.display, nullptr);
    auto plugin = Vst3Bundle::create();
    auto* gainType = tessaro::render::PluginHost::findParameter (*plugin, "paramGainType");
    ASSERT_NE (gainType, nullptr);
    ASSERT_EQ (gainType->getValue(), 0.0f); // "Off"

    auto editor = show (*plugin);
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (waitUntil ([&] { return editor->isShowing() && editor->getPeer() != nullptr; }, "the editor"));
    deliverPostedCalls();
    ASSERT_EQ (editor->getLocalBounds(), sizes[2]); // the face at 0.8 of its design size

    // The arrow's middle at the design size: the Gain panel at (1073, 74), its selector at (11, 415), the arrow's
    // middle at (160, 17) in the selector.
    const auto arrow = editor->getScreenPosition() + (juce::Point<float> (1244.0f, 506.0f) * 0.8f).roundToInt();
    // The plug-in's own window, inside the host's, takes the clicks once it is there under the pointer and its face
    // is up: the arrow drawn where it is clicked.
    pointer.moveTo (arrow);
    const auto hostWindow = (Window) (juce::pointer_sized_int) editor->getPeer()->getNativeHandle();
    ASSERT_TRUE (waitUntil (
        [&]
        {
            const auto under = pointer.windowUnderPointer();
            return under != hostWindow && under != DefaultRootWindow (pointer.display) &&
                   pointer.brightnessSpread (juce::Rectangle<int> (13, 16).withCentre (arrow)) > 60;
        },
        "the plug-in's face under the pointer"));

    GestureRecorder host (*gainType);
    std::vector<juce::String> expected;
    for (int step = 1; step <= 3; ++step)
    {
        pointer.click (arrow);
        expected.insert (expected.end(), { "begin", "value", "end" });
        // Now and then the plug-in's window takes a click only once a later event reaches it (1 run in 15-20 with
        // the pointer held still, always a click right after the step before it). A hand on a mouse never holds it
        // quite still: the pointer wavers by a pixel while the step goes out.
        int waver = 0;
        EXPECT_TRUE (waitUntil (
            [&]
            {
                pointer.moveTo (arrow + juce::Point<int> (++waver % 2, 0));
                return host.events().size() >= expected.size();
            },
            "the step to reach the host"))
            << step;
        pointer.moveTo (arrow);
        EXPECT_NEAR (gainType->getValue(), (float) step / 4.0f, 1e-6f) << step;
    }
    EXPECT_EQ (host.events(), expected);

    pointer.moveTo (juce::Desktop::getInstance().getDisplays().getTotalBounds (true).getBottomRight() -
                    juce::Point<int> (2, 2));
    hide (*plugin, editor);
    deliverPostedCalls();
}

// The editor's picture is the face as it opens, at rest, wherever the X server's pointer rests when its window
// opens: over any module panel (with animations On, their default, a panel the pointer enters plays its strip for
// as long as the window is open, so a window that let the pointer in would never show a settled picture), over the
// header or its Mix knob (a hovered knob hides its caption), or off the window. Each picture is a new instance's, as
// a render tool run is, and equals the one taken with the pointer off the window (pixel for pixel but in the EQ band
// views, see eqBandViews). Taking it moves no pointer and leaves the stored settings as they were.
TEST_F (EditorWindowTest, HostedEditorPictureIsTheFaceAtRestWhereverThePointerRests)
{
    ServerPointer pointer;
    ASSERT_NE (pointer.display, nullptr);
    const auto settingsFile = home.userFolder().getChildFile ("plugin.settings");
    ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
    const auto stored = juce::ValueTree::fromXml ("<settings><gui size=\"3\" enable_animations=\"1\"/></settings>");
    ASSERT_TRUE (settingsFile.replaceWithText (stored.toXmlString()));

    // Long enough for a loaded machine to open and paint the window; short enough that a window that never
    // settles fails each place in reasonable time.
    constexpr int deadlineMs = 30000;
    const auto pictureWithPointerAt = [&] (juce::Point<int> place)
    {
        pointer.moveTo (place);
        auto plugin = Vst3Bundle::create();
        juce::Image picture;
        const auto captured = tessaro::render::EditorSnapshot::capture (*plugin, picture, deadlineMs);
        EXPECT_TRUE (captured.wasOk()) << captured.getErrorMessage();
        EXPECT_EQ (pointer.position(), place) << "the pointer moved";
        EXPECT_TRUE (juce::ValueTree::fromXml (settingsFile.loadFileAsString()).isEquivalentTo (stored))
            << "the stored settings changed: " << settingsFile.loadFileAsString();
        return picture;
    };

    const auto atRest = pictureWithPointerAt (offTheWindow());
    ASSERT_EQ (atRest.getBounds(), sizes[2]);

    const std::pair<const char*, juce::Point<float>> places[] = {
        // The middle of each panel's animation strip: the panel's left edge + 101, its top (74) + 135.
        { "Compress panel", { 116.0f, 209.0f } },
        { "Enhance panel", { 328.0f, 209.0f } },
        { "EQ panel", { 539.0f, 209.0f } },
        { "Multiply panel", { 751.0f, 209.0f } },
        { "Space panel", { 963.0f, 209.0f } },
        { "Gain panel", { 1174.0f, 209.0f } },
        { "Space panel, where a new Xvfb puts the pointer", { 1000.0f, 625.0f } },
        { "header between the logos", { 640.0f, 40.0f } },
        { "header, Mix knob", { 1130.0f, 20.0f } },
    };
    for (const auto& [name, design] : places)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (differingPixels (pictureWithPointerAt (onDefaultFace (design)), atRest), 0);
    }
}

// The render tool's editor picture as the demo takes it: the tool in a process of its own, on a display whose
// pointer rests at the screen's centre, where a new Xvfb puts it, over the Space panel of the window the tool opens
// at (0, 0). It writes the face at rest: the picture taken with the pointer off the window (as differingPixels
// compares them).
TEST_F (EditorWindowTest, RenderToolWritesTheEditorAtRestWithThePointerAtTheScreenCentre)
{
    ServerPointer pointer;
    ASSERT_NE (pointer.display, nullptr);
    const auto centre = juce::Desktop::getInstance().getDisplays().getTotalBounds (true).getCentre();
    const auto spacePanel = (juce::Rectangle<float> (862.0f, 74.0f, 202.0f, 706.0f) * 0.8f).toNearestInt();
    if (! spacePanel.contains (centre))
        GTEST_SKIP() << "the screen's centre " << centre.toString() << " is not over the Space panel";

    pointer.moveTo (offTheWindow());
    juce::Image atRest;
    {
        auto plugin = Vst3Bundle::create();
        const auto captured = tessaro::render::EditorSnapshot::capture (*plugin, atRest);
        ASSERT_TRUE (captured.wasOk()) << captured.getErrorMessage();
    }

    pointer.moveTo (centre);
    const auto png = home.folder().getChildFile ("out/editor.png");
    const auto printed =
        tessaro::test::HelperProgram::run ({ TESSARO_RENDER_PROGRAM, "--plugin", Vst3Bundle::file().getFullPathName(),
                                             "--editor-png", png.getFullPathName() });
    ASSERT_TRUE (printed.has_value());
    EXPECT_EQ (pointer.position(), centre) << "the pointer moved";
    const auto written = juce::ImageFileFormat::loadFrom (png);
    ASSERT_EQ (written.getBounds(), sizes[2]);
    EXPECT_EQ (differingPixels (written, atRest), 0);
}
