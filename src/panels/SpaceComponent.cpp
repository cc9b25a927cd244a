/*
 * Builds the Space panel's controls and keeps the single delay place in line with Sync, Shift,
 * hover and presses. Handlers feed followShift, which switches feedbackShown through
 * updateDelayFeedbackState, and showDelayPlace then picks the one visible arc, its caption or its
 * value popup. delayPlacePressed pins the arc in view for the length of a press, and a DelayArc
 * hands a press on a hidden arc to the arc in view. Shift changes the panel never hears arrive
 * through FaceWatch on the top-level component, and through a 50 ms timer that asks keysHeldNow
 * while the pointer rests on the delay place.
 */
#include "panels/SpaceComponent.h"

#include "core/Params.h"
#include "looks/CustomColours.h"
#include "panels/GuiUtils.h"
#include "panels/PanelParts.h"

#include <BinaryData.h>

#include <algorithm>

namespace tessaro::gui
{
SpaceComponent::SpaceComponent (juce::AudioProcessorValueTreeState& state, QELComponentInitializer* widgetInitializer,
                                OrvaneTessaroAudioProcessor& productProcessor)
    : ModulePanel (state, widgetInitializer, productProcessor,
                   { "SPACE", CustomColours::THEME_SPACE_FILL, CustomColours::THEME_SPACE_GLOW, Params::paramSpacePower,
                     BinaryData::space_off_png, BinaryData::space_off_pngSize, BinaryData::space_animation_strip_png,
                     BinaryData::space_animation_strip_pngSize })
{
    // Only the Sync parameter is heard; ownParameterChanged returns early for every other ID.
    listenTo (Params::paramSpaceDelaySync);

    initKnobStyle (knobStyle);
    initKnobStyle (arcStyle);

    GuiUtils::initDrawableButton (syncButton, BinaryData::sync_icon_svg, juce::Colours::white,
                                  CustomColours::CONTROL_OUTLINE, CustomColours::THEME_SPACE_FILL,
                                  juce::Colour (0x4ce5eeff));
    syncButton.setClickingTogglesState (true);
    addAndMakeVisible (syncButton);

    delaySelector = std::make_unique<ComboBoxComponent> (parameters, processor, panelFont, Params::paramSpaceDelayType,
                                                         Params::delayTypes);
    reverbSelector = std::make_unique<ComboBoxComponent> (parameters, processor, panelFont,
                                                          Params::paramSpaceReverbType, Params::reverbTypes);
    addAndMakeVisible (*delaySelector);
    addAndMakeVisible (*reverbSelector);

    for (auto* knob : { &delayAmountKnob, &reverbAmountKnob })
        GuiUtils::initSlider (initializer, *knob, &knobStyle, this, "%", juce::Slider::RotaryVerticalDrag, { 0, -25 });
    using Arc = std::pair<juce::QELSlider*, const char*>;
    // The note arc gets no suffix, and the time arc shows milliseconds.
    for (auto [arc, suffix] : { Arc { &delayTimeArc, " ms" }, Arc { &delayNoteArc, "" }, Arc { &delayFeedbackArc, "%" },
                                Arc { &reverbTimeArc, "%" } })
        PanelParts::initArc (initializer, *arc, &arcStyle, this, suffix, 200.0f);

    initCaption (delayCaption, "Delay", &delayAmountKnob);
    initCaption (reverbCaption, "Reverb", &reverbAmountKnob);
    initCaption (delayTimeCaption, "Time", nullptr); // both delay captions follow showDelayPlace
    initCaption (reverbTimeCaption, "Time", &reverbTimeArc);
    initCaption (feedbackCaption, "Feedback", nullptr);

    // Each attachment ties a slider to the parameter with that ID for as long as the attachment
    // lives.
    const auto attach = [this] (const juce::String& id, juce::QELSlider& slider)
    { return std::make_unique<juce::QELSlider::SliderAttachment> (parameters, id, slider); };
    delayTimeAttachment = attach (Params::paramSpaceDelayTime, delayTimeArc);
    delayNoteAttachment = attach (Params::paramSpaceDelayNote, delayNoteArc);
    delayAmountAttachment = attach (Params::paramSpaceDelayAmount, delayAmountKnob);
    delayFeedbackAttachment = attach (Params::paramSpaceDelayFeedback, delayFeedbackArc);
    reverbTimeAttachment = attach (Params::paramSpaceReverbTime, reverbTimeArc);
    reverbAmountAttachment = attach (Params::paramSpaceReverbAmount, reverbAmountKnob);
    syncAttachment = std::make_unique<QEL::ButtonAttachment> (parameters, Params::paramSpaceDelaySync, syncButton);

    // At each press an arc ends any press whose release never came and brings the Shift view in
    // line with the event's keys. It then returns the arc in view, so pressing a hidden arc drives
    // the one shown.
    for (auto* arc : { &delayTimeArc, &delayNoteArc, &delayFeedbackArc })
        arc->onPress = [this] (const juce::MouseEvent& e) -> juce::QELSlider&
        {
            delayPlacePressed = false; // a new press: one whose release never came is over
            followShift (e.mods);
            return delayArcInView();
        };

    // Sync is read straight from the state because no change has been heard yet; any raw value
    // other than 0 counts as on here.
    delaySyncOn = parameters.getRawParameterValue (Params::paramSpaceDelaySync)->load() != 0.0f;
    finishFrame();
    // Starts with feedback off, which also runs showDelayPlace so that exactly one arc and one
    // caption are visible.
    updateDelayFeedbackState (false);
    watchFace();
}

SpaceComponent::~SpaceComponent()
{
    // The polling timer and the parameter listener stop before the members they use are destroyed.
    // The face can outlive the panel, so the listener is removed from it while the SafePointer
    // still finds it.
    stopTimer();
    stopListening();
    if (auto* face = watchedFace.getComponent())
        face->removeMouseListener (&faceWatch);
}

void SpaceComponent::ownParameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != Params::paramSpaceDelaySync)
        return;
    // For example, a new value of 1.0 turns Sync on, which brings the note arc into view unless
    // feedback is shown.
    delaySyncOn = newValue > 0.5f;
    showDelayPlace(); // a Sync change while Shift shows the feedback arc leaves that arc alone in view
}

