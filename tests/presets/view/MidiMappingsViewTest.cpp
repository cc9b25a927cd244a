/*
 * Checks that the MIDI mappings panel mirrors its model. The test adds three mappings to the model
 * with model.silent, attaches the panel, and reads the row texts and layout. It then removes a row
 * through its own button and waits for the grid to be enabled again. Last, it loads an empty list
 * and detaches the panel to show that later notifications reach no grid.
 */
#include "editor/GuiTestSupport.h"
#include "presets/view/QELMidiMappingsComponent.h"

#include <gtest/gtest.h>

namespace
{
// Builds a mapping with only type, signal, number and data1 set. Here data1 holds the target,
// either a parameter ID or a preset path.
juce::QELMidiMapping mapping (int type, int signal, int number, const juce::String& target)
{
    juce::QELMidiMapping m;
    m.type = type;
    m.signal = signal;
    m.number = number;
    m.data1 = target;
    return m;
}

// Collects each grid row's description text in row order. The cast is unchecked, so every row must
// be a QELMidiMappingRow.
juce::StringArray rowTexts (const juce::QELMidiMappingGrid& grid)
{
    juce::StringArray texts;
    for (auto* row : grid.rows)
        texts.add (static_cast<juce::QELMidiMappingRow*> (row)->description.getText());
    return texts;
}
} // namespace

/** A 1200 x 700 panel over a model with three mappings:

      Mix  CC #7            y 0    (rows 22 high, every 25 px)
      Lead  PC #3           y 25
      Drive  Note #61 (C#3) y 50
*/
TEST (MidiMappingsView, ShowsAndRemovesTheModelsMappings)
{
    gui_test::Sandbox sandbox;
    juce::QELMidiMappingsModel model ("Orvane Tessaro", "Orvane");
    using M = juce::QELMidiMapping;
    model.addNewMapping (mapping (M::parameterType, M::controlChangeSignal, 7, "paramMix"), model.silent);
    model.addNewMapping (mapping (M::presetType, M::programChangeSignal, 3, "/presets/User/Lead.orvane"), model.silent);
    model.addNewMapping (mapping (M::parameterType, M::noteSignal, 61, "paramGainDrive"), model.silent);

    juce::QELMidiMappingsComponent panel;
    // Names come from the text after the first "param". So paramGainDrive shows as GainDrive,
    // which is what the third row is expected to read.
    panel.nameCallback = [] (const juce::String& id) { return id.fromFirstOccurrenceOf ("param", false, false); };
    panel.setModel (&model);
    panel.setSize (1200, 700);

    EXPECT_EQ (rowTexts (panel.grid), juce::StringArray ({ "Mix  CC #7", "Lead  PC #3", "GainDrive  Note #61 (C#3)" }));
    // The third row sits at y 50, which is index 2 times the 25 px step. It is 1100 wide inside
    // the 1200 wide panel.
    EXPECT_EQ (panel.grid.rows[2]->getBounds(), juce::Rectangle<int> (0, 50, 1100, 22));
    // The grid is 200 high with three rows, and the same 200 is expected after the list empties,
    // so its height does not follow the row count.
    EXPECT_EQ (panel.grid.getHeight(), 200);
    auto& removeLead = static_cast<juce::QELMidiMappingRow*> (panel.grid.rows[1])->removeButton;
    // The button's bounds are relative to its row: x 1012 plus 88 wide ends at 1100, the row's own
    // width.
    EXPECT_EQ (removeLead.getBounds(), juce::Rectangle<int> (1012, 0, 88, 22));

    // onClick is called directly. The model shrinks at once, but the grid keeps its old rows until
    // the posted change is pumped through.
    removeLead.onClick();
    ASSERT_EQ (model.mappings.size(), 2);
    EXPECT_EQ (model.mappings[1]->number, 61);
    EXPECT_FALSE (panel.grid.isEnabled()); // stale rows take no clicks until the change arrives
    EXPECT_TRUE (gui_test::pumpUntil ([&] { return panel.grid.isEnabled(); }));
    EXPECT_EQ (rowTexts (panel.grid), juce::StringArray ({ "Mix  CC #7", "GainDrive  Note #61 (C#3)" }));

    // A loaded list replaces the rows; an empty one brings back the message.
    juce::ValueTree midi ("midi");
    // A midi tree with an empty mappings child, so loading it leaves the model with no mappings.
    midi.appendChild (juce::ValueTree ("mappings"), nullptr);
    model.loadFromValueTree (midi);
    EXPECT_TRUE (gui_test::pumpUntil ([&] { return panel.grid.rows.isEmpty(); }));
    EXPECT_EQ (panel.grid.getHeight(), 200);

    panel.setModel (nullptr); // detached: later changes reach no grid
    // This add uses model.notify, unlike the silent adds above. deliverPostedCalls then runs
    // anything it posted.
    model.addNewMapping (mapping (M::parameterType, M::controlChangeSignal, 1, "paramMix"), model.notify);
    gui_test::deliverPostedCalls();
    EXPECT_TRUE (panel.grid.rows.isEmpty());
}
