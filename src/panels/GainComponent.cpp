/*
 * Builds the Gain module's column: a Drive knob with a Dry/Wet ring around it, a gain-type
 * selector below it, a bipolar Gain knob, and the Pre FX and Limit switches, with two separator
 * lines drawn over the children. Drive, Gain and the ring each get their own look, so a flag set
 * on one does not reach the others. In resized, each dependent rectangle (ring, captions,
 * selector) is derived from bounds set just before it, so the order of those calls matters.
 */
#include "panels/GainComponent.h"

#include "core/Params.h"
#include "looks/CustomColours.h"
#include "panels/GuiUtils.h"
#include "panels/PanelParts.h"

#include <BinaryData.h>

namespace tessaro::gui
{
GainComponent::GainComponent (juce::AudioProcessorValueTreeState& state, QELComponentInitializer* widgetInitializer,
                              OrvaneTessaroAudioProcessor& productProcessor)
    : ModulePanel (state, widgetInitializer, productProcessor,
                   { "GAIN", CustomColours::THEME_GAIN_FILL, CustomColours::THEME_GAIN_GLOW, Params::paramGainPower,
                     BinaryData::gain_off_png, BinaryData::gain_off_pngSize, BinaryData::gain_animation_strip_png,
                     BinaryData::gain_animation_strip_pngSize })
{
    initKnobStyle (driveStyle);
    initKnobStyle (gainStyle);
    // Only the Gain knob's look is bipolar. Drive and the ring keep separate look instances that
    // are not affected.
    gainStyle.bipolar = true;
    initButtonStyle (buttonStyle, 17.08f);
    initKnobStyle (mixStyle);

    // Back to front: Drive, Gain, selector, Pre FX, Limit, and the ring in front of Drive's top.
    GuiUtils::initSlider (initializer, driveKnob, &driveStyle, this, "%", juce::Slider::RotaryVerticalDrag, { 0, -25 });
    GuiUtils::initSlider (initializer, gainKnob, &gainStyle, this, " dB", juce::Slider::RotaryVerticalDrag, { 0, -25 });
    // The selector binds itself to paramGainType through the parameter state and the type list, so
    // it needs no separate attachment here.
    typeSelector = std::make_unique<ComboBoxComponent> (parameters, processor, panelFont, Params::paramGainType,
                                                        Params::gainTypes);
    addAndMakeVisible (*typeSelector);
    // Both switches get the same look and the module's fill colour for their "on" text.
    for (auto [button, text] : { std::pair { &preFxButton, "Pre FX" }, std::pair { &limitButton, "Limit" } })
    {
        GuiUtils::initButton (*button, this, text, buttonStyle);
        button->setColour (juce::TextButton::textColourOnId, CustomColours::THEME_GAIN_FILL);
    }
    PanelParts::initArc (initializer, mixRing, &mixStyle, this, "%", 250.0f);

    initCaption (driveCaption, "Drive", &driveKnob);
    initCaption (gainCaption, "Gain", &gainKnob);
    // The ring's caption is tied to the ring, not to the Drive knob.
    initCaption (mixCaption, "Dry/Wet", &mixRing);

    using SliderAttachment = QEL::SliderAttachment;
    using ButtonAttachment = QEL::ButtonAttachment;
    driveAttachment = std::make_unique<SliderAttachment> (parameters, Params::paramGainDrive, driveKnob);
    gainAttachment = std::make_unique<SliderAttachment> (parameters, Params::paramGainGain, gainKnob);
    // The ring is an ordinary slider bound to the mix parameter.
    mixAttachment = std::make_unique<SliderAttachment> (parameters, Params::paramGainMix, mixRing);
    preFxAttachment = std::make_unique<ButtonAttachment> (parameters, Params::paramGainPreFx, preFxButton);
    limitAttachment = std::make_unique<ButtonAttachment> (parameters, Params::paramGainLimit, limitButton);

    finishFrame();
}

GainComponent::~GainComponent()
{
    stopListening();
}

void GainComponent::updateOwnBypassState (bool active)
{
    mixStyle.arcThicknessRatio = 0.08f;
    // The selector's text colour follows the active state through PanelParts::textColour.
    typeSelector->label.setColour (juce::Label::textColourId, PanelParts::textColour (active));
}

void GainComponent::resized()
{
    ModulePanel::resized();
    const int w = (int) ((float) getWidth() / scale);
    const float knobX = (float) ((w - 100) / 2);

    PanelParts::place (driveKnob, { knobX, 300.0f, 100.0f, 100.0f }, scale);
    // The ring is sized from Drive's scaled bounds, so Drive has to be placed first.
    mixRing.setBounds (PanelParts::arcAround (driveKnob.getBounds()));
    driveCaption.setBounds (PanelParts::captionUnder (driveKnob.getBounds()));
    mixCaption.setBounds (PanelParts::captionOver (mixRing.getBounds()));
    // The selector hangs 5 pixels below Drive's caption, so it is placed after that caption.
    typeSelector->setBounds ((w - 180) / 2, driveCaption.getBottom() + 5, 180, 35);
    PanelParts::place (gainKnob, { knobX, 480.0f, 100.0f, 100.0f }, scale);
    gainCaption.setBounds (PanelParts::captionUnder (gainKnob.getBounds()));

    // The same paired layout as the EQ panel: with w = 300 the middle is 108, and the two
    // 84.5-wide switches leave a 20-unit gap between them.
    const float middle = (float) ((w - 84) / 2);
    PanelParts::place (preFxButton, { middle - 42.25f - 10.0f, 631.0f, 84.5f, 57.0f }, scale);
    PanelParts::place (limitButton, { middle + 42.25f + 10.0f, 631.0f, 84.5f, 57.0f }, scale);
}

void GainComponent::paintOverChildren (juce::Graphics& g)
{
    // The frame is drawn first so the separators land on top of it.
    ModulePanel::paintOverChildren (g);
    // Set against the layout's unscaled rows, 468 lies above the Gain knob's top at 480, and 615
    // lies above the switches' top at 631.
    for (float y : { 468.0f, 615.0f })
        GuiUtils::drawHorizontalGradientLine (g, (float) getWidth() - 20.0f, y);
}
} // namespace tessaro::gui