void SpaceComponent::showDelayPlace()
{
    auto& inView = delayArcInView();
    for (auto* arc : delayArcs())
    {
        // Exactly one arc stays visible. Every hidden arc loses its popup, and so does the arc in
        // view when the pointer is not over the place.
        arc->setVisible (arc == &inView);
        if (arc != &inView || ! delayPlaceHovered)
            arc->popup.reset();
    }
    // The feedback caption goes with the feedback arc, and the time caption with the time or note
    // arc. The chosen caption hides while the pointer is over the place, where the arc's value
    // popup takes its spot.
    auto& caption = feedbackShown ? feedbackCaption : delayTimeCaption;
    auto& otherCaption = feedbackShown ? delayTimeCaption : feedbackCaption;
    otherCaption.setVisible (false);
    caption.setVisible (! delayPlaceHovered);
    // The value shows at once, also when the arc came into view under a pointer that JUCE still has over the
    // arc that left it, which hears the moves until the pointer moves on.
    if (delayPlaceHovered && inView.getPopup() == nullptr)
        inView.showPopupDisplay();
}

void SpaceComponent::setDelayPlaceHovered (bool hovered)
{
    // Keys are polled only while the place is hovered, and a repeated hover does not restart a
    // running timer.
    delayPlaceHovered = hovered;
    if (! hovered)
        stopTimer();
    else if (! isTimerRunning())
        startTimer (50);
}

void SpaceComponent::timerCallback()
{
    // With no keysHeldNow, or when it returns no answer, the callback changes nothing.
    const auto held = keysHeldNow ? keysHeldNow() : std::nullopt;
    const auto known = juce::ModifierKeys::currentModifiers;
    const int keyboard = juce::ModifierKeys::allKeyboardModifiers;
    // Only keyboard flags are compared. For example, if Shift is held now but not in
    // currentModifiers, the flags differ and the held state is written while JUCE's mouse-button
    // bits are kept.
    if (! held.has_value() || (held->getRawFlags() & keyboard) == (known.getRawFlags() & keyboard))
        return;
    // A change no key event brought: JUCE learns it as from one, so that the moves it sends carry it too.
    juce::ModifierKeys::currentModifiers =
        juce::ModifierKeys ((held->getRawFlags() & keyboard) | known.withOnlyMouseButtons().getRawFlags());
    // The peer passes the change on as it would after a key event, and followShift then brings the
    // feedback arc in line with it.
    if (auto* peer = getPeer())
        peer->handleModifierKeysChange();
    followShift (juce::ModifierKeys::currentModifiers);
}

