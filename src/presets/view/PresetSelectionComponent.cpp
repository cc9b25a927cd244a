/*
 * Builds the generic preset bar: a previous arrow, a label showing the preset name and a next
 * arrow, laid out in one grid row. The component listens to both arrows and to the label. It turns
 * arrow clicks, presses on the label and the text left in the label's editor into calls of its
 * optional callbacks; an empty callback makes that event do nothing. resized places the three
 * parts and scales the label's font with the width.
 */
#include "presets/view/PresetSelectionComponent.h"

namespace juce
{
namespace
{
    const Colour labelOutline { 0xff969696 };

    // Both arrows are set up the same way: they do not toggle when clicked, report clicks to the
    // owner's buttonClicked, and draw with the owner's look-and-feel, which the destructor
    // detaches again.
    std::unique_ptr<QELArrowButton> makeArrow (const String& name, float direction, int connectedEdge,
                                               PresetSelectionComponent& owner)
    {
        auto arrow = std::make_unique<QELArrowButton> (name, direction, Colours::white);
        arrow->setClickingTogglesState (false);
        arrow->addListener (&owner);
        arrow->setLookAndFeel (&owner.lookAndFeel);
        arrow->setConnectedEdges (connectedEdge);
        return arrow;
    }
} // namespace

PresetSelectionComponent::PresetSelectionComponent()
{
    // These bounds are only a starting layout 470 wide; resized replaces them with the grid's.
    previousButton = makeArrow ("previous", 0.0f, Button::ConnectedOnRight, *this);
    previousButton->setBounds (0, 0, 40, 56);
    addAndMakeVisible (*previousButton);

    label.setFont (Font (32.0f, Font::plain));
    label.setBounds (40, 0, 390, 56);
    label.setText ("Default", dontSendNotification);
    // Only a double-click opens the editor, and losing focus discards the edit.
    label.setEditable (false, true, true);
    label.addListener (this);
    // Listening to the label and its children routes their presses to mouseDown, which passes on
    // only those whose eventComponent is the label itself.
    label.addMouseListener (this, true);
    label.setJustificationType (Justification::centred);
    label.setColour (Label::backgroundColourId,
                     LookAndFeel::getDefaultLookAndFeel().findColour (ResizableWindow::backgroundColourId));
    label.setColour (Label::outlineColourId, labelOutline);
    addAndMakeVisible (label);

    nextButton = makeArrow ("next", 0.5f, Button::ConnectedOnLeft, *this);
    nextButton->setBounds (430, 0, 40, 56);
    addAndMakeVisible (*nextButton);
}

PresetSelectionComponent::~PresetSelectionComponent()
{
    // The mouse listener added to the label is removed before the label is destroyed.
    label.removeMouseListener (this);
    previousButton->setLookAndFeel (nullptr);
    nextButton->setLookAndFeel (nullptr);
}

void PresetSelectionComponent::buttonClicked (Button* button)
{
    if (button == previousButton.get() && onPrevious)
        onPrevious();
    else if (button == nextButton.get() && onNext)
        onNext();
}

void PresetSelectionComponent::mouseDown (const MouseEvent& e)
{
    // Presses inside the label's editor or on the gaps between the parts also arrive here but are
    // not reported.
    if (e.eventComponent == &label && onLabelMouseDown)
        onLabelMouseDown (e);
}

void PresetSelectionComponent::editorHidden (Label*, TextEditor& editor)
{
    // Reports whatever the editor held when it closed, whether or not the label's text changed.
    if (onTextChanged)
        onTextChanged (editor.getText());
}

Grid PresetSelectionComponent::oneRowGrid()
{
    Grid grid;
    grid.justifyItems = Grid::JustifyItems::stretch;
    grid.alignItems = Grid::AlignItems::stretch;
    grid.justifyContent = Grid::JustifyContent::stretch;
    grid.alignContent = Grid::AlignContent::stretch;
    grid.autoFlow = Grid::AutoFlow::row;
    grid.templateRows = { Grid::TrackInfo (Grid::Fr (1)) };
    return grid;
}

void PresetSelectionComponent::resized()
{
    // Example: at 300 wide with a factor of 1, each arrow is int(30.0) = 30 px, and the label
    // takes the remaining 238 after two 1 px gaps.
    const auto arrowWidth = (int) (0.1f * (float) getWidth() * arrowWidthFactor);

    auto grid = PresetSelectionComponent::oneRowGrid();
    grid.templateColumns = { Grid::TrackInfo (Grid::Px (arrowWidth)), Grid::TrackInfo (Grid::Fr (4)),
                             Grid::TrackInfo (Grid::Px (arrowWidth)) };
    grid.columnGap = Grid::Px (1);
    grid.rowGap = Grid::Px (0);
    grid.items = { GridItem (*previousButton), GridItem (label), GridItem (*nextButton) };
    grid.performLayout (getLocalBounds());

    // At 300 wide the font is 20 px high; comparing first skips resetting the font when the width
    // gives the same height.
    const auto font = label.getFont().withHeight ((float) getWidth() * 20.0f / 300.0f);
    if (label.getFont() != font)
        label.setFont (font);
}
} // namespace juce
