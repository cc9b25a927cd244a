/*
 * Turns the base preset bar into the product's layout. It hides the base's own save, previous and
 * next buttons, puts its own in their place, and toggles a drop-down list that it adds to the
 * bar's parent. Every rectangle is written in design units and passed through scaled, so the
 * layout follows the scale factor. Mouse events set the hover and pressed flags that paint uses to
 * pick a frame colour, and the list's visibility decides the frame's bottom corners.
 */
#include "presets/view/PresetMenuComponent.h"

namespace tessaro::gui
{
PresetMenuComponent::PresetMenuComponent (juce::PresetManagerModel* presetModel)
    : juce::OrvanePresetMenuComponent (presetModel), presetList (presetModel)
{
    // The save menu and the arrows use look-and-feels owned by this object; the destructor
    // detaches them before those members are destroyed.
    saveMenu->setLookAndFeel (&popupMenuLookAndFeel);

    // The qualified names reach the base's buttons, which the members of the same name hide.
    OrvanePresetMenuComponent::saveButton->setVisible (false);
    OrvanePresetMenuComponent::previousButton->setVisible (false);
    OrvanePresetMenuComponent::nextButton->setVisible (false);

    presetLabel.setJustificationType (juce::Justification::centredLeft);
    // Neither single nor double clicks start editing, and an edit would be discarded on focus
    // loss.
    presetLabel.setEditable (false, false, true);
    presetLabel.setWantsKeyboardFocus (false);
    showBankSelector = false;

    for (auto* arrow : { &previousButton, &nextButton })
    {
        arrow->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        arrow->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        arrow->setLookAndFeel (&drawableButtonLookAndFeel);
        addAndMakeVisible (arrow);
    }

    previousButton.onClick = [this] { previousPreset(); };
    nextButton.onClick = [this] { nextPreset(); };
    saveButton.onClick = [this] { showSavePresetMenu (&saveButton, 0.0f); };
    addAndMakeVisible (saveButton);

    // Replaces any earlier handler with one that does nothing; whether the list closes after a
    // load is left to its hideAfterLoad.
    presetList.onPresetLoaded = [] {};
}

// The look-and-feels are members destroyed before the base's save menu and before the buttons drop
// them, so they are detached first.
PresetMenuComponent::~PresetMenuComponent()
{
    for (auto* arrow : { &previousButton, &nextButton })
        arrow->setLookAndFeel (nullptr);

    saveMenu->setLookAndFeel (nullptr);
}

// Scales, then floors left and top and ceils right and bottom, so the result covers the whole
// scaled area. At scale 1.5, {5, 0, 10, 3} spans 7.5 to 22.5 across and 0 to 4.5 down, which
// becomes {7, 0, 16, 5}.
juce::Rectangle<int> PresetMenuComponent::scaled (juce::Rectangle<int> design) const
{
    const auto area = design.toFloat() * scale;
    return juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (area.getX()), (int) std::floor (area.getY()),
                                                    (int) std::ceil (area.getRight()),
                                                    (int) std::ceil (area.getBottom()));
}

// The list is added to the parent on the first open, or again if it sits elsewhere. It is then
// sized from listArea at the current scale, raised without taking focus and its visibility
// flipped. Rows are re-read from disk on each open. Without a parent nothing happens and the
// callback is not called.
void PresetMenuComponent::showPresetMenu()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    if (presetList.getParentComponent() != parent)
        parent->addChildComponent (presetList);

    presetList.setBounds (scaled (listArea()));
    presetList.toFront (false);
    presetList.setVisible (! presetList.isVisible());

    if (presetList.isVisible())
        presetList.loadAllPresets();

    if (onPresetListVisibilityChanged)
        onPresetListVisibilityChanged (presetList.isVisible());

    // Repaints because the frame's bottom corners depend on whether the list is open.
    repaint();
}

//==============================================================================
void PresetMenuComponent::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void PresetMenuComponent::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void PresetMenuComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &presetLabel)
        showPresetMenu();

    isPressed = true;
    repaint();
}

void PresetMenuComponent::mouseUp (const juce::MouseEvent&)
{
    isPressed = false;
    repaint();
}

//==============================================================================
void PresetMenuComponent::paint (juce::Graphics& g)
{
    // Pressed (2) wins over hovered (1); idle is 0.
    const auto colour = frameColours[isPressed ? 2 : (isHovered ? 1 : 0)];
    const auto open = presetList.isVisible();
    // The 1 px inset keeps the 1 px stroke inside the bounds; jmax stops a tiny bar from getting a
    // negative size.
    const auto width = (float) juce::jmax (0, getWidth() - 2), height = (float) juce::jmax (0, getHeight() - 2);

    juce::Path frame;
    // While the list is open the bottom corners stay square, so the frame meets the list's
    // outline.
    frame.addRoundedRectangle (1.0f, 1.0f, width, height, 2.0f, 2.0f, true, true, ! open, ! open);
    g.setColour (colour);
    g.strokePath (frame, juce::PathStrokeType (1.0f));

    // The dividers sit at x 246 and 273 in unscaled pixels, one left of each arrow's design x.
    // They are skipped when the bar is 4 px high or less.
    if (getHeight() - 4 > 0)
        for (auto x : { 246, 273 })
            g.fillRect (x, 2, 1, getHeight() - 4);
}

void PresetMenuComponent::resized()
{
    // The bar's size in design units, so that every rectangle below scales once.
    const auto w = juce::roundToInt ((float) getWidth() / scale), h = juce::roundToInt ((float) getHeight() / scale);
    // The label stops 80 design units short of the right edge, leaving room for the buttons.
    presetLabel.setBounds (scaled ({ 5, 0, w - 80, h }));

    // The save button is centred vertically on its image's drawable height, plus one unit. For
    // example, h 35 and a drawable height of 15 give y = 17.5 - 7.5 + 1 = 11. Without an image it
    // gets an empty rectangle at mid-height.
    if (auto* image = saveButton.getCurrentImage())
        saveButton.setBounds (scaled ({ 220, (int) ((float) h / 2.0f - image->getDrawableBounds().getHeight() / 2.0f + 1.0f),
                                        image->getWidth(), image->getHeight() }));
    else
        saveButton.setBounds (scaled ({ 220, h / 2, 0, 0 }));

    previousButton.setBounds (scaled ({ 247, 2, 26, 31 }));
    nextButton.setBounds (scaled ({ 274, 2, 26, 31 }));

    // The list is resized only once showPresetMenu has attached it to a parent.
    if (getParentComponent() != nullptr && presetList.getParentComponent() != nullptr)
        presetList.setBounds (scaled (listArea()));
}
} // namespace tessaro::gui
