/*
 * Builds the Enhance module's column: three percentage knobs for De-Ess, De-Noise and Air, stacked
 * with captions under them, a Pre Comp switch, and a lamp beside each of the first two knobs. The
 * constructor sets up the looks, then the controls and captions, then the parameter attachments,
 * then the frame. Bypass changes only the lamps. resized places the controls from fixed unscaled
 * positions and derives the captions and lamps from the knobs' scaled bounds.
 */
#include "panels/EnhanceComponent.h"

#include "core/Params.h"
#include "looks/CustomColours.h"
#include "panels/GuiUtils.h"
#include "panels/PanelParts.h"

#include <BinaryData.h>

namespace tessaro::gui
{
EnhanceComponent::EnhanceComponent (juce::AudioProcessorValueTreeState& state,
                                    QELComponentInitializer* widgetInitializer,
                                    OrvaneTessaroAudioProcessor& productProcessor)
    : ModulePanel (state, widgetInitializer, productProcessor,
                   { "ENHANCE", CustomColours::THEME_ENHANCE_FILL, CustomColours::THEME_ENHANCE_GLOW,
                     Params::paramEnhancePower, BinaryData::enhance_off_png, BinaryData::enhance_off_pngSize,
                     BinaryData::enhance_animation_strip_png, BinaryData::enhance_animation_strip_pngSize })
{
    initKnobStyle (knobStyle);
    initButtonStyle (buttonStyle, 17.08f);

    // All three knobs share one look. Their value popup is lifted 25 pixels from its default place
    // below the knob.
    for (auto* knob : { &deEssKnob, &deNoiseKnob, &airKnob })
        GuiUtils::initSlider (initializer, *knob, &knobStyle, this, "%", juce::Slider::RotaryVerticalDrag, { 0, -25 });
    GuiUtils::initButton (preCompButton, this, "Pre Comp", buttonStyle);
    preCompButton.setColour (juce::TextButton::textColourOnId, CustomColours::THEME_ENHANCE_FILL);
    // Both lamps use the outline colour when off and the module's fill and glow when on.
    for (auto* lamp : { &deEssLamp, &deNoiseLamp })
    {
        lamp->setInactiveColour (CustomColours::CONTROL_OUTLINE);
        lamp->setActiveColour (CustomColours::THEME_ENHANCE_FILL);
        lamp->setGlowColour (CustomColours::THEME_ENHANCE_GLOW);
        addAndMakeVisible (*lamp);
    }

    initCaption (deEssCaption, "De-Ess", &deEssKnob);
    initCaption (deNoiseCaption, "De-Noise", &deNoiseKnob);
    initCaption (airCaption, "Air", &airKnob);

    // Attached only after every control has been set up.
    deEssAttachment =
        std::make_unique<juce::QELSlider::SliderAttachment> (parameters, Params::paramEnhanceDeEss, deEssKnob);
    deNoiseAttachment =
        std::make_unique<juce::QELSlider::SliderAttachment> (parameters, Params::paramEnhanceDeNoise, deNoiseKnob);
    airAttachment = std::make_unique<juce::QELSlider::SliderAttachment> (parameters, Params::paramEnhanceAir, airKnob);
    preCompAttachment =
        std::make_unique<QEL::ButtonAttachment> (parameters, Params::paramEnhancePreComp, preCompButton);

    finishFrame();
}

EnhanceComponent::~EnhanceComponent()
{
    stopListening();
}

void EnhanceComponent::updateOwnBypassState (bool active)
{
    // A lamp shows as enabled only while the module is active.
    deEssLamp.setLampEnabled (active);
    deNoiseLamp.setLampEnabled (active);
}

void EnhanceComponent::resized()
{
    ModulePanel::resized();
    // Width in unscaled units, truncated. With w = 300, knobX = 100, which centres the 100-unit
    // knobs.
    const int w = (int) ((float) getWidth() / scale);
    const float knobX = (float) ((w - 100) / 2);
    const std::tuple<juce::QELSlider*, juce::QELLabel*, float> knobs[] = { { &deEssKnob, &deEssCaption, 264.0f },
                                                                           { &deNoiseKnob, &deNoiseCaption, 374.0f },
                                                                           { &airKnob, &airCaption, 484.0f } };
    // The knobs sit 110 units apart, starting at 264.
    for (auto [knob, caption, y] : knobs)
    {
        PanelParts::place (*knob, { knobX, y, 100.0f, 100.0f }, scale);
        // The caption is derived from the knob's already scaled bounds, so it must follow the
        // place call.
        caption->setBounds (PanelParts::captionUnder (knob->getBounds()));
    }
    PanelParts::place (preCompButton, { (float) ((w - 131) / 2), 631.0f, 131.3f, 57.0f }, scale);

    // Each lamp overlaps the right edge of its knob's box, centred on the knob's height.
    const auto besideKnob = [] (juce::Component& knob)
    { return juce::Rectangle<int> (knob.getRight() - 12, knob.getY() + (knob.getHeight() - 20) / 2, 20, 20); };
    // For a knob at (100, 264, 100, 100), the lamp lands at (188, 304, 20, 20), 8 pixels past the
    // knob's right edge. Its 20-pixel size is not multiplied by scale.
    deEssLamp.setBounds (besideKnob (deEssKnob));
    deNoiseLamp.setBounds (besideKnob (deNoiseKnob));
}
} // namespace tessaro::gui
