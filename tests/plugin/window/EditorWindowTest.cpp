// The product's editor in-process, in real windows.
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "plugin/ScopedHome.h"
#include "plugin/window/RealWindowTest.h"

#include <gtest/gtest.h>

namespace
{
/** Every test in a fresh temporary HOME, so the editor's saved settings start empty. */
struct EditorWindowTest : tessaro::test::RealWindowTest
{
    tessaro::test::ScopedHome home;
};
} // namespace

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
        pump (5);
        ASSERT_TRUE (processor.editorVisible);
        ASSERT_TRUE (editor->isShowing());

        editor->setVisible (false);
        ASSERT_FALSE (processor.editorVisible);
        editor->setVisible (true);
        ASSERT_TRUE (processor.editorVisible);

        processor.editorBeingDeleted (editor.get());
        editor.reset();
        ASSERT_FALSE (processor.editorVisible);
        pump (5);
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
    pump (20);

    editor.mainPanel.resizeRequest();
    EXPECT_TRUE (editor.sizeCombo.isPopupActive());
    editor.mainPanel.resizeRequest();
    pump (20);
    EXPECT_FALSE (editor.sizeCombo.isPopupActive());

    processor.editorBeingDeleted (&editor);
    editor.removeFromDesktop();
}
