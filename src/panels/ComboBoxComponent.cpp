/*
 * Shows a choice parameter's current item name in a label between two arrow buttons, while a
 * hidden combo box, bound to the same parameter by an attachment, holds the items and the popup.
 * Arrow presses write the parameter directly and update the label at once. The parameter's changes
 * come back through the value-tree listener: on the message thread they reach the label directly,
 * and from any other thread they go through the hand-off. The constructor builds the children
 * before it starts listening and then shows the current value, so the label is right before the
 * first change arrives.
 */
#include "panels/ComboBoxComponent.h"

#include "looks/CustomColours.h"
#include "panels/GuiUtils.h"

#include <BinaryData.h>

namespace tessaro::gui
{
ComboBoxComponent::ComboBoxComponent (juce::AudioProcessorValueTreeState& state,
                                      OrvaneTessaroAudioProcessor& productProcessor, juce::Font& panelFont,
                                      const juce::String& id, juce::StringArray choiceNames)
    : parameters (state), processor (productProcessor), font (panelFont), parameterID (id),
      items (std::move (choiceNames))
{
    initComponents();
    parameters.addParameterListener (parameterID, this);
    showCurrentChoice();
}

// Once removed, the listener is called no more; then a drain in progress is waited for.
ComboBoxComponent::~ComboBoxComponent()
{
    parameters.removeParameterListener (parameterID, this);
    choices.stop();
}

void ComboBoxComponent::initComponents()
{
    // Item IDs are the index plus one, since the combo box keeps ID 0 for no selection; index 2
    // becomes ID 3.
    for (int i = 0; i < items.size(); ++i)
        comboBox.addItem (items[i], i + 1);
    comboBox.setLookAndFeel (nullptr);
    // Added hidden: it spans the whole selector, but an invisible component takes no clicks, so
    // presses fall through to mouseDown here.
    addChildComponent (comboBox);

    label.setFont (juce::Font (font).withHeight (17.08f));
    label.setColour (juce::Label::textColourId, CustomColours::TEXT_GENERIC);
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    const auto initArrow = [this] (juce::DrawableButton& button, const char* svg, int direction)
    {
        GuiUtils::initDrawableButton (button, svg, juce::Colours::white, juce::Colours::white, juce::Colours::white,
                                      juce::Colour (0xffe5eeff));
        button.onClick = [this, direction] { step (direction); };
        // Steps on the press rather than on the release.
        button.setTriggeredOnMouseDown (true);
        addAndMakeVisible (button);
    };
    initArrow (leftButton, BinaryData::preset_previous_svg, -1);
    initArrow (rightButton, BinaryData::preset_next_svg, +1);

    attachment = std::make_unique<qel::ComboBoxComponent::Attachment> (parameters, parameterID, comboBox);
}

juce::String ComboBoxComponent::itemText (int index) const
{
    return juce::isPositiveAndBelow (index, items.size()) ? items[index] : juce::String();
}

void ComboBoxComponent::showChoice (float index)
{
    label.setText (itemText ((int) index), juce::dontSendNotification);
}

// The arrows move the parameter itself from its current value: the parameter state's tree only holds the values it
// was last saved or restored with, and belongs to whoever holds the processor's state lock.
void ComboBoxComponent::step (int direction)
{
    auto* parameter = parameters.getParameter (parameterID);
    auto* value = parameters.getRawParameterValue (parameterID);
    if (parameter == nullptr || value == nullptr)
        return;

    const int last = items.size() - 1;
    // Rounds the raw choice value to an index and moves one step. With three items, index 0 and
    // direction -1 give -1, which wraps to 2.
    int choice = juce::roundToInt (value->load()) + direction;
    if (choice < 0)
        choice = last;
    else if (choice > last)
        choice = 0;

    // Sets the label right away rather than waiting for the listener's report of this change.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) choice));
    showChoice ((float) choice);
}

void ComboBoxComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    const float x = e.position.x;
    // Only the gap between the arrows opens the popup. With width 200 the left arrow ends at 28
    // and the right one starts at 172.
    if (x > (float) leftButton.getRight() && x < (float) rightButton.getX())
        showPopup();
}

void ComboBoxComponent::showPopup()
{
    comboBox.showPopup();
}

void ComboBoxComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    leftButton.setBounds (12, h / 2 - 10, 16, 20);
    rightButton.setBounds (w - 28, h / 2 - 10, 16, 20);
    label.setBounds (0, h / 2 - 10, w, 20);
    comboBox.setBounds (0, 0, w, h);
}

void ComboBoxComponent::parameterChanged (const juce::String& changedID, float newValue)
{
    if (changedID != parameterID)
        return;
    if (messageThread.isCurrentThread())
    {
        showChoice (newValue);
        return;
    }
    // The posted value is not used on delivery; the hand-off's callbacks re-read the parameter
    // instead.
    choices.post (newValue);
}

// The parameter's value now; also what stands for choices lost while the hand-off was full.
void ComboBoxComponent::showCurrentChoice()
{
    if (auto* value = parameters.getRawParameterValue (parameterID))
        showChoice (value->load());
}
} // namespace tessaro::gui
