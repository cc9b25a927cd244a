#pragma once

#include "panels/ComboBoxComponent.h"
#include "panels/ModulePanel.h"

namespace tessaro::gui
{
/** The Space module's column: the reverb group (amount knob, time arc, type selector) above the
    delay group (amount knob, Sync switch, type selector, and one arc place showing the delay time
    in milliseconds, the delay time as a note, or, while Shift is held, the feedback). */
class SpaceComponent : public ModulePanel
{
public:
    /** One of the three arcs of the delay place. A press first asks the panel which arc takes it, so that the
        panel can bring its Shift view in line with the keys held now. When the pressed arc is then out of view,
        the press, its drag and its release go to the arc in view. */
    class DelayArc : public juce::QELSlider
    {
    public:
        /** Called at each press before the arc acts on it; returns the arc that takes the press. */
        std::function<juce::QELSlider&(const juce::MouseEvent&)> onPress;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        /** The arc that took the last press when it was another one; null otherwise. */
        juce::Component::SafePointer<juce::QELSlider> handedTo;
    };

    SpaceComponent (juce::AudioProcessorValueTreeState& state, QELComponentInitializer* initializer,
                    OrvaneTessaroAudioProcessor& processor);
    ~SpaceComponent() override;

    /** The frame, then the panel's controls. */
    void resized() override;
    /** The frame's separator, then one between the reverb and the delay group. */
    void paintOverChildren (juce::Graphics& g) override;
    /** Passes the change on to the parent, then shows the feedback arc while Shift is held. */
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    /** Brings the Shift view in line with the event's keys, then the frame's caption hiding, with the delay
        captions following the Shift state. */
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    /** Brings the Shift view in line with the event's keys: Shift may have been released, or pressed, while the
        pointer was outside the panel, where the panel does not hear it. */
    void mouseMove (const juce::MouseEvent& e) override;
    /** The same for a press on the panel or one of its knobs and buttons. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** Shows the feedback arc and "Feedback" in the delay arc place, or the time or note arc
        (by Sync) and "Time"; a caption stays hidden while the mouse is over its arc. */
    void updateDelayFeedbackState (bool showFeedback);

    bool delaySyncOn = true;
    bool feedbackShown = false;
    juce::DrawableButton syncButton { "Delay Sync", juce::DrawableButton::ImageRaw };
    LookAndFeel knobStyle, arcStyle;
    std::unique_ptr<ComboBoxComponent> delaySelector, reverbSelector;
    juce::QELSlider delayAmountKnob, reverbAmountKnob;
    DelayArc delayTimeArc, delayNoteArc;
    juce::QELSlider reverbTimeArc;
    DelayArc delayFeedbackArc;
    juce::QELLabel delayCaption, reverbCaption, delayTimeCaption, reverbTimeCaption, feedbackCaption;

private:
    void ownParameterChanged (const juce::String& parameterID, float newValue) override;
    void updateOwnBypassState (bool active) override;
    /** The one delay arc in view, from Sync and the feedback state. */
    void updateDelayArcs();
    /** The delay caption a mouse event over `component` concerns, with Shift as the event has it. */
    juce::Label* delayCaptionFor (const juce::MouseEvent& e);
    /** Shows or hides the feedback arc when the Shift state in `modifiers` differs from the one in view. */
    void followShift (const juce::ModifierKeys& modifiers);
    /** The delay arc in view: feedback, time or note. */
    juce::QELSlider& delayArcInView();

    std::unique_ptr<juce::QELSlider::SliderAttachment> delayTimeAttachment, delayNoteAttachment, delayAmountAttachment,
        delayFeedbackAttachment, reverbTimeAttachment, reverbAmountAttachment;
    std::unique_ptr<QEL::ButtonAttachment> syncAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceComponent)
};
} // namespace tessaro::gui
