/*
 * Builds a processor and, on demand, its editor, with the per-user settings file and presets
 * pointed into a sandbox folder. Tests call open() to create the editor and reach it through the
 * returned reference. They may call close() themselves; otherwise TearDown destroys the editor and
 * then runs the posted calls.
 */
#pragma once

#include "core/PluginProcessor.h"
#include "editor/GuiTestSupport.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace editor_test
{
/** A product editor that records what reaches its double-click hook. */
struct RecordingEditor : OrvaneTessaroAudioProcessorEditor
{
    using OrvaneTessaroAudioProcessorEditor::OrvaneTessaroAudioProcessorEditor;

    // Records the component instead of running the base behaviour, so a test can see which
    // component a double-click reached.
    void resolveButtonDoubleClick (juce::Component* component) override { resolved.add (component); }

    juce::Array<juce::Component*> resolved;
};

/** A processor and its editor, in a sandbox for every per-user file. */
struct EditorTest : ::testing::Test
{
    // Declared first, so it is constructed before the processor and destroyed after it.
    gui_test::Sandbox sandbox;
    std::unique_ptr<OrvaneTessaroAudioProcessor> processor = std::make_unique<OrvaneTessaroAudioProcessor>();
    std::unique_ptr<RecordingEditor> editor;

    juce::File settingsFile() const { return QEL::PluginSettings::fileFor ("Orvane", "Orvane Tessaro"); }

    RecordingEditor& open()
    {
        editor = std::make_unique<RecordingEditor> (*processor);
        return *editor;
    }

    void close() { editor.reset(); }

    void writeSettings (const juce::String& text)
    {
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithText (text);
    }

    void TearDown() override
    {
        // The editor goes first, then the message loop runs until everything posted so far has
        // run, so no queued call is left over when the test ends.
        editor.reset();
        gui_test::deliverPostedCalls();
    }
};
} // namespace editor_test
