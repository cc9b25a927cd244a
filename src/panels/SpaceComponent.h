#pragma once

#include "panels/ComboBoxComponent.h"
#include "panels/ModulePanel.h"
#include "widgets/HeldKeys.h"

#include <array>
#include <optional>

namespace tessaro::gui
{
/** The Space module's column: the reverb group (amount knob, time arc, type selector) above the
    delay group (amount knob, Sync switch, type selector, and one arc place showing the delay time
    in milliseconds, the delay time as a note, or, while Shift is held, the feedback). */
class SpaceComponent : public ModulePanel, private juce::Timer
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
    /** Follows the event's keys, and notes the pointer entering the delay place, whose caption then gives way to
        the value of the arc in view. */
    void mouseEnter (const juce::MouseEvent& e) override;
    /** Notes the pointer leaving a knob or the delay place, whose caption comes back. */
    void mouseExit (const juce::MouseEvent& e) override;
    /** Follows the event's keys: Shift may have been released, or pressed, where the panel did not hear it. */
    void mouseMove (const juce::MouseEvent& e) override;
    /** Follows the event's keys; a press on the delay place keeps its arc in view until the release. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** Ends a press on the delay place and follows the keys held at the release. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Watches the whole face for Shift released elsewhere once the panel has a new top-level component. */
    void parentHierarchyChanged() override;

    /** The keys held are being asked for: the pointer rests on the delay place. */
    bool isAskingForKeys() const { return isTimerRunning(); }
    /** Shows the feedback arc, or the time or note arc (by Sync), with its caption or value. */
    void updateDelayFeedbackState (bool showFeedback);

    bool delaySyncOn = true;
    /** Shift was last seen held over the panel: the feedback arc is in view. */
    bool feedbackShown = false;
    /** The pointer is over the delay place (the top band of any of its arcs). */
    bool delayPlaceHovered = false;
    /** A press on the delay place is in progress. */
    bool delayPlacePressed = false;
    /** The modifier keys held now, asked of the window system while the pointer rests on the delay place: a
        Shift pressed or released while another window has the keyboard sends the plug-in no event. */
    std::function<std::optional<juce::ModifierKeys>()> keysHeldNow = [this] { return heldKeys.now(); };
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
    /** Hears mouse events anywhere in the face, where Shift may be seen released. */
    struct FaceWatch : juce::MouseListener
    {
        explicit FaceWatch (SpaceComponent& p) : panel (p) {}
        void mouseEnter (const juce::MouseEvent& e) override { panel.followShiftSeenAt (e); }
        void mouseMove (const juce::MouseEvent& e) override { panel.followShiftSeenAt (e); }
        void mouseDown (const juce::MouseEvent& e) override { panel.followShiftSeenAt (e); }
        void mouseUp (const juce::MouseEvent& e) override { panel.followShiftSeenAt (e); }
        SpaceComponent& panel;
    };

    /** The one place that decides what the delay place shows: the arc in view alone, its caption unless the
        pointer is over the place, where that arc's value shows in the caption's place; hidden arcs show no
        value. */
    void showDelayPlace();
    /** The three arcs that share the delay place. */
    std::array<DelayArc*, 3> delayArcs() noexcept { return { &delayTimeArc, &delayNoteArc, &delayFeedbackArc }; }
    /** The component is one of the three delay arcs. */
    bool isDelayArc (const juce::Component* component) noexcept;
    /** Shows or hides the feedback arc when the Shift state in `modifiers` differs from the one in view; the
        arc of a press in progress stays. */
    void followShift (const juce::ModifierKeys& modifiers);
    /** Shift held over the panel brings the feedback arc; Shift up anywhere in the face takes it away. */
    void followShiftSeenAt (const juce::MouseEvent& e);
    /** Notes whether the pointer is over the delay place; while it is, the keys held are asked for. */
    void setDelayPlaceHovered (bool hovered);
    /** Follows the keys held now, while the pointer rests on the delay place. */
    void timerCallback() override;
    /** Starts watching the face the panel is in now. */
    void watchFace();
    /** The delay arc in view: feedback, time or note. */
    juce::QELSlider& delayArcInView();

    QEL::HeldKeys heldKeys;
    FaceWatch faceWatch { *this };
    juce::Component::SafePointer<juce::Component> watchedFace;

    std::unique_ptr<juce::QELSlider::SliderAttachment> delayTimeAttachment, delayNoteAttachment, delayAmountAttachment,
        delayFeedbackAttachment, reverbTimeAttachment, reverbAmountAttachment;
    std::unique_ptr<QEL::ButtonAttachment> syncAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceComponent)
};
} // namespace tessaro::gui
