/*
 * Builds the EQ module's column from three band rows (high, mid, low), each an EQ view inside a
 * container, with a Q knob and a caption under it, plus the Pre and Ad Lib switches, all bound to
 * parameters. Each container's band timer calls back into updateHighBands, updateMidBands or
 * updateLowBands, which pull the band from the processor into the matching view. Changes to the
 * high and low band parameters are copied into the two dual shelf views instead. Bypass sets the
 * flag on both the duals and the band views. The layout works in unscaled units and scales each
 * rectangle when it places it.
 */
#include "panels/EQModuleComponent.h"

#include "core/Params.h"
#include "looks/CustomColours.h"
#include "panels/GuiUtils.h"

#include <BinaryData.h>

namespace tessaro::gui
{
EQModuleComponent::EQModuleComponent (juce::AudioProcessorValueTreeState& state,
                                      QELComponentInitializer* widgetInitializer,
                                      OrvaneTessaroAudioProcessor& productProcessor)
    : ModulePanel (state, widgetInitializer, productProcessor,
                   { "EQ", CustomColours::THEME_EQ_FILL, CustomColours::THEME_EQ_GLOW, Params::paramEQPower,
                     BinaryData::eq_off_png, BinaryData::eq_off_pngSize, BinaryData::eq_animation_strip_png,
                     BinaryData::eq_animation_strip_pngSize })
{
    using namespace Params;
    // Mid is left out: ownParameterChanged only feeds the high and low parameters, into dualHigh
    // and dualLow.
    for (auto* id :
         { &paramEQHighGain, &paramEQHighFreq, &paramEQHighQ, &paramEQLowGain, &paramEQLowFreq, &paramEQLowQ })
        listenTo (*id);

    initKnobStyle (knobStyle);
    // Only this panel's knob look is changed here, so it reaches only the three Q knobs that use
    // knobStyle.
    knobStyle.arcThicknessRatio = 0.3f;
    knobStyle.trackThicknessRatio = 1.0f;
    initButtonStyle (buttonStyle, 17.08f);

    // High, mid, then low: each view is fed once and its curves computed before it is first shown.
    struct Band
    {
        EQContainer& container;
        EQComponent& view;
        // A pointer to member, so one loop can call the right update function for each row.
        void (EQModuleComponent::*update)();
        std::unique_ptr<EQBandEditing>& editing;
        // References to the parameter IDs in Params; the row holds no copies of them.
        const juce::String &gain, &frequency, &q;
    };
    // The table order sets the build order: high, then mid, then low.
    const Band bands[] = {
        { highContainer, highView, &EQModuleComponent::updateHighBands, highEditing, paramEQHighGain, paramEQHighFreq,
          paramEQHighQ },
        { midContainer, midView, &EQModuleComponent::updateMidBands, midEditing, paramEQMidGain, paramEQMidFreq,
          paramEQMidQ },
        { lowContainer, lowView, &EQModuleComponent::updateLowBands, lowEditing, paramEQLowGain, paramEQLowFreq,
          paramEQLowQ },
    };
    for (const auto& b : bands)
    {
        // Captures this and the member pointer by value. Each container is a member of this panel,
        // so it cannot call the lambda after the panel is gone.
        b.container.onBandUpdate = [this, update = b.update] { (this->*update)(); };
        // With a view set, the container repaints only when the view's drawn state has changed
        // since its last check.
        b.container.view = &b.view;
        addAndMakeVisible (b.container);
        // Settings go on before the first feed, so the view never holds a band under its default
        // settings.
        applyViewSettings (b.view);
        (this->*b.update)();
        // The view joins its container only after it has been fed. recomputeCurves then builds its
        // curve inside the constructor, before any paint can run.
        b.container.addAndMakeVisible (b.view);
        b.view.recomputeCurves();
        // Created last, once the view holds its band; stored through the row's reference into the
        // matching member.
        b.editing = std::make_unique<EQBandEditing> (parameters, b.view, b.gain, b.frequency, b.q);
    }

    // initSlider first places the popup below with offset {0, -25}; these two lines override that,
    // to the left and 3 pixels across.
    for (auto* knob : { &highQ, &midQ, &lowQ })
    {
        GuiUtils::initSlider (initializer, *knob, &knobStyle, this, {}, juce::Slider::RotaryVerticalDrag, { 0, -25 });
        knob->popupPlacement = juce::BubbleComponent::left;
        knob->popupOffset = { 3, 0 };
    }
    GuiUtils::initButton (preButton, this, "Pre", buttonStyle);
    GuiUtils::initButton (adLibButton, this, "Ad Lib", buttonStyle);
    for (auto* button : { &preButton, &adLibButton })
        button->setColour (juce::TextButton::textColourOnId, CustomColours::THEME_EQ_FILL);
    // Each caption is tied to its Q knob.
    initCaption (highCaption, "High", &highQ);
    initCaption (midCaption, "Mid", &midQ);
    initCaption (lowCaption, "Low", &lowQ);

    using SliderAttachment = QEL::SliderAttachment;
    // Attachments come after the controls are set up, so each knob and switch is fully built
    // before it takes its parameter's value.
    highQAttachment = std::make_unique<SliderAttachment> (parameters, paramEQHighQ, highQ);
    midQAttachment = std::make_unique<SliderAttachment> (parameters, paramEQMidQ, midQ);
    lowQAttachment = std::make_unique<SliderAttachment> (parameters, paramEQLowQ, lowQ);
    preAttachment = std::make_unique<QEL::ButtonAttachment> (parameters, paramEQPre, preButton);
    adLibAttachment = std::make_unique<QEL::ButtonAttachment> (parameters, paramEQAdLib, adLibButton);
    finishFrame();
}

EQModuleComponent::~EQModuleComponent()
{
    // Removes the listening that the constructor's listenTo calls set up, while the members still
    // exist.
    stopListening();
}

void EQModuleComponent::applyViewSettings (QELEQComponent& view)
{
    view.drawBackground = false;
    view.fillBands = false;
    view.bandsOnlyWhenMouseOver = false;
    view.showGrid = true;
    view.showGainLabels = false;
    view.showGainLines = true;
    view.showFrequencyLabels = false;
    view.drawBands = true;
    view.showFrequencyReadout = true;
    view.showGainReadout = false;
    view.gainLabelsOnRight = 1;
    view.showZeroLine = false;
    view.showQHandles = false;
    view.sizeScale = 7.0f;
    view.showUnits = true;
    view.qOnYAxis = false;
    view.actionModifiers = juce::ModifierKeys::ctrlModifier;
    view.lockFrequencyModifiers = juce::ModifierKeys::shiftModifier;
    view.lockGainModifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier;
}

// Each of these three functions is called once in the constructor and then on every tick of its
// container's band timer.
void EQModuleComponent::updateLowBands()
{
    EQBandFeed::refresh (lowView, processor, EQBandSlot::low);
}

void EQModuleComponent::updateMidBands()
{
    EQBandFeed::refresh (midView, processor, EQBandSlot::mid);
}

void EQModuleComponent::updateHighBands()
{
    EQBandFeed::refresh (highView, processor, EQBandSlot::high);
}

void EQModuleComponent::ownParameterChanged (const juce::String& id, float v)
{
    using namespace Params;
    // The chained conditional picks which member takes v. For example, paramEQHighFreq writes
    // dualHigh.highFrequency, and any other id in the group (Q) falls through to highQ.
    // updateBands then recomputes from all three values.
    if (id == paramEQHighGain || id == paramEQHighFreq || id == paramEQHighQ)
    {
        (id == paramEQHighGain   ? dualHigh.highGain
         : id == paramEQHighFreq ? dualHigh.highFrequency
                                 : dualHigh.highQ) = v;
        dualHigh.updateBands();
    }
    else if (id == paramEQLowGain || id == paramEQLowFreq || id == paramEQLowQ)
    {
        (id == paramEQLowGain ? dualLow.lowGain : id == paramEQLowFreq ? dualLow.lowFrequency : dualLow.lowQ) = v;
        dualLow.updateBands();
    }
}

void EQModuleComponent::updateOwnBypassState (bool active)
{
    // The duals sit in no container, so they are repainted here directly.
    for (auto* dual : { &dualHigh, &dualLow })
    {
        dual->bypassed = ! active;
        dual->repaint();
    }
    // The containers' 33 ms repaint shows the curves' new look.
    for (auto* view : { &highView, &midView, &lowView })
        view->bypassed = ! active;
}

void EQModuleComponent::resized()
{
    ModulePanel::resized();

    // The panel width in unscaled layout units. place multiplies each rectangle by scale and
    // rounds it outward with GuiUtils::enclosing.
    const float w = (float) getWidth() / scale;
    const auto place = [this] (juce::Component& c, float x, float y, float width, float height) {
        c.setBounds (GuiUtils::enclosing ({ x, y, width, height }, scale));
    };

    const struct
    {
        EQContainer& container;
        EQComponent& view;
        juce::QELSlider& knob;
        juce::QELLabel& caption;
        float y;
    } rows[] = { { highContainer, highView, highQ, highCaption, 290.0f },
                 { midContainer, midView, midQ, midCaption, 405.0f },
                 { lowContainer, lowView, lowQ, lowCaption, 525.0f } };
    // For the high row at y = 290, the container spans 290 to 362, the knob 362 to 396, and the
    // caption 367 to 392. The mid row starts at 405.
    for (const auto& r : rows)
    {
        place (r.container, 10.0f, r.y, w - 20.0f, 72.0f);
        // The view is given bounds in the container's own coordinates, so it fills the container
        // at any scale.
        r.view.setBounds (r.container.getLocalBounds());
        place (r.knob, 120.0f, r.y + 72.0f, 34.0f, 34.0f);
        place (r.caption, 0.0f, r.y + 72.0f + 5.0f, w, 25.0f);
    }

    // Integer halving, so for w = 300 the centre is 108. Pre then starts at 55.75 and ends at
    // 140.25, and Ad Lib starts at 160.25, leaving a 20-unit gap between them.
    const float centre = (float) (((int) w - 84) / 2);
    place (preButton, centre - 42.25f - 10.0f, 631.0f, 84.5f, 57.0f);
    place (adLibButton, centre + 42.25f + 10.0f, 631.0f, 84.5f, 57.0f);
}
} // namespace tessaro::gui
