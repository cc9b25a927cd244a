/*
 * Shows learned MIDI mappings as a scrolling list of rows, each a description and a Remove button.
 * The grid listens to a model it does not own and rebuilds every row on each load or change
 * notification. A row's Remove removes its mapping by index and notifies the model, whose
 * notification comes back as a rebuild. The outer component places a viewport over the grid and
 * feeds the grid's name lookup through nameCallback, falling back to the raw id when none is set.
 */
#include "presets/view/QELMidiMappingsComponent.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace juce
{
QELMidiMappingRow::QELMidiMappingRow (const String& text, std::function<void()> onRemove)
{
    description.setText (text, dontSendNotification);
    description.setColour (Label::textColourId, Colours::white);
    addAndMakeVisible (description);
    removeButton.onClick = std::move (onRemove);
    addAndMakeVisible (removeButton);
}

void QELMidiMappingRow::resized()
{
    // The description gets whatever width the button leaves, never negative.
    const auto buttonWidth = 4 * getHeight();
    description.setBounds (0, 0, jmax (0, getWidth() - buttonWidth), getHeight());
    description.setFont ((float) getHeight() * 0.7f);
    removeButton.setBounds (getWidth() - buttonWidth, 0, buttonWidth, getHeight());
}

//==============================================================================
QELMidiMappingGrid::~QELMidiMappingGrid()
{
    // Detaches from the model so it no longer calls back into this grid.
    setModel (nullptr);
}

void QELMidiMappingGrid::setModel (QELMidiMappingsModel* newModel)
{
    if (model != nullptr)
        model->removeListener (this);

    model = newModel;

    if (model != nullptr)
        model->addListener (this);

    rebuildRows();
}

String QELMidiMappingGrid::describe (const QELMidiMapping& mapping) const
{
    const StringArray signalNames { "CC", "PC", "Note" };
    // Signals 1, 2 and 3 name CC, PC and Note; any other value falls back to "MIDI".
    auto message = isPositiveAndBelow (mapping.signal - 1, signalNames.size()) ? signalNames[mapping.signal - 1]
                                                                                : String ("MIDI");
    message << " #" << mapping.number;

    // Example: note 60 adds " (C3)", middle C counted as octave 3.
    if (mapping.signal == QELMidiMapping::noteSignal && isPositiveAndBelow (mapping.number, 128))
        message << " (" << MidiMessage::getMidiNoteName (mapping.number, true, true, 3) << ")";

    // A preset shows its file name without extension; a parameter with no name function, and any
    // other type, shows data1 unchanged.
    const auto target = mapping.type == QELMidiMapping::parameterType && nameFunction ? nameFunction (mapping.data1)
                        : mapping.type == QELMidiMapping::presetType ? File (mapping.data1).getFileNameWithoutExtension()
                                                                     : mapping.data1;
    return target + "  " + message;
}

void QELMidiMappingGrid::removeMapping (int index)
{
    // The rows are rebuilt when the model's change arrives; until then they name old indices.
    model->removeMapping (index);
    model->sendChangeNotification();
    // Disabling blocks further Remove clicks until rebuildRows enables the grid again.
    setEnabled (false);
}

void QELMidiMappingGrid::rebuildRows()
{
    // Each row's remove callback captures its index when built, so the rows are recreated whenever
    // the list changes.
    rows.clear();
    setEnabled (true);

    if (model != nullptr)
        for (int i = 0; i < model->mappings.size(); ++i)
            addAndMakeVisible (rows.add (new QELMidiMappingRow (describe (*model->mappings[i]),
                                                                [this, i] { removeMapping (i); })));

    // resized grows or shrinks the grid to fit the new row count.
    resized();
    repaint();
}

void QELMidiMappingGrid::paint (Graphics& g)
{
    if (! rows.isEmpty())
        return;
    g.setColour (Colours::white);
    g.setFont ((float) getHeight() * 0.15f);
    g.drawText ("No MIDI mappings", 0, 100, getWidth(), 50, Justification::centred, true);
}

void QELMidiMappingGrid::resized()
{
    const int h = rowHeight();
    // Example: 1000 wide gives rows 20 px high spaced 23 apart; ten rows need 230, while three
    // rows still leave the grid 200 high.
    const int height = jmax (200, (h + 3) * rows.size());
    if (getHeight() != height)
        setSize (getWidth(), height); // comes back here once with the new height
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, i * (h + 3), getWidth(), h);
}

QELMidiMappingsComponent::QELMidiMappingsComponent()
{
    // Only a vertical scroll bar is shown.
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.getVerticalScrollBar().setColour (ScrollBar::thumbColourId, Colours::silver);
    // The viewport does not delete the grid, which is a member here.
    viewport.setViewedComponent (&grid, false);
    grid.nameFunction = [this] (const String& id) { return nameCallback ? nameCallback (id) : id; };
    addAndMakeVisible (viewport);
}

QELMidiMappingsComponent::~QELMidiMappingsComponent()
{
    // The rows are deleted last to first before the members are torn down.
    for (int i = grid.rows.size(); --i >= 0;)
        grid.rows.remove (i);
}

void QELMidiMappingsComponent::paint (Graphics& g)
{
    g.fillAll (Colours::black.withAlpha (0.8f));
    g.setColour (Colours::white);
    g.setFont ((float) getHeight() * 0.05f);
    g.drawText ("MIDI Mappings", 0, 20, getWidth(), 50, Justification::centred, true);
}

void QELMidiMappingsComponent::resized()
{
    viewport.setBounds (50, 90, getWidth() - 100, getHeight() - 180);
    // The scroll position is saved and restored around the grid's resize, which can move the view.
    const auto position = viewport.getViewPosition();
    // The grid takes the viewport's width and keeps its height; its resized then corrects the
    // height to fit the rows.
    grid.setSize (getWidth() - 100, grid.getHeight());
    grid.resized();
    viewport.setViewPosition (position);
}

void QELMidiMappingsComponent::GridViewport::paint (Graphics& g)
{
    g.fillAll (Colours::darkgrey.withAlpha (0.2f));
}
} // namespace juce
