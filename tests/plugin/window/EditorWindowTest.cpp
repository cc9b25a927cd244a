/*
 * Opens the product's editor as a real desktop window and checks it there, either hosted through
 * the VST3 bundle (Vst3Bundle::create) or made straight from the processor. The fixture skips
 * every test when no display exists. show and hide are used as a pair, and deliverPostedCalls
 * after each hide lets posted messages run before the next round starts. The tests cover the size
 * saved in the settings file, the window's pixels against the same face painted headless, repeated
 * opening leaving no window behind, the editorVisible flag, and the size menu.
 */
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "panels/FacePicture.h"
#include "plugin/Vst3TestSupport.h"
#include "render/EditorSnapshot.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

namespace
{
using tessaro::test::ScopedHome;
using tessaro::test::Vst3Bundle;
using test_support::deliverPostedCalls;
using test_support::waitUntil;

struct EditorWindowTest : ::testing::Test
{
    ScopedHome home;

    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display: run under xvfb-run";
    }

    // Writes the settings file under home's user folder that the next editor reads when it opens;
    // id n selects sizes[n - 1], so id 3 gives 1040 x 640.
    void saveSize (int id)
    {
        const auto file = home.userFolder().getChildFile ("plugin.settings");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<settings><gui size=\"" + juce::String (id) + "\"/></settings>");
    }

    /** The hosted editor in a window of its own, as a host shows it. */
    static std::unique_ptr<juce::AudioProcessorEditor> show (juce::AudioPluginInstance& plugin)
    {
        // createEditorIfNeeded can return null, so callers assert on the result before using it.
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
        // The plug-in is told before reset destroys the editor, so that it drops its pointer to
        // the editor first.
        plugin.editorBeingDeleted (editor.get());
        editor.reset();
    }
};

// Indexed by saved id minus one; the tests that save no size expect sizes[2].
const juce::Rectangle<int> sizes[] = { { 780, 480 }, { 910, 560 }, { 1040, 640 }, { 1170, 720 }, { 1300, 800 } };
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
        // Reads 0 while the window has no peer, so the wait below keeps polling until a peer
        // exists and has the saved width.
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
// fails at the control concerned.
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

    // The same face headless, its meter fed by the editor's ticks until it rests, as the window's has.
    OrvaneTessaroAudioProcessor processor;
    OrvaneTessaroAudioProcessorEditor editor (processor);
    ASSERT_EQ (editor.getLocalBounds(), window.getBounds());
    auto& meter = editor.mainPanel.compressPanel.meter;
    // Ticks until level and peak stop changing, at most 10000 times, so the headless meter rests
    // at the same place the window's meter has.
    for (int tick = 0; tick < 10000; ++tick)
    {
        const float level = meter.level, peak = meter.peak;
        editor.updateUI();
        if (meter.level == level && meter.peak == peak)
            break;
    }

    const auto painted = editor.createComponentSnapshot (editor.getLocalBounds());
    const auto controls = face_picture::controlsOf (editor);
    juce::Image bare;
    {
        // The controls are hidden only inside this block and come back when hidden goes out of
        // scope, after the bare snapshot is taken.
        const face_picture::ControlsHidden hidden (controls);
        bare = editor.createComponentSnapshot (editor.getLocalBounds());
    }

    const juce::Component* required[] = { &editor.mainPanel.mixSlider, &editor.mainPanel.bypassButton,
                                          &editor.mainPanel.presetBar, &meter };
    for (auto* r : required)
        EXPECT_TRUE (face_picture::includes (controls, *r)) << r->getName();

    for (const auto& c : controls)
    {
        const int pixels = c.area.getWidth() * c.area.getHeight();
        // Pixels are compared with a tolerance of 24. At least 15 must differ from the bare face,
        // and at most max(2, pixels / 50) from the painted one; a 100 x 50 control may differ in
        // 100 of its 5000 pixels.
        EXPECT_GE (face_picture::pixelsDiffering (window, bare, c.area, 24), 15) << c.name << ": not shown";
        EXPECT_LE (face_picture::pixelsDiffering (window, painted, c.area, 24), std::max (2, pixels / 50))
            << c.name << ": not as painted";
    }
    // The processor made this stack editor, so it is told before the editor goes out of scope.
    processor.editorBeingDeleted (&editor);
}

TEST_F (EditorWindowTest, HostedEditorOpensAndClosesFiftyTimes)
{
    auto plugin = Vst3Bundle::create();
    // Each pass must add exactly one desktop component and hide must take it away again; a leaked
    // window shows up in the final count.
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

TEST_F (EditorWindowTest, EditorInARealWindowKeepsTheVisibleFlagRight)
{
    OrvaneTessaroAudioProcessor processor;
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        ASSERT_TRUE (waitUntil ([&] { return processor.editorVisible && editor->isShowing(); }, "the editor to show"));

        // The flag follows setVisible at once: these asserts do not wait.
        editor->setVisible (false);
        ASSERT_FALSE (processor.editorVisible);
        editor->setVisible (true);
        ASSERT_TRUE (processor.editorVisible);

        processor.editorBeingDeleted (editor.get());
        editor.reset();
        // Deleting the editor must also clear the flag.
        ASSERT_FALSE (processor.editorVisible);
        deliverPostedCalls();
    }
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}

TEST_F (EditorWindowTest, ResizeButtonOpensAndClosesTheSizeMenu)
{
    OrvaneTessaroAudioProcessor processor;
    OrvaneTessaroAudioProcessorEditor editor (processor);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    ASSERT_TRUE (waitUntil ([&] { return editor.isShowing(); }, "the editor to show"));

    // A first request opens the size menu synchronously; the second closes it, and that close is
    // waited for.
    editor.mainPanel.resizeRequest();
    EXPECT_TRUE (editor.sizeCombo.isPopupActive());
    editor.mainPanel.resizeRequest();
    EXPECT_TRUE (waitUntil ([&] { return ! editor.sizeCombo.isPopupActive(); }, "the size menu to close"));

    processor.editorBeingDeleted (&editor);
    // Taken off the desktop after the processor is told, and before the stack editor is destroyed.
    editor.removeFromDesktop();
}