void SpaceComponent::updateDelayFeedbackState (bool showFeedback)
{
    feedbackShown = showFeedback;
    showDelayPlace();
}

juce::QELSlider& SpaceComponent::delayArcInView()
{
    if (feedbackShown)
        return delayFeedbackArc;
    // Feedback wins over Sync; otherwise Sync chooses the note arc over the time arc.
    return delaySyncOn ? delayNoteArc : delayTimeArc;
}

bool SpaceComponent::isDelayArc (const juce::Component* component) noexcept
{
    const auto arcs = delayArcs();
    return std::find (arcs.begin(), arcs.end(), component) != arcs.end();
}

void SpaceComponent::followShift (const juce::ModifierKeys& modifiers)
{
    // Nothing switches while a press on the delay place lasts, so the arc being dragged stays in
    // view. When the Shift state already matches, showDelayPlace is not run again.
    if (! delayPlacePressed && modifiers.isShiftDown() != feedbackShown)
        updateDelayFeedbackState (modifiers.isShiftDown());
}

void SpaceComponent::followShiftSeenAt (const juce::MouseEvent& e)
{
    // Over the panel, either Shift state is followed. Elsewhere in the face only a Shift release
    // counts, so Shift held outside the panel never brings the feedback arc.
    const bool overPanel = e.eventComponent == this || isParentOf (e.eventComponent);
    if (overPanel || ! e.mods.isShiftDown())
        followShift (e.mods);
}

void SpaceComponent::watchFace()
{
    // Returning early keeps faceWatch from being added twice to the same face. The listener is
    // added with children included, so it hears events anywhere in the face.
    auto* face = getTopLevelComponent();
    if (face == watchedFace.getComponent())
        return;
    if (auto* previous = watchedFace.getComponent())
        previous->removeMouseListener (&faceWatch);
    watchedFace = face;
    face->addMouseListener (&faceWatch, true);
}

void SpaceComponent::parentHierarchyChanged()
{
    ModulePanel::parentHierarchyChanged();
    watchFace();
}

void SpaceComponent::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    ModulePanel::modifierKeysChanged (modifiers);
    followShift (modifiers);
}

void SpaceComponent::mouseEnter (const juce::MouseEvent& e)
{
    ModulePanel::mouseEnter (e);
    // Entering any of the delay arcs marks the place as hovered and starts key polling. The
    // showDelayPlace after followShift swaps the caption for the popup even when Shift did not
    // change.
    if (isDelayArc (e.eventComponent))
        setDelayPlaceHovered (true);
    followShift (e.mods);
    showDelayPlace();
}

void SpaceComponent::mouseExit (const juce::MouseEvent& e)
{
    ModulePanel::mouseExit (e);
    if (isDelayArc (e.eventComponent))
    {
        delayPlacePressed = false; // a press whose release went elsewhere (a menu) is over
        setDelayPlaceHovered (false);
        showDelayPlace();
    }
}

void SpaceComponent::mouseMove (const juce::MouseEvent& e)
{
    delayPlacePressed = false; // moves come only with no button held
    followShift (e.mods);
}

void SpaceComponent::mouseDown (const juce::MouseEvent& e)
{
    followShift (e.mods);
    // This is set after followShift, so a press that comes with a changed Shift first switches the
    // view and then pins it.
    delayPlacePressed = isDelayArc (e.eventComponent);
}

void SpaceComponent::mouseUp (const juce::MouseEvent& e)
{
    // This is cleared before followShift, so the keys held at release can switch the view.
    delayPlacePressed = false;
    followShift (e.mods);
}

