// The bundle's editor in real windows, loaded through JUCE's VST3 hosting and shown as a host shows it.
#include "plugin/Vst3TestSupport.h"
#include "plugin/window/RealWindowTest.h"
#include "render/EditorSnapshot.h"

#include <gtest/gtest.h>

namespace
{
using tessaro::test::ScopedHome;
using tessaro::test::Vst3Bundle;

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
        pump (100);
        EXPECT_EQ (editor->getLocalBounds(), sizes[id - 1]);
        ASSERT_NE (editor->getPeer(), nullptr);
        EXPECT_EQ (editor->getPeer()->getBounds().getWidth(), sizes[id - 1].getWidth());
        hide (*plugin, editor);
        pump (20);
    }
}

TEST_F (EditorWindowTest, HostedEditorPictureShowsTheFace)
{
    auto plugin = Vst3Bundle::create();
    juce::Image picture;
    const auto captured = tessaro::render::EditorSnapshot::capture (*plugin, picture);
    ASSERT_TRUE (captured.wasOk()) << captured.getErrorMessage();
    ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 1040, 640));

    // Dark header, a lit separator line and a coloured module area: the face, not a blank window.
    EXPECT_LT (picture.getPixelAt (520, 10).getBrightness(), 0.2f);
    const auto gain = picture.getPixelAt (950, 620);
    EXPECT_GT (gain.getRed(), gain.getGreen());
    EXPECT_GT (gain.getBlue(), gain.getGreen());
}

TEST_F (EditorWindowTest, HostedEditorOpensAndClosesFiftyTimes)
{
    auto plugin = Vst3Bundle::create();
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    for (int i = 0; i < 50; ++i)
    {
        auto editor = show (*plugin);
        ASSERT_NE (editor, nullptr);
        pump (1);
        ASSERT_EQ (editor->getLocalBounds(), sizes[2]);
        ASSERT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore + 1);
        hide (*plugin, editor);
        pump (1);
    }
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}
