/*
 * Keeps a tempo number in a label under an invisible slider, so that dragging or typing over the
 * number sets the tempo. The constructor connects the slider's value changes to tempoChanged,
 * which rewrites the label and reports the value to the listener and then to the callback. resized
 * places an optional picture at the left, scaled by scale, and puts the label and the slider on
 * the same rectangle to its right.
 */
#include "QELTempoBoxComponent.h"

namespace juce
{
QELTempoBoxComponent::QELTempoBoxComponent()
{
    image.setName ({});
    image.addMouseListener (this, false);
    image.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (image);

    label.setText ("120", dontSendNotification);
    label.setJustificationType (Justification::centred);
    addAndMakeVisible (label);

    // The component owns this look-and-feel, and the destructor detaches it from the slider before
    // the pointer frees it.
    sliderLookAndFeel = std::make_unique<QELLookAndFeel> ("", 0);
    slider.initialize (this, sliderLookAndFeel.get(), Slider::RotaryVerticalDrag);
    // The slider's own value bubble is turned off because the label under it already shows the
    // value.
    slider.setPopupDisplayEnabled (false, false, nullptr, 2000);
    // With a step of 1 the tempo is always a whole number from 1 to 960, so the int cast in
    // tempoChanged loses nothing.
    slider.setRange (1.0, 960.0, 1.0);
    // The notification is asynchronous, so the onValueChange set on the next line is already in
    // place when the initial 120 is delivered.
    slider.setValue (120.0, sendNotificationAsync);
    slider.onValueChange = [this] { tempoChanged(); };
}

QELTempoBoxComponent::~QELTempoBoxComponent()
{
    image.removeMouseListener (this);
    slider.setLookAndFeel (nullptr);
}

void QELTempoBoxComponent::tempoChanged()
{
    const double value = slider.getValue();
    // The label is set with notification, so anything listening to it also sees each change.
    label.setText (String ((int) value), sendNotification);
    if (listener != nullptr)
        listener->onTempoChange ((float) value);
    if (tempoCallback)
        tempoCallback ((float) value);
}

void QELTempoBoxComponent::mouseDoubleClick (const MouseEvent& e)
{
    // The check skips events that reach this component as a mouse listener of a child, whose
    // eventComponent is that child.
    if (e.eventComponent == this)
        slider.mouseDoubleClick (e);
}

void QELTempoBoxComponent::resized()
{
    const float s = scale;
    const auto picture = image.getImage();
    // Without a valid picture the width is 0, so the number area starts at the left edge.
    const float iw = picture.isValid() ? (float) picture.getWidth() : 0.0f;
    const float ih = picture.isValid() ? (float) picture.getHeight() : 0.0f;

    image.setBounds (0, roundToInt (-1.0f * s), roundToInt (iw * s), roundToInt (ih * s));
    // With scale 2 and a 40 x 30 picture, the image gets (0, -2, 80, 60) and the number area gets
    // (80, 34, 100, 60).
    const Rectangle<int> number (roundToInt (iw * s), roundToInt (17.0f * s), roundToInt (50.0f * s),
                                 roundToInt (30.0f * s));
    label.setBounds (number);
    slider.setBounds (number);

    // The font is 15% of the component's width, for example 30 for a width of 200, and it is set
    // only when it differs.
    const Font font (0.15f * (float) getWidth());
    if (label.getFont() != font)
        label.setFont (font);
}
} // namespace juce