//==============================================================================
void SpaceComponent::DelayArc::mouseDown (const juce::MouseEvent& e)
{
    // onPress may switch the arc in view, and the arc it returns takes the whole gesture. Without
    // onPress the arc handles the press itself.
    auto& taker = onPress ? onPress (e) : *this;
    // handedTo stays null when this arc took its own press, so the drag and release go to the base
    // slider.
    handedTo = &taker != this ? &taker : nullptr;
    if (handedTo != nullptr)
        handedTo->mouseDown (e.getEventRelativeTo (handedTo));
    else
        juce::QELSlider::mouseDown (e);
}

void SpaceComponent::DelayArc::mouseDrag (const juce::MouseEvent& e)
{
    if (handedTo != nullptr)
        handedTo->mouseDrag (e.getEventRelativeTo (handedTo));
    else
        juce::QELSlider::mouseDrag (e);
}

void SpaceComponent::DelayArc::mouseUp (const juce::MouseEvent& e)
{
    if (auto* taker = handedTo.getComponent())
    {
        // handedTo is cleared before the release is forwarded, so the next gesture starts with no
        // taker.
        handedTo = nullptr;
        taker->mouseUp (e.getEventRelativeTo (taker));
        return;
    }
    juce::QELSlider::mouseUp (e);
}

//==============================================================================
void SpaceComponent::updateOwnBypassState (bool active)
{
    // The arc thickness is set on every bypass change, whatever the value of active.
    arcStyle.arcThicknessRatio = 0.08f;
    for (auto* selector : { reverbSelector.get(), delaySelector.get() })
        selector->label.setColour (juce::Label::textColourId, PanelParts::textColour (active));
    syncButton.setEnabled (active);
}

void SpaceComponent::resized()
{
    ModulePanel::resized();
    // Layout is worked in unscaled units: w is the width divided by scale, and PanelParts::place
    // scales back. For example, w = 300 gives knobX = (300 - 100) / 2 = 100, which centres a
    // 100-wide knob. The division is integer before the cast.
    const int w = (int) ((float) getWidth() / scale);
    const float knobX = (float) ((w - 100) / 2);
    // Each selector is 180 wide, centred in w, and sits 5 below its caption's bottom.
    const auto selectorUnder = [w] (juce::Component& caption)
    { return juce::Rectangle<int> ((w - 180) / 2, caption.getBottom() + 5, 180, 35); };

    PanelParts::place (reverbAmountKnob, { knobX, 300.0f, 100.0f, 100.0f }, scale);
    const auto reverb = reverbAmountKnob.getBounds();
    reverbTimeArc.setBounds (PanelParts::arcAround (reverb));
    reverbCaption.setBounds (PanelParts::captionUnder (reverb));
    reverbTimeCaption.setBounds (PanelParts::captionOver (reverbTimeArc.getBounds()));
    reverbSelector->setBounds (selectorUnder (reverbCaption));

    PanelParts::place (delayAmountKnob, { knobX, 535.0f, 100.0f, 100.0f }, scale);
    const auto delay = delayAmountKnob.getBounds();
    // All three delay arcs share one place around the delay knob, and showDelayPlace keeps only
    // one of them visible.
    for (auto* arc : { &delayTimeArc, &delayNoteArc, &delayFeedbackArc })
        arc->setBounds (PanelParts::arcAround (delay));
    // The 30-square Sync button overlaps the knob's right edge by 10 and is centred on the knob's
    // height.
    syncButton.setBounds (delay.getRight() - 10, delay.getY() + (delay.getHeight() - 30) / 2, 30, 30);
    delayCaption.setBounds (PanelParts::captionUnder (delay));
    delayTimeCaption.setBounds (PanelParts::captionOver (delayTimeArc.getBounds()));
    feedbackCaption.setBounds (PanelParts::captionOver (delayFeedbackArc.getBounds()));
    delaySelector->setBounds (selectorUnder (delayCaption));
}

void SpaceComponent::paintOverChildren (juce::Graphics& g)
{
    ModulePanel::paintOverChildren (g);
    // The line is drawn over the children, so no control covers it.
    GuiUtils::drawHorizontalGradientLine (g, (float) getWidth() - 20.0f, 480.0f);
}
} // namespace tessaro::gui
