/*
 * Connects an EQ view's callbacks to one band's gain, frequency and Q parameters and routes every
 * value through write, which opens and closes host change gestures. The mouse listener is
 * registered on the view and its children and tracks whether a press is held, so write knows
 * whether a report belongs to a drag. Releasing the press ends every open gesture. The destructor
 * detaches in order: listener, then callbacks, then any gesture still open.
 */
#include "panels/EQBandEditing.h"

namespace tessaro::gui
{
EQBandEditing::EQBandEditing (juce::AudioProcessorValueTreeState& state, QELEQComponent& v, const juce::String& gainId,
                              const juce::String& frequencyId, const juce::String& qId)
    : view (v)
{
    gain.parameter = state.getParameter (gainId);
    frequency.parameter = state.getParameter (frequencyId);
    quality.parameter = state.getParameter (qId);
    // Checked only in debug builds; the setters dereference these pointers.
    jassert (gain.parameter != nullptr && frequency.parameter != nullptr && quality.parameter != nullptr);

    view.onGainChange = [this] (int, float g) { setGain (g); };
    view.onFrequencyChange = [this] (int, float hz) { setFrequency (hz); };
    view.onQChange = [this] (int, float value, bool isDelta) { setQ (value, isDelta); };
    view.onBandDoubleClick = [this] (int) { resetGainAndFrequency(); };
    // Passing true also reports presses on the view's children, such as a Q handle.
    view.addMouseListener (this, true);
}

EQBandEditing::~EQBandEditing()
{
    view.removeMouseListener (this);
    view.onGainChange = nullptr;
    view.onFrequencyChange = nullptr;
    view.onQChange = nullptr;
    view.onBandDoubleClick = nullptr;
    endGestures();
}

bool EQBandEditing::dragging() const
{
    // Either this listener's own press or the view's mouse state counts as a drag.
    return pressed || view.mouseIsDown;
}

void EQBandEditing::setGain (float linearGain)
{
    const float db = juce::Decibels::gainToDecibels (linearGain); // -100 dB for 0 and below
    write (gain, gain.parameter->convertTo0to1 (db), dragging());
}

void EQBandEditing::setFrequency (float hz)
{
    write (frequency, frequency.parameter->convertTo0to1 (hz), dragging());
}

void EQBandEditing::setQ (float value, bool isDelta)
{
    // A delta is added to the current normalised value: 0.40 plus 0.05 gives 0.45, limited to
    // 0..1.
    const float normalised = isDelta ? quality.parameter->getValue() + value : quality.parameter->convertTo0to1 (value);
    // Wheel steps are gestures of their own; absolute values come from dragging a Q handle.
    write (quality, juce::jlimit (0.0f, 1.0f, normalised), ! isDelta && dragging());
}

void EQBandEditing::resetGainAndFrequency()
{
    for (auto* g : { &gain, &frequency })
        write (*g, g->parameter->getDefaultValue(), false);
}

void EQBandEditing::write (Gesture& gesture, float normalised, bool partOfDrag)
{
    auto& parameter = *gesture.parameter;
    // Compares after snapping through the parameter's range, so a value that rounds to the current
    // one is skipped.
    if (parameter.convertTo0to1 (parameter.convertFrom0to1 (normalised)) == parameter.getValue())
        return; // the value it has: the host hears of no change
    // Decided before the gesture opens. A report outside a drag, with no gesture open, is written
    // and closed at once; inside a drag the gesture stays open until mouseUp.
    const bool single = ! partOfDrag && ! gesture.open;
    if (! gesture.open)
    {
        gesture.parameter->beginChangeGesture();
        gesture.open = true;
    }
    gesture.parameter->setValueNotifyingHost (normalised);
    if (single)
    {
        gesture.parameter->endChangeGesture();
        gesture.open = false;
    }
}

void EQBandEditing::endGestures()
{
    for (auto* g : { &gain, &frequency, &quality })
    {
        // Only gestures that were begun get an end, so ends never outnumber begins.
        if (g->open)
            g->parameter->endChangeGesture();
        g->open = false;
    }
}

void EQBandEditing::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
}

void EQBandEditing::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    endGestures();
}
} // namespace tessaro::gui
