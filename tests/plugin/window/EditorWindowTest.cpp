// The product's editor in-process, in real windows.
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "plugin/ScopedHome.h"
#include "plugin/window/RealWindowTest.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

namespace
{
using test_support::deliverPostedCalls;
using test_support::waitUntil;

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
        ASSERT_TRUE (waitUntil ([&] { return processor.editorVisible && editor->isShowing(); }, "the editor to show"));

        editor->setVisible (false);
        ASSERT_FALSE (processor.editorVisible);
        editor->setVisible (true);
        ASSERT_TRUE (processor.editorVisible);

        processor.editorBeingDeleted (editor.get());
        editor.reset();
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

    editor.mainPanel.resizeRequest();
    EXPECT_TRUE (editor.sizeCombo.isPopupActive());
    editor.mainPanel.resizeRequest();
    EXPECT_TRUE (waitUntil ([&] { return ! editor.sizeCombo.isPopupActive(); }, "the size menu to close"));

    processor.editorBeingDeleted (&editor);
    editor.removeFromDesktop();
}
